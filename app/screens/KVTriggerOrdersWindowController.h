#pragma once
// The account's conditional orders with their stocks' live prices; change or delete each.

#include "shell/KVChildViewController.h"

class KVTriggerOrdersWindowController : public KVChildViewController {
    Q_OBJECT

public:
    KVTriggerOrdersWindowController();
};
