#pragma once
// Order, conditional-order and trade records of the trade connection, decoded into models, and the
// merges of pushed records into the user's lists. Pure: no socket, no user; the stock list of the
// data center supplies name, unit and spread key.

#include "model/KLOrder.h"
#include "model/KLTrade.h"
#include "protocol/util_byteios.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <functional>

// The error text of a code's low-order byte (the connection's errorMessageForCode).
using KLErrorTextFn = std::function<QString(uint8_t)>;

// An order record (lists, pushes, placing reply, history); null when a read runs past the end.
KLOrderRef decodeOrderRecord(util_byteios& reader, const KLErrorTextFn& errorText);
// A conditional-order record: triggerOrder set, enabled cleared; null when cut short.
KLOrderRef decodeTriggerOrderRecord(util_byteios& reader, const KLErrorTextFn& errorText);
// A trade record; null when cut short.
KLTradeRef decodeTradeRecord(util_byteios& reader);

// Stable sorts by date: oldest first / newest first.
void sortByDateAsc(QList<KLTradeRef>& trades);
void sortByDateAsc(QList<KLOrderRef>& orders);
void sortByDateDesc(QList<KLOrderRef>& orders);

// Pushed orders: status 3 removes the order of the same orderID, others replace it in place or
// go to the front; the result is sorted newest first.
QList<KLOrderRef> mergePushedOrders(const QList<KLOrderRef>& current, const QList<KLOrderRef>& pushed);
// Pushed conditional orders: triggerState 4 removes, others replace in place or are appended;
// sorted by date (stable, so the merged order stays).
QList<KLOrderRef> mergePushedTriggers(const QList<KLOrderRef>& current, const QList<KLOrderRef>& pushed);
// Pushed trades replace the trade of the same tradeID in place or are appended; oldest first.
QList<KLTradeRef> mergePushedTrades(const QList<KLTradeRef>& current, const QList<KLTradeRef>& pushed);
