#pragma once
// The account's value over time: a year chart, a month chart and the figures of one day.

#include "shell/KVChildViewController.h"

class KVBalanceWindowController : public KVChildViewController {
    Q_OBJECT

public:
    KVBalanceWindowController();
};
