#pragma once
// The broker a program talks to when no broker is configured ("demo"): the simulator on its own
// thread on a free loopback port, its database in the user's data folder so accounts, orders and
// settings last between runs, and the deployment pointed at it.

#include "core/SimServer.h"

#include <memory>

class KLDeployment;

// The running demo broker, or nothing when it cannot start (the reason is logged). The deployment's
// hosts and port then name it, and its quotation connection is open to every account.
std::unique_ptr<SimServer> simStartDemoBroker(KLDeployment& deployment);
