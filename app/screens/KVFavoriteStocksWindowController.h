#pragma once
// The user's watchlist with live prices: search and add, delete, reorder by dragging.

#include "shell/KVChildViewController.h"

class KVFavoriteStocksWindowController : public KVChildViewController {
    Q_OBJECT

public:
    KVFavoriteStocksWindowController();
};
