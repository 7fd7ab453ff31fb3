/*
 * Gives the watchlist panel its title, icon and a minimum size of 240 by 200.
 */
#include "screens/KVFavoriteStocksWindowController.h"

KVFavoriteStocksWindowController::KVFavoriteStocksWindowController() {
    setTitle(tr("自选股"));
    setIconImage(QStringLiteral("Toolbar_favorite_icon"));
    setMinSize(QSize(240, 200));
}
