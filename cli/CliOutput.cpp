/*
 * Renders a command's result either as JSON or as aligned text, and writes it to standard output
 * as UTF-8, flushing after each write. Widths count terminal columns, two for the listed wide
 * ranges. CliTable::text measures every row before writing, while printLine widens its columns as
 * events arrive and keeps those widths in the CliOutput between calls. The cli helpers format
 * prices, money, JSON values and times for the cells.
 */
#include "CliOutput.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

#include <cstdio>

namespace {

// Code points in these ranges count two columns and all others one, so "ab" plus one such
// character measures 4.
bool isWide(char32_t c) {
    return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) || (c >= 0xAC00 && c <= 0xD7A3) ||
           (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
           (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x20000 && c <= 0x3FFFD);
}

bool looksNumeric(const QString& cell) {
    // Matches "1,234.50", "-3.250" and "12%", but not ".5", "3.25 HKD" or an empty cell.
    static const QRegularExpression number(QStringLiteral("^[-+]?[0-9][0-9,]*(\\.[0-9]*)?%?$"));
    return number.match(cell).hasMatch();
}

QString pad(const QString& cell, int width, bool right) {
    const QString fill(qMax(0, width - CliOutput::width(cell)), ' ');
    return right ? fill + cell : cell + fill;
}

// A last cell that is not numeric is left unpadded, so no trailing spaces are written; a numeric
// last cell is still padded so that it right-aligns. Cells past the known widths get width 0.
QString row(const QStringList& cells, const QList<int>& widths) {
    QStringList out;
    for (qsizetype i = 0; i < cells.size(); ++i) {
        const bool last = i + 1 == cells.size();
        const bool right = looksNumeric(cells[i]);
        out << (last && !right ? cells[i] : pad(cells[i], i < widths.size() ? widths[i] : 0, right));
    }
    return out.join(QStringLiteral("  ")) + '\n';
}

} // namespace

// Counts UCS-4 code points, so a surrogate pair counts as one character.
int CliOutput::width(const QString& text) {
    int w = 0;
    for (const char32_t c : text.toUcs4())
        w += isWide(c) ? 2 : 1;
    return w;
}

// Two passes: all widths come from the headers and every row before any line is built; a row
// longer than the headers adds columns.
QString CliTable::text() const {
    QList<int> widths;
    const auto measure = [&](const QStringList& cells) {
        for (qsizetype i = 0; i < cells.size(); ++i) {
            if (widths.size() <= i) widths << 0;
            widths[i] = qMax(widths[i], CliOutput::width(cells[i]));
        }
    };
    measure(headers);
    for (const QStringList& r : rows)
        measure(r);
    QString out = row(headers, widths);
    for (const QStringList& r : rows)
        out += row(r, widths);
    return out;
}

// Flushing on each write makes every line of a following command appear at once, even through a
// pipe.
void CliOutput::write(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

void CliOutput::print(const QJsonValue& document, const CliTable& table) {
    if (json_) {
        // Any value that is not an array goes through toObject, so a null document prints as "{}".
        const QJsonDocument doc =
            document.isArray() ? QJsonDocument(document.toArray()) : QJsonDocument(document.toObject());
        write(QString::fromUtf8(doc.toJson(QJsonDocument::Indented)));
    } else {
        write(table.text());
    }
}

void CliOutput::print(const QJsonObject& object, const QStringList& keyOrder) {
    if (json_) {
        write(QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Indented)));
        return;
    }
    // The key column is as wide as the widest key plus its colon; a key missing from the object
    // prints with an empty value.
    int keyWidth = 0;
    for (const QString& key : keyOrder)
        keyWidth = qMax(keyWidth, width(key));
    QString out;
    for (const QString& key : keyOrder)
        out += pad(key + ':', keyWidth + 1, false) + ' ' + cli::cell(object.value(key)) + '\n';
    write(out);
}

void CliOutput::printLine(const QJsonObject& object, const QStringList& headers, const QStringList& cells) {
    if (json_) {
        write(QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)) + '\n');
        return;
    }
    // Widths grow with what has been seen; a line never waits for later ones.
    const auto measure = [&](const QStringList& list) {
        for (qsizetype i = 0; i < list.size(); ++i) {
            if (lineWidths_.size() <= i) lineWidths_ << 0;
            lineWidths_[i] = qMax(lineWidths_[i], width(list[i]));
        }
    };
    measure(headers);
    measure(cells);
    // The header is written once, sized by the headers and the first event's cells; later, wider
    // events do not re-pad lines already written.
    if (!headerDone_) {
        write(row(headers, lineWidths_));
        headerDone_ = true;
    }
    write(row(cells, lineWidths_));
}

void CliOutput::error(const QString& text) {
    const QByteArray bytes = (text + '\n').toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    std::fflush(stderr);
}

namespace cli {

// The sign is handled apart, so -1250 gives "-1.250" and not "-1.-250"; 3250 gives "3.250" and 5
// gives "0.005".
QString price(qint64 thousandths) {
    const QString sign = thousandths < 0 ? QStringLiteral("-") : QString();
    const qint64 v = thousandths < 0 ? -thousandths : thousandths;
    return sign + QString::number(v / 1000) + '.' + QStringLiteral("%1").arg(v % 1000, 3, 10, QChar('0'));
}

QString money(double amount) {
    return QString::number(amount, 'f', 2);
}

QString cell(const QJsonValue& v) {
    switch (v.type()) {
    case QJsonValue::String:
        return v.toString();
    case QJsonValue::Bool:
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double: {
        const double d = v.toDouble();
        // Whole numbers print without decimals; otherwise three decimals with at most one trailing
        // zero removed, so 3.25 gives "3.25" and 3.2 gives "3.20".
        if (d == double(qint64(d))) return QString::number(qint64(d));
        QString text = QString::number(d, 'f', 3);
        if (text.endsWith('0')) text.chop(1);
        return text;
    }
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact));
    default:
        return {};
    }
}

// The zone is built once, on the first call.
const QTimeZone& hongKong() {
    static const QTimeZone zone("Asia/Hong_Kong");
    return zone;
}

QString hongKongDate(qint64 seconds) {
    // The date is taken in Hong Kong time, whatever the machine's own zone.
    return QDateTime::fromSecsSinceEpoch(seconds, hongKong()).date().toString(Qt::ISODate);
}

QString time(qint64 seconds) {
    // 0 stands for no time, as cli::seconds gives it; any other value is shown in the machine's
    // local zone.
    if (seconds == 0) return {};
    return QDateTime::fromSecsSinceEpoch(seconds).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

} // namespace cli
