#pragma once
// A stock's chart: today's intraday line or the candles of days, weeks or months, for the code typed
// in the panel's field or handed over by another panel. The data comes from the quotation
// connection: a chart request whenever the code or the type changes (asked again until an answer
// comes, since the connection may still be logging in), and for the intraday line the pushed points
// of the shown code, merged into the line. Replies for a code or a type no longer shown are dropped.

#include "screens/chart/KVChartSeries.h"
#include "shell/KVChildViewController.h"

#include <QTimer>

#include <functional>

class KVChartView;
class KVCodeListModel;
class KVDropDownList;
class QAbstractItemView;
class QButtonGroup;
class QLabel;
class QLineEdit;
class QMenu;

class KVChartWindowController : public KVChildViewController {
    Q_OBJECT

public:
    // Pushes of the intraday line.
    static constexpr uint64_t kIntradayPushType = 256;
    // How often an unanswered chart request is sent again.
    static constexpr int kRetryMs = 1500;

    KVChartWindowController();
    ~KVChartWindowController() override;

    // Shows the stock's chart of the current type; an empty code clears the panel.
    void showCode(const QString& code);
    // KVChartSeries::kIntraday, kDays, kWeeks or kMonths; other values are ignored.
    void setChartType(int type);
    const QString& code() const { return code_; }
    int chartType() const { return type_; }
    const KVChartSeries& series() const { return series_; }

    void willClose() override;
    // {"Code", "Type"}: the stock and the chart type, for the saved layout.
    QVariantMap panelState() const override;
    void restorePanelState(const QVariantMap& state) override;

    // Opens (or raises) the chart panel of the main window that shows `from` on the stock.
    static KVChartWindowController* openChart(QWidget* from, const QString& code);
    // Gives a panel's table a right-click menu (its child "chartMenu") whose entry "图表" opens the
    // chart of the row's stock; codeAt gives a row's code, empty when the row has none.
    static QMenu* addChartMenu(QAbstractItemView* table, std::function<QString(int row)> codeAt);

    QLineEdit* codeField = nullptr;
    QLabel* nameLabel = nullptr;
    KVDropDownList* codeList = nullptr;
    QButtonGroup* typeGroup = nullptr; // the buttons' ids are the chart types
    KVChartView* chartView = nullptr;

protected:
    void didAwakeFromNib(QWidget* content) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void observe();
    // Sends the chart request of the shown code and type; for the intraday line subscribes first.
    void request();
    void onChartData(const KLSymbolDataRef& data);
    void showState();
    void onCodeEdited(const QString& text);
    void chooseCodeRow(int row);
    // The code typed in the field, on Return without a chosen row.
    void chooseTypedCode();
    bool handleKey(int key);
    void release();

    QString code_;
    int type_ = KVChartSeries::kIntraday;
    KVChartSeries series_;
    bool answered_ = false; // a reply for the shown code and type came
    KVCodeListModel* codeModel_ = nullptr;
    QTimer retry_;
    bool closed_ = false;
};
