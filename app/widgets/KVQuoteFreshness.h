#pragma once
// How fresh each stock's live price is. A price that stops while the market trades (after a lost
// connection, say) looks exactly like a quiet one; displays ask here and draw it greyed, with its
// age in the tooltip, once it has been silent for longer than the user's limit (setting 2181,
// seconds, 30 when unset) during a trading session. The first update clears it. One instance for
// the program, on the main thread.

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <QTimer>

#include <functional>

class KVQuoteFreshness : public QObject {
    Q_OBJECT

public:
    static constexpr uint16_t kLimitSetting = 2181;
    static constexpr int kDefaultLimitSeconds = 30;

    static KVQuoteFreshness& shared();

    // Silent past the limit during a trading session.
    bool isStale(const QString& code) const;
    // Seconds since the code's last update; -1 when none has come.
    qint64 ageSeconds(const QString& code) const;
    // The tooltip of a stale price ("行情已45秒未更新"); empty for a fresh one.
    QString staleText(const QString& code) const;
    // The grey a stale price is drawn in.
    static QColor staleColor();
    // A price cell's colour (ForegroundRole) or tooltip (ToolTipRole) while its code is stale;
    // nothing otherwise, so the table's own answer stands.
    QVariant staleCell(const QString& code, int role) const;
    // Redraws a table whenever prices turn stale or fresh.
    void watch(class KVTableModel* model);

    int limitSeconds() const;
    // Whether the market state is one in which prices move (morning or afternoon trading).
    static bool isTradingState(uint8_t state);

    // Tests drive the clock (milliseconds, monotonic) and the checks.
    void setClockForTesting(std::function<qint64()> clock);
    void checkNow();

signals:
    // Codes that turned stale or fresh; displays redraw their rows.
    void staleChanged(const QStringList& codes);

private:
    KVQuoteFreshness();
    qint64 now() const;
    void noteUpdates(const QStringList& codes);

    QElapsedTimer elapsed_;
    std::function<qint64()> clock_;
    QHash<QString, qint64> lastUpdate_; // ms on the clock
    QSet<QString> stale_;
    QTimer timer_;
};
