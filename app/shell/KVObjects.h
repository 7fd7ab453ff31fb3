#pragma once
// Facts about this machine for the login and the report sent at exit, and short ways to the
// library's singletons.

#include "model/KLUser.h"
#include "support/KLDeviceInfo.h"

#include <QString>

#include <cstdint>

class KLDataCenter;
class KLTradeService;

namespace KVObjects {

// The preferred interface's hardware address without its colons (twelve hex digits). Without a
// preferred interface, the hardware address of the last interface listed, as it is; empty when the
// machine has no interfaces.
QString machineMAC();
// The hardware model (the DMI product name); empty when the system reports none.
QString machineModel();
// "major.minor.patch" of the running kernel; a part the system does not report is 0.
QString systemVersion();
// Physical memory in bytes.
uint64_t machineMemory();
// The report sent when the program ends: model, address, version, memory in kilobytes, and the
// width and height of each screen in turn.
KLDeviceInfo deviceReport();

KLTradeService* service();
KLDataCenter* data();
KLUserRef user();

} // namespace KVObjects
