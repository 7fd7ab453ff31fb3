#pragma once
// What a command prints: one JSON document with --json, else an aligned table (or "key: value"
// lines) for people. Following commands print one JSON object or one table row per event. Errors
// go to standard error.

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTimeZone>

struct CliTable {
    QStringList headers;
    QList<QStringList> rows;

    // Columns padded to the widest cell (CJK characters count two); cells that read as numbers are
    // right-aligned.
    QString text() const;
};

class CliOutput {
public:
    explicit CliOutput(bool json) : json_(json) {}
    bool json() const { return json_; }

    // A result that is a list.
    void print(const QJsonValue& document, const CliTable& table);
    // A result that is one record: JSON object, or "key: value" lines in the object's key order.
    void print(const QJsonObject& object, const QStringList& keyOrder);
    // One event of a following command; the table header goes out before the first row.
    void printLine(const QJsonObject& object, const QStringList& headers, const QStringList& row);
    void error(const QString& text);

    // Display width of a text in a terminal.
    static int width(const QString& text);

private:
    void write(const QString& text);

    bool json_;
    bool headerDone_ = false;
    QList<int> lineWidths_;
};

// Texts for the table cells.
namespace cli {
// Thousandths as a price: "3.250".
QString price(qint64 thousandths);
// Money in currency units with two decimals: "1234.50".
QString money(double amount);
// A JSON value as a cell: numbers without needless decimals, lists as compact JSON.
QString cell(const QJsonValue& value);
// Seconds since 1970 as local "yyyy-MM-dd HH:mm:ss"; empty for 0.
QString time(qint64 seconds);
// The Hong Kong date holding a moment, "yyyy-MM-dd": trading days, candles and statements are
// Hong Kong days wherever the program runs.
QString hongKongDate(qint64 seconds);
const QTimeZone& hongKong();
} // namespace cli
