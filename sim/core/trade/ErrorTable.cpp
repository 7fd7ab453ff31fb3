/*
 * Holds the broker's fixed error texts in three languages, looks them up by code, and turns the
 * whole table into bytes for download. plain() writes the version, the count and every entry
 * through byteios. compressed() runs that buffer through zlib at its highest level and reports the
 * uncompressed length, so the receiver can size its output.
 */
#include "core/trade/ErrorTable.h"

#include "protocol/util_byteios.h"

#include <zlib.h>

namespace sim::trade {

const std::vector<ErrorEntry>& ErrorTable::entries() {
    // A function-local static is built once, on the first call; find() and text() hand out
    // pointers into it, and these stay valid for the rest of the program.
    static const std::vector<ErrorEntry> table = {
        {1, "帐号或密码错误", "帳號或密碼錯誤", "Incorrect account or password"},
        {2, "帐户已被冻结，请联系客户服务", "帳戶已被凍結，請聯絡客戶服務",
         "The account is suspended; please contact customer service"},
        {3, "服务器繁忙，请稍后再试", "伺服器繁忙，請稍後再試", "The server is busy; please try again later"},
        {5, "会话已过期，请重新登录", "會話已過期，請重新登入",
         "The session has expired; please log in again"},
        {7, "原密码不正确", "原密碼不正確", "The current password is incorrect"},
        {8, "新密码不能与原密码相同", "新密碼不能與原密碼相同",
         "The new password must differ from the current one"},
        {12, "交易密码错误", "交易密碼錯誤", "Incorrect trading password"},
        {13, "交易密码错误次数过多，请稍后再试", "交易密碼錯誤次數過多，請稍後再試",
         "Too many incorrect trading passwords; please try again later"},
        {101, "非交易时段，不能下单", "非交易時段，不能落盤",
         "Orders cannot be placed outside trading hours"},
        {102, "可用资金不足", "可用資金不足", "Insufficient buying power"},
        {103, "可卖股数不足", "可賣股數不足", "Insufficient shares available to sell"},
        {104, "委托价格超出允许范围", "委託價格超出允許範圍",
         "The order price is outside the permitted range"},
        {105, "委托数量必须为每手股数的整数倍", "委託數量必須為每手股數的整數倍",
         "The quantity must be a multiple of the board lot"},
        {106, "订单不存在或已完成", "訂單不存在或已完成", "The order does not exist or is already complete"},
        {110, "购买力不足", "購買力不足", "Not enough buying power for this order"},
        {111, "请先输入交易密码", "請先輸入交易密碼", "Please enter the trading password first"},
        {112, "股票代码不存在", "股票代號不存在", "No such stock code"},
        {113, "委托价格不符合价位规则", "委託價格不符合價位規則",
         "The price is not a valid price step for this stock"},
        {114, "委托无效", "委託無效", "The order is not valid"},
        {115, "订单当前不能修改", "訂單現時不能修改", "The order cannot be changed now"},
    };
    return table;
}

const ErrorEntry* ErrorTable::find(uint16_t code) {
    // Linear scan in table order; a code absent from the table, such as 4, gives nullptr.
    for (const ErrorEntry& e : entries())
        if (e.code == code) return &e;
    return nullptr;
}

const char* ErrorTable::text(uint16_t code, uint8_t language) {
    const ErrorEntry* e = find(code);
    // An unknown code yields an empty string rather than null, so callers can pass the result on
    // without checking it.
    if (!e) return "";
    switch (language) {
    case 1:
        return e->hk;
    case 2:
        return e->en;
    // Any language other than 1 or 2, including 0 and out-of-range values, falls back to
    // simplified Chinese.
    default:
        return e->zh;
    }
}

std::vector<uint8_t> ErrorTable::plain(uint32_t version) {
    // A fixed 64 KiB scratch buffer; when the writer reports failure (ok false), the result is
    // emptied rather than sent cut short.
    std::vector<uint8_t> out(64 * 1024);
    util_byteios w(out.data(), uint32_t(out.size()));
    w.write_u32(version).write_u16(uint16_t(entries().size()));
    for (const ErrorEntry& e : entries())
        w.write_u16(e.code).write_str8(e.zh).write_str8(e.hk).write_str8(e.en);
    out.resize(w.ok ? w.wpos : 0);
    return out;
}

std::vector<uint8_t> ErrorTable::compressed(uint32_t version, uint32_t* plainSize) {
    const std::vector<uint8_t> table = plain(version);
    // An empty plain table means serialisation failed; it is passed on as an empty result, and
    // *plainSize is left untouched.
    if (table.empty()) return {};
    // compressBound gives the worst-case output size; compress2 overwrites size with the actual
    // length, which the resize then keeps.
    uLongf size = compressBound(uLong(table.size()));
    std::vector<uint8_t> out(size);
    if (compress2(out.data(), &size, table.data(), uLong(table.size()), Z_BEST_COMPRESSION) != Z_OK)
        return {};
    out.resize(size);
    if (plainSize) *plainSize = uint32_t(table.size());
    return out;
}

} // namespace sim::trade
