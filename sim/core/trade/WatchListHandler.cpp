/*
 * Serves watchlist download and upload requests for the session's account, and passes changes on
 * to its other sessions. download reads the stored codes, pairs each with its name and replies.
 * upload parses the codes and refuses a truncated body, an unknown action or an unlisted code
 * before touching storage. It then hands the change to WatchListStore and turns the outcome into a
 * reply. Both paths share the list encoding and its size estimate.
 */
#include "core/trade/WatchListHandler.h"

#include "core/SimLog.h"
#include "core/SimPacket.h"
#include "core/SimServer.h"
#include "core/SimSession.h"
#include "core/market/MarketFeed.h"
#include "core/trade/ErrorTable.h"
#include "core/trade/WatchListStore.h"

#include <string>
#include <vector>

namespace sim::trade {

namespace {

constexpr uint16_t kErrorServerBusy = 3; // the database failed: worth a retry

struct Entry {
    std::string code;
    std::string name;
};

// Codes with their names; a code the market no longer lists goes with an empty name.
std::vector<Entry> entries(SimServer& server, const std::vector<QString>& codes) {
    const sim::market::StockUniverse& universe = server.market().universe();
    std::vector<Entry> out;
    out.reserve(codes.size());
    for (const QString& c : codes) {
        const int index = universe.indexOf(c);
        out.push_back({c.toStdString(), index >= 0 ? universe.at(size_t(index)).traditionalName.toStdString()
                                                   : std::string()});
    }
    return out;
}

uint32_t entriesSize(const std::vector<Entry>& list) {
    uint32_t n = 0;
    // Each str8 adds one length byte, so an entry costs its two lengths plus 2. A 5-byte code with
    // a 12-byte name counts 19.
    for (const Entry& e : list)
        n += uint32_t(e.code.size() + e.name.size()) + 2;
    return n;
}

void writeEntries(util_byteios& w, const std::vector<Entry>& list) {
    w.write_u32(uint32_t(list.size()));
    for (const Entry& e : list)
        w.write_str8(e.code).write_str8(e.name);
}

void refuse(SimSession& session, const SimRequest& request, uint16_t error) {
    SimBody body(16);
    // Status 1, the u64 0 and the error code. The same three-field refusal serves every failing
    // upload.
    body.w().write_u8(1).write_u64(0).write_u16(error);
    session.reply(request, body.take());
}

} // namespace

void WatchListHandler::download(SimSession& session, const SimRequest& request) {
    SimServer& server = session.server();
    const std::vector<Entry> list = entries(server, WatchListStore(server.store()).list(session.userId()));
    SimBody body(entriesSize(list) + 32);
    // The u32 0 comes before the count that writeEntries writes.
    body.w().write_u8(0).write_u64(0).write_u32(0);
    writeEntries(body.w(), list);
    session.reply(request, body.take());
}

void WatchListHandler::upload(SimSession& session, const SimRequest& request) {
    util_byteios r = request.reader();
    r.read(4 + 8); // counter and user ID, checked by the session
    uint8_t action = 0;
    uint32_t count = 0;
    r.read_u8(action).read_u32(count);
    std::vector<QString> codes;
    // The loop stops at the first short read. A partly read code is dropped, and the ok check
    // below then refuses the whole request.
    for (uint32_t i = 0; i < count && r.ok; ++i) {
        std::string code;
        r.read_str8(code);
        if (r.ok) codes.push_back(QString::fromStdString(code));
    }
    if (!r.ok) {
        simLog("%s: truncated watchlist upload refused", qPrintable(session.peer()));
        refuse(session, request, kErrorBadOrder);
        return;
    }
    // Refused here with its own log line naming the action. apply would otherwise report it as
    // kBadAction.
    if (action > kWatchListReplace) {
        simLog("%s: watchlist upload with action %u refused", qPrintable(session.peer()), action);
        refuse(session, request, kErrorBadOrder);
        return;
    }
    SimServer& server = session.server();
    // Every code is checked before anything is stored, so one unlisted code refuses the whole
    // upload.
    for (const QString& c : codes)
        if (server.market().universe().indexOf(c) < 0) {
            simLog("%s: watchlist upload naming unlisted code \"%s\" refused", qPrintable(session.peer()),
                   qPrintable(c));
            refuse(session, request, kErrorUnknownStock);
            return;
        }

    const WatchListChange change = WatchListStore(server.store()).apply(session.userId(), action, codes);
    switch (change.outcome) {
    case WatchListChange::kApplied:
        break;
    case WatchListChange::kTooMany:
        simLog("%s: watchlist upload beyond %zu entries refused", qPrintable(session.peer()),
               WatchListStore::kMaxEntries);
        refuse(session, request, kErrorBadOrder);
        return;
    case WatchListChange::kBadAction:
        refuse(session, request, kErrorBadOrder);
        return;
    case WatchListChange::kFailed:
        refuse(session, request, kErrorServerBusy);
        return;
    }
    // The success reply is sent before any push, even when nothing changed.
    SimBody body(16);
    body.w().write_u8(0).write_u64(0);
    session.reply(request, body.take());

    // Adding codes that are already there, or replacing the list with an identical one, leaves
    // changed false, so nothing is pushed.
    if (!change.changed) return;
    const std::vector<Entry> list = entries(server, change.codes);
    SimBody push(entriesSize(list) + 16);
    // The push repeats the client's action and carries change.codes. For add and remove these are
    // only the codes that actually changed.
    push.w().write_u64(0).write_u8(action);
    writeEntries(push.w(), list);
    const std::vector<uint8_t> bytes = push.take();
    for (SimSession* other : server.sessionsOf(session.userId()))
        if (other != &session) other->push(kPushCommand, bytes);
}

} // namespace sim::trade
