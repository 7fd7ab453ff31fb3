#pragma once
// Today's orders above today's trades, with the actions on one order or on all of them.

#include "shell/KVChildViewController.h"

class KVTradesWindowController : public KVChildViewController {
    Q_OBJECT

public:
    KVTradesWindowController();
};
