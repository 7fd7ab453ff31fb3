#pragma once
// The exchange's current time and trading session.

#include "shell/KVChildViewController.h"

class KVClockWindowController : public KVChildViewController {
    Q_OBJECT

public:
    KVClockWindowController();
};
