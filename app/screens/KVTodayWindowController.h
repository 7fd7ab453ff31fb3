#pragma once
// Five figures of the account for today.

#include "shell/KVChildViewController.h"

class KVTodayWindowController : public KVChildViewController {
    Q_OBJECT

public:
    KVTodayWindowController();
};
