#pragma once
// A stable text naming this machine, for the device field of the login when the machine has no
// network hardware address.

#include <QString>

// 16 lower-case hex characters derived from the system's machine id (or, without one, the host
// name); the same on every call and across runs.
QString KLMachineIdentifier();
