#pragma once
// Requests that change an order, kept until their reply arrives.

#include "model/KLOrder.h"
#include "net/KLBaseCommand.h"

class KLOrderEditCommand : public KLBaseCommand {
public:
    KLOrderRef order;
};

class KLOrderSettingCommand : public KLBaseCommand {
public:
    KLOrderRef order; // null: every order
    uint64_t type = 0;
};

using KLOrderEditCommandRef = std::shared_ptr<KLOrderEditCommand>;
using KLOrderSettingCommandRef = std::shared_ptr<KLOrderSettingCommand>;
Q_DECLARE_METATYPE(KLOrderSettingCommandRef)
