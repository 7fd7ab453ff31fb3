/*
 * The title carries the date at construction as yyyy/MM/dd. The panel keeps a fixed minimum size
 * and cannot be resized.
 */
#include "screens/KVTodayWindowController.h"

#include <QDate>

KVTodayWindowController::KVTodayWindowController() {
    setTitle(tr("今日交易统计") + QLatin1Char(' ') +
             QDate::currentDate().toString(QStringLiteral("yyyy/MM/dd")));
    setIconImage(QStringLiteral("Toolbar_Account_Statistics-11"));
    setMinSize(QSize(260, 175));
    setResizeable(false);
}
