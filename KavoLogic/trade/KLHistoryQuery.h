#pragma once
// Order and trade history and the account's balance statements: the period a history query asks
// for, and each reply as the user info of its notification. Pure: no socket, no user. Every
// decoder gives nothing for a failed result; a reply cut short gives what was read before the cut
// (a count that cannot be read counts as 0).

#include "model/KLDateComponents.h"
#include "protocol/util_byteios.h"
#include "trade/KLOrderRecord.h"

#include <QVariantMap>

#include <cstdint>
#include <optional>

struct KLHistoryPeriod {
    uint64_t start = 0;
    uint64_t end = 0;
    uint8_t monthFlag = 0;
};

// No components: all 0. Otherwise start is the components' local date at `hour`:00; hour 0 asks
// for that moment alone, any other hour for the month's length in days from it, and hour 1 marks
// the query as a calendar month.
KLHistoryPeriod historyPeriod(const std::optional<KLDateComponents>& components);

// "Page", "Years", "Days" (0, then each entry's local day of the month; empty without entries),
// "Records" (KLOrderRef).
std::optional<QVariantMap> decodeOrderHistory(util_byteios& reader, const KLErrorTextFn& errorText);
// As above with "Total" and KLTradeRef records.
std::optional<QVariantMap> decodeTradeHistory(util_byteios& reader);

// "Years", "Records" of {"Time", "Value"}, "Max": the largest value, at least 0.
std::optional<QVariantMap> decodeBalanceSummary(util_byteios& reader);
// "Records" of {"Time", "Position", "Cash", "Modify"}, "Max": the largest position + cash, at
// least 0.
std::optional<QVariantMap> decodeBalanceMonth(util_byteios& reader);
// "Time", "Cash", "Positions" (KLPositionRef with code, name, quantity and the value as sent).
// Positions with an unreadable code or name are left out; the cash movements and trades that
// follow are read past and not kept.
std::optional<QVariantMap> decodeBalanceDay(util_byteios& reader);
