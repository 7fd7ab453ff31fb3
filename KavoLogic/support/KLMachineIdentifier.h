#pragma once
// A stable text naming this machine, for the device field of the login when the machine has no
// network hardware address.

#include <QByteArray>
#include <QString>

// 16 lower-case hex characters derived from the system's machine id (or, without one, the host
// name); the same on every call and across runs.
QString KLMachineIdentifier();

// The 16 device bytes a login carries: the hardware address the application stored, or this
// machine's identifier when it has none, zero-filled.
QByteArray KLDeviceText();
