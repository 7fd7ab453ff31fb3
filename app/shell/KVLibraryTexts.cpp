/*
 * Lists the library's texts and keys as two arrays of UTF-8 literals and hands them out as string
 * lists. QT_TRANSLATE_NOOP leaves each literal unchanged while marking it for extraction under
 * "Localizable"; nothing here translates them.
 */
#include "shell/KVLibraryTexts.h"

#include <QtGlobal>

namespace {

// Marked for lupdate; the library translates them itself.
const char* const kTexts[] = {
    QT_TRANSLATE_NOOP("Localizable", "等待触发"),
    QT_TRANSLATE_NOOP("Localizable", "触发成功"),
    QT_TRANSLATE_NOOP("Localizable", "触发失败"),
    QT_TRANSLATE_NOOP("Localizable", "已过期"),
    QT_TRANSLATE_NOOP("Localizable", "已删除"),
    QT_TRANSLATE_NOOP("Localizable", "等待成交"),
    QT_TRANSLATE_NOOP("Localizable", "部分成交"),
    QT_TRANSLATE_NOOP("Localizable", "全部成交"),
    QT_TRANSLATE_NOOP("Localizable", "已撤单"),
    QT_TRANSLATE_NOOP("Localizable", "下单失败"),
    QT_TRANSLATE_NOOP("Localizable", "未知状态"),
    QT_TRANSLATE_NOOP("Localizable", "卖出"),
    QT_TRANSLATE_NOOP("Localizable", "买入"),
    QT_TRANSLATE_NOOP("Localizable", "未开通"),
    QT_TRANSLATE_NOOP("Localizable", "禁止交易"),
    QT_TRANSLATE_NOOP("Localizable", "正常"),
    QT_TRANSLATE_NOOP("Localizable", "现金账户"),
    QT_TRANSLATE_NOOP("Localizable", "保证金账户"),
    QT_TRANSLATE_NOOP("Localizable", "认购"),
    QT_TRANSLATE_NOOP("Localizable", "认沽"),
    QT_TRANSLATE_NOOP("Localizable", "牛证"),
    QT_TRANSLATE_NOOP("Localizable", "熊证"),
    QT_TRANSLATE_NOOP("Localizable", "未知状态%i"),
    QT_TRANSLATE_NOOP("Localizable",
                      "您的帐户已在别处登录，如果这不是您本人的操作，您的登录密码有可能已经泄漏，"
                      "建议您修改登录密码。"),
    QT_TRANSLATE_NOOP("Localizable", "您的登录密码已修改，请重新登录。如果这不是您本人的操作，"
                                     "您的登录密码有可能已经泄漏，建议您修改登录密码。"),
    QT_TRANSLATE_NOOP("Localizable", "操作失败，错误码：%1"),
    QT_TRANSLATE_NOOP("Localizable", "未知错误"),
};

// 22 keys: ten order-book levels from 5 down to -5 with no 0, eight market states from 0 to 7, and
// four server error codes.
const char* const kKeys[] = {
    QT_TRANSLATE_NOOP("Localizable", "PriceOption5"),  QT_TRANSLATE_NOOP("Localizable", "PriceOption4"),
    QT_TRANSLATE_NOOP("Localizable", "PriceOption3"),  QT_TRANSLATE_NOOP("Localizable", "PriceOption2"),
    QT_TRANSLATE_NOOP("Localizable", "PriceOption1"),  QT_TRANSLATE_NOOP("Localizable", "PriceOption-1"),
    QT_TRANSLATE_NOOP("Localizable", "PriceOption-2"), QT_TRANSLATE_NOOP("Localizable", "PriceOption-3"),
    QT_TRANSLATE_NOOP("Localizable", "PriceOption-4"), QT_TRANSLATE_NOOP("Localizable", "PriceOption-5"),
    QT_TRANSLATE_NOOP("Localizable", "MarketStatus0"), QT_TRANSLATE_NOOP("Localizable", "MarketStatus1"),
    QT_TRANSLATE_NOOP("Localizable", "MarketStatus2"), QT_TRANSLATE_NOOP("Localizable", "MarketStatus3"),
    QT_TRANSLATE_NOOP("Localizable", "MarketStatus4"), QT_TRANSLATE_NOOP("Localizable", "MarketStatus5"),
    QT_TRANSLATE_NOOP("Localizable", "MarketStatus6"), QT_TRANSLATE_NOOP("Localizable", "MarketStatus7"),
    QT_TRANSLATE_NOOP("Localizable", "ServerError1"),  QT_TRANSLATE_NOOP("Localizable", "ServerError7"),
    QT_TRANSLATE_NOOP("Localizable", "ServerError8"),  QT_TRANSLATE_NOOP("Localizable", "ServerError12"),
};

// N is deduced from the array, so adding an entry to either list needs no count changed.
template <size_t N>
QStringList listOf(const char* const (&texts)[N]) {
    QStringList out;
    for (const char* t : texts)
        out << QString::fromUtf8(t);
    return out;
}

} // namespace

// Builds a new list on each call.
QStringList kvLibraryTexts() {
    return listOf(kTexts);
}

QStringList kvLibraryKeys() {
    return listOf(kKeys);
}
