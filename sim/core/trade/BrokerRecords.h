#pragma once
// The broker's records as the client reads them, and the pushes that carry them. Integers are
// big-endian; the three factor fields are little-endian IEEE doubles, as the client copies them.
//
// Account record (2021 reply after u8 0; 2022 push body):
//   u64 user ID, u8 user state, u8 account type, i64 credit line, f64le cash factor, f64le position
//   factor, i64 opening market value, i64 opening cash (also the base cash), i64 withdrawable cash,
//   i64 frozen cash, i64 base cash, i64 today bought, i64 today sold, i64 today withdrawn, u32 count,
//   positions: str8 code, str8 name, i64 quantity, i64 sellable, i64 total cost, i64 total sales,
//   i64 today bought shares, i64 value, i64 today sold shares, i64 value, i64 previous-close value,
//   u32 nominal price, f64le margin ratio.
// Order record: u64 order ID, u8 sell, u8 order type, str8 code, str8 name, u32 price, u64
//   quantity, u64 filled, u8 enabled, u8 status, u64 time, u64 0, u16 error code.
// Trade record: u64 order ID, u64 0, u64 0, u64 trade ID, u8 sell, str8 code, str8 name, u32 price,
//   u64 quantity, u64 time, u32 broker number, str8 broker name.
// Pushes 2202 (orders) and 2102 (trades): u64 0, u32 count, records.

#include "core/trade/BrokerStore.h"

#include "protocol/util_byteios.h"

#include <cstdint>
#include <vector>

class SimServer;
class SimSession;
struct SimRequest;

namespace sim::trade {

class BrokerRecords {
public:
    static constexpr uint16_t kAccountPush = 2022;
    static constexpr uint16_t kOrderPush = 2202;
    static constexpr uint16_t kTradePush = 2102;
    // Margin ratio of every holding of a margin account.
    static constexpr double kMarginRatio = 0.5;

    // Empty when the account has no books.
    static std::vector<uint8_t> accountRecord(SimServer& server, uint64_t userId);
    // The answer to a change or setting action: result (0 or 255), two unused u64, error code.
    static void answerOrderAction(SimSession& session, const SimRequest& request, uint16_t errorCode);
    // A refused placing: result 255, an unused u64, the error code.
    static void refuseOrder(SimSession& session, const SimRequest& request, uint16_t errorCode);
    static void writeOrder(SimServer& server, util_byteios& w, const BrokerOrder& order);
    static void writeTrade(SimServer& server, util_byteios& w, const BrokerTrade& trade);

    // Sends what changed to every trade session of the account: orders, then trades, then the
    // account record.
    static void publish(SimServer& server, uint64_t userId, const std::vector<BrokerOrder>& orders,
                        const std::vector<BrokerTrade>& trades);
};

} // namespace sim::trade
