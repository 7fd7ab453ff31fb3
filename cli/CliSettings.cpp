// settings get [KEY] | settings set KEY VALUE: the account's numbered settings, which the server
// keeps and the login downloads into the local settings store.
#include "CliCommand.h"
#include "CliSession.h"
#include "CliTradeBarrier.h"

#include "service/KLTradeService.h"
#include "support/KLUserDefaults.h"

#include <QJsonArray>
#include <QJsonObject>

#include <array>

namespace {

// A server-side key paired with the text shown in the meaning column.
struct Setting {
    uint16_t key;
    const char* meaning;
};

// The keys the login downloads; others would not come back from the server.
constexpr std::array<Setting, 15> kSettings{{
    {2002, "general preferences"},
    {2101, "application setting"},
    {2121, "screen lock"},
    {2122, "screen-lock delay (minutes)"},
    {2151, "order confirmation prompt"},
    {2152, "application setting"},
    {2153, "application setting"},
    {2154, "application setting"},
    {2155, "application setting"},
    {2156, "application setting"},
    {2171, "favourite quantity 1"},
    {2172, "favourite quantity 2"},
    {2173, "favourite quantity 3"},
    {2174, "favourite quantity 4"},
    {2175, "favourite quantity 5"},
}};

// Text that is not an unsigned number, or a number missing from the table, gives null. Example:
// "2122" finds the screen-lock delay.
const Setting* settingOf(const QString& text) {
    bool ok = false;
    const uint key = text.toUInt(&ok);
    if (!ok) return nullptr;
    for (const Setting& s : kSettings)
        if (s.key == key) return &s;
    return nullptr;
}

// Values travel as u32; booleans as 0 or 1.
std::optional<qint64> valueOf(const QString& text) {
    // Word values are case-insensitive: "ON" gives 1 and "False" gives 0.
    const QString t = text.trimmed().toLower();
    if (t == QLatin1String("true") || t == QLatin1String("on")) return 1;
    if (t == QLatin1String("false") || t == QLatin1String("off")) return 0;
    bool ok = false;
    const qulonglong value = t.toULongLong(&ok);
    // Anything above the u32 range is refused.
    if (!ok || value > 0xFFFFFFFFull) return std::nullopt;
    return qint64(value);
}

QJsonObject settingJson(const Setting& s) {
    // Read from the local store that the login filled; a key with nothing stored becomes JSON
    // null.
    const QVariant stored = KLUserDefaults::standardUserDefaults().objectForUserKey(s.key);
    return {{"key", int(s.key)},
            {"value", stored.isValid() ? QJsonValue(stored.toLongLong()) : QJsonValue()},
            {"meaning", QLatin1String(s.meaning)}};
}

QStringList settingRow(const QJsonObject& json) {
    return {cli::cell(json.value("key")), cli::cell(json.value("value")), json.value("meaning").toString()};
}

int run(CliSession& session, const QStringList& args) {
    const QString usage = QStringLiteral("usage: settings get [KEY] | settings set KEY VALUE");
    const CliArgs parsed(args, {}, {});
    if (!parsed.ok()) return session.usage(parsed.error());
    const QStringList& words = parsed.positional();
    // get takes one or two words and set exactly three; anything else is a usage error.
    const bool get = !words.isEmpty() && words.first() == QLatin1String("get") && words.size() <= 2;
    const bool set = !words.isEmpty() && words.first() == QLatin1String("set") && words.size() == 3;
    if (!get && !set) return session.usage(usage);
    const Setting* one = nullptr;
    // The key and the value are both checked before the login, so a typing mistake costs no
    // connection, and the error lists every valid key.
    if (words.size() >= 2) {
        one = settingOf(words[1]);
        if (!one) {
            QStringList keys;
            for (const Setting& s : kSettings)
                keys << QString::number(s.key);
            return session.usage(
                QStringLiteral("unknown setting %1; the settings are %2").arg(words[1], keys.join(' ')));
        }
    }
    std::optional<qint64> value;
    if (set) {
        value = valueOf(words[2]);
        if (!value)
            return session.usage(QStringLiteral("a setting's value is a whole number from 0 to 4294967295"));
    }

    // The full login: the settings download goes out before today's lists are asked for, so it has
    // been applied once they are in.
    if (const int status = session.login(); status != kCliOk) return status;
    const QStringList headers{"key", "value", "meaning"};
    if (set) {
        KLUserDefaults& defaults = KLUserDefaults::standardUserDefaults();
        // The value is stored locally as a u32 and saved before the upload. Because the upload
        // posts no answer, the barrier query that follows confirms the server handled it.
        defaults.setObject(QVariant::fromValue(uint32_t(*value)), one->key);
        defaults.synchronize();
        session.service()->sessionSettingsUpload({{one->key, *value}});
        if (const int status = cli::waitForEarlierRequests(session, QStringLiteral("the settings upload"));
            status != kCliOk)
            return status;
    }
    // get KEY and set print the one setting; get alone prints the whole table in key order.
    if (one) {
        session.out().print(settingJson(*one), headers);
        return kCliOk;
    }
    QJsonArray all;
    CliTable table{headers, {}};
    for (const Setting& s : kSettings) {
        const QJsonObject json = settingJson(s);
        all.append(json);
        table.rows.append(settingRow(json));
    }
    session.out().print(all, table);
    return kCliOk;
}

const CliCommand::Register registration({"settings"}, "settings get [KEY] | settings set KEY VALUE", run);

} // namespace
