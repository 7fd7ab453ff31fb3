#pragma once
// A request waiting for its reply, kept by its connection under the request's serial number.

#include <QString>

#include <cstdint>
#include <memory>

class KLBaseCommand {
public:
    virtual ~KLBaseCommand() = default;
    uint16_t cmd = 0;
    uint32_t serial = 0;
    QString errorMessage;
};

using KLBaseCommandRef = std::shared_ptr<KLBaseCommand>;
