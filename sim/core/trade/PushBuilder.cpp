/*
 * Frames the bodies of the server's push notifications: a category byte, a kind byte, a u32 length
 * and the nested bytes. Small helpers cover the fixed category and kind pairs.
 */
#include "core/trade/PushBuilder.h"

#include "core/SimPacket.h"

namespace sim::trade {

std::vector<uint8_t> PushBuilder::push(uint8_t category, uint8_t kind, const std::vector<uint8_t>& nested) {
    // Six header bytes come before the nested body: two single bytes and the u32 length.
    SimBody body(uint32_t(nested.size()) + 6);
    body.w().write_u8(category).write_u8(kind).write_u32(uint32_t(nested.size()));
    if (!nested.empty()) body.w().write(nested.data(), uint32_t(nested.size()));
    return body.take();
}

std::vector<uint8_t> PushBuilder::forcedLogout() {
    return push(0, 0, {});
}

std::vector<uint8_t> PushBuilder::marketState(uint8_t state) {
    return push(0, 2, {state});
}

std::vector<uint8_t> PushBuilder::passwordChanged() {
    return push(0, 4, {});
}

std::vector<uint8_t> PushBuilder::tradingPasswordSet(uint8_t value) {
    return push(0, 5, {value});
}

std::vector<uint8_t> PushBuilder::userState(uint8_t state) {
    return push(0, 6, {state});
}

std::vector<uint8_t> PushBuilder::tipsCount(const std::vector<SimTipCount>& counts) {
    // Each count takes four bytes after a u16 total. Three counts make a 14-byte nested body and a
    // 20-byte push.
    SimBody nested(uint32_t(counts.size()) * 4 + 2);
    nested.w().write_u16(uint16_t(counts.size()));
    for (const SimTipCount& c : counts)
        nested.w().write_u16(c.type).write_u16(c.count);
    return push(1, 0, nested.take());
}

} // namespace sim::trade
