#pragma once
// The account's funds and its positions with live prices, each with a sell shortcut.

#include "shell/KVChildViewController.h"

class KVProfileWindowController : public KVChildViewController {
    Q_OBJECT

public:
    KVProfileWindowController();
};
