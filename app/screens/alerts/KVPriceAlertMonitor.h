#pragma once
// Watches every price update of the subscribed stocks against the stocks' price alerts while a main
// window is open. Each condition of an alert fires once, with a desktop notification and a mark on
// the stock's rows, when it becomes true, and is armed again when it becomes false (the price came
// back). Alerts are read from their files once per code and again when the sheet saves one.

#include <QHash>
#include <QIcon>
#include <QObject>
#include <QString>

#include <array>
#include <cstdint>

class KVPriceAlertMonitor : public QObject {
    Q_OBJECT

public:
    enum Condition { HighPrice, LowPrice, RisePercentage, FallPercentage, ConditionCount };

    explicit KVPriceAlertMonitor(QObject* parent = nullptr);
    ~KVPriceAlertMonitor() override;

    // The monitor of the logged-in window (the last one made that still lives); null without one.
    static KVPriceAlertMonitor* activeMonitor();

    // Reads the code's alert again and checks it against the last price seen. A condition whose
    // limit did not change keeps its state, so saving the same alert does not fire it again.
    void reloadCode(const QString& code);

    // The code has at least one condition set.
    bool hasAlert(const QString& code);
    // A condition of the code fired and has not been armed again.
    bool isFired(const QString& code);
    bool isFired(const QString& code, Condition condition);

    // What a row of the code shows: the fired bell, the faint bell of a set alert, or nothing; and
    // the tooltip naming the conditions that fired. Both ask the active monitor.
    static QIcon markIcon(const QString& code);
    static QString markToolTip(const QString& code);

signals:
    // The code's mark may look different now.
    void markChanged(const QString& code);

private:
    struct Watch {
        // Thousandths of a dollar for the prices, thousandths of a percent for the changes; 0 is off.
        std::array<int64_t, ConditionCount> limits{};
        std::array<bool, ConditionCount> fired{};
        uint32_t price = 0;
        uint32_t close = 0;
    };

    Watch& watch(const QString& code);
    static Watch load(const QString& code);
    void onPrices(const QVariantMap& info);
    // Checks the price (and previous close, 0 when unknown); true when the mark changed.
    bool check(const QString& code, Watch& watch);
    void fire(const QString& code, const Watch& watch, Condition condition);
    // What a fired condition says, in the notification and the row's tooltip.
    static QString conditionText(const QString& code, const Watch& watch, Condition condition);

    QHash<QString, Watch> watches_;
};
