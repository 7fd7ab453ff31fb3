/*
 * Stores and returns the account's numbered settings and passes uploads on to the account's other
 * sessions. Upload parses the key/value pairs, requiring each value length to be 4, and hands them
 * to the store. It pushes only the pairs the store reports as changed. Download collects the
 * requested keys and answers with whatever the store returns for them. Both use one list writer,
 * which also builds the push body.
 */
#include "core/trade/SettingsHandler.h"

#include "core/SimLog.h"
#include "core/SimPacket.h"
#include "core/SimServer.h"
#include "core/SimSession.h"

namespace sim::trade {

namespace {

void writeList(util_byteios& w, const std::vector<SimSetting>& settings) {
    // Each entry takes 8 bytes: u16 key, u16 length 4 and u32 value.
    w.write_u64(0).write_u16(uint16_t(settings.size()));
    for (const auto& [key, value] : settings)
        w.write_u16(key).write_u16(4).write_u32(value);
}

void answerFailure(SimSession& session, const SimRequest& request) {
    SimBody body(16);
    body.w().write_u8(1).write_u64(0);
    session.reply(request, body.take());
}

} // namespace

std::vector<uint8_t> SettingsHandler::settingsList(const std::vector<SimSetting>& settings) {
    // Capacity is 8 bytes per entry plus the u64 and the u16 count; for example, 3 settings
    // reserve 34 bytes.
    SimBody body(uint32_t(settings.size()) * 8 + 10);
    writeList(body.w(), settings);
    return body.take();
}

void SettingsHandler::upload(SimSession& session, const SimRequest& request) {
    util_byteios r = request.reader();
    r.read(4 + 8); // counter and user ID, checked by the session
    uint16_t count = 0;
    r.read_u16(count);
    std::vector<SimSetting> pairs;
    // The loop stops at the first read past the end. A count larger than the body leaves r.ok
    // false, so the upload is refused.
    for (uint16_t i = 0; i < count && r.ok; ++i) {
        uint16_t key = 0, length = 0;
        uint32_t value = 0;
        r.read_u16(key).read_u16(length);
        // A value of any other length is refused at once, since the list format carries only
        // 4-byte values.
        if (r.ok && length != 4) {
            simLog("%s: settings upload with a %u-byte value refused", qPrintable(session.peer()), length);
            answerFailure(session, request);
            return;
        }
        r.read_u32(value);
        if (r.ok) pairs.emplace_back(key, value);
    }
    if (!r.ok) {
        simLog("%s: truncated settings upload refused", qPrintable(session.peer()));
        answerFailure(session, request);
        return;
    }
    SimServer& server = session.server();
    const std::optional<std::vector<SimSetting>> changed =
        server.store().storeSettings(session.userId(), pairs);
    // An empty optional is a store failure; an empty list means nothing changed.
    if (!changed) {
        answerFailure(session, request);
        return;
    }
    SimBody body(16);
    body.w().write_u8(0).write_u64(0);
    session.reply(request, body.take());

    // Unchanged values are not pushed, and the uploader is left out because it already has them.
    if (changed->empty()) return;
    const std::vector<uint8_t> push = settingsList(*changed);
    for (SimSession* other : server.sessionsOf(session.userId()))
        if (other != &session) other->push(kPushCommand, push);
}

void SettingsHandler::download(SimSession& session, const SimRequest& request) {
    util_byteios r = request.reader();
    r.read(4 + 8);
    uint16_t count = 0;
    r.read_u16(count);
    std::vector<uint16_t> keys;
    for (uint16_t i = 0; i < count && r.ok; ++i) {
        uint16_t key = 0;
        r.read_u16(key);
        if (r.ok && key != 0) keys.push_back(key); // 0 fills the client's fixed list
    }
    // A count larger than the keys actually sent is refused, not answered with the keys that were
    // read.
    if (!r.ok) {
        simLog("%s: truncated settings download refused", qPrintable(session.peer()));
        answerFailure(session, request);
        return;
    }
    const std::vector<SimSetting> settings = session.server().store().settings(session.userId(), keys);
    SimBody body(uint32_t(settings.size()) * 8 + 16);
    body.w().write_u8(0);
    writeList(body.w(), settings);
    session.reply(request, body.take());
}

} // namespace sim::trade
