#pragma once
// The order panel: one KLOrder being edited, of one of three kinds (ordinary, conditional,
// auction). Several can be open at once. The panel finds the stock, shows its live price and
// ten-level book, keeps the largest quantities the account can buy and sell, steps price and
// quantity, checks the form and sends the order through the trading-password gate and the
// confirmation sheet. The layout keeps what the user chose for it (stock, quantity, direction,
// locks, kind), never its prices.

#include "market/KLTradingData.h"
#include "model/KLOrder.h"
#include "shell/KVChildViewController.h"

#include <QPointer>
#include <QVariantMap>

#include <cstdint>

class KVCodeListModel;
class KVDropDownList;
class KVMainWindowController;
class KVOrderConfirmWindowController;
class KVPriceTableModel;
class KVQuantityListModel;
class KVTableView;
class QCalendarWidget;
class QLabel;
class QLineEdit;
class QMimeData;
class QPushButton;
class QRadioButton;
class QToolButton;
struct KLNotification;

class KVOrderWindowController : public KVChildViewController {
    Q_OBJECT

public:
    // Widths of a panel without and with the price table.
    static constexpr int kNarrowWidth = 210;
    static constexpr int kFullWidth = 390;

    KVOrderWindowController() : KVOrderWindowController(std::make_shared<KLOrder>()) {}
    explicit KVOrderWindowController(KLOrderRef order);
    ~KVOrderWindowController() override;

    const KLOrderRef& order() const { return order_; }
    bool isAuction() const { return order_->orderType() == 1; }
    bool isConditional() const { return !isAuction() && order_->triggerOrder(); }
    // The panel's width for this user: with the price table for full-service users and conditional
    // orders.
    int panelWidth() const;
    // Whether the panel shows the ten-level book (ordinary orders of full-service users).
    bool showsPriceTable() const;

    // The layout's "Order" entry of this panel (a quantity the user typed is taken first), and a new
    // order from one (the stock's name, spread table and lot from the stock list when it still
    // lists the code).
    QVariantMap orderEntry() const;
    static KLOrderRef orderFromEntry(const QVariantMap& entry);

    void willClose() override;

    // The stock's latest price and previous close, and the largest quantities at the order's price.
    int32_t price() const { return price_; }
    int32_t closePrice() const { return closePrice_; }
    double maxBuy() const { return maxBuy_; }
    double maxSell() const { return maxSell_; }
    KVPriceTableModel* priceModel() const { return priceModel_; }
    KVCodeListModel* codeModel() const { return codeModel_; }
    KVQuantityListModel* quantityModel() const { return quantityModel_; }
    // The confirmation sheet, once an order has needed it.
    KVOrderConfirmWindowController* confirmController() const;

    // The panel's actions; each records its usage click.
    void onCodePicker();
    void onQuantityPicker();
    void onPriceStepper(bool up);
    void onQuantityStepper(bool up);
    void onMaxClick(bool sell);
    void onTradeClick(bool sell);
    void onPriceTableClick(int row, int column);
    // A stock picked from the code list (clickKey 60012 or 60022) or dropped (60015).
    void chooseStock(const KLStockRef& stock, uint16_t clickKey);
    // A quick order from a row elsewhere: the stock, its price (none for 0) and a quantity. False
    // when the panel's stock is locked.
    bool fillOrder(const KLStockRef& stock, int32_t price, uint64_t quantity);
    // Whether a drag of watchlist rows can be dropped here: one row, an unlocked stock.
    bool acceptsDrop(const QMimeData* data) const;
    bool dropSymbol(const QMimeData* data);

    // The panel's views, made in didAwakeFromNib; null for those its kind does not have.
    QLineEdit* codeField = nullptr;
    QToolButton* codePickerButton = nullptr;
    QLabel* nameField = nullptr;
    QLineEdit* priceField = nullptr;
    QToolButton* priceUpButton = nullptr;
    QToolButton* priceDownButton = nullptr;
    QLineEdit* quantityField = nullptr;
    QToolButton* quantityUpButton = nullptr;
    QToolButton* quantityDownButton = nullptr;
    QToolButton* quantityPickerButton = nullptr;
    QPushButton* maxBuyButton = nullptr;
    QPushButton* maxSellButton = nullptr;
    QLabel* auctionNotice = nullptr;
    QPushButton* buyButton = nullptr;
    QPushButton* sellButton = nullptr;
    KVDropDownList* codeList = nullptr;
    KVDropDownList* quantityList = nullptr;
    KVTableView* priceTable = nullptr;
    QWidget* triggerSection = nullptr;
    QRadioButton* triggerBiggerButton = nullptr;    // "市价≥触发价"
    QRadioButton* triggerNotBiggerButton = nullptr; // "市价≤触发价"
    QLineEdit* triggerPriceField = nullptr;
    QLineEdit* expiryField = nullptr;
    QToolButton* expiryButton = nullptr;
    QCalendarWidget* expiryPicker = nullptr;

protected:
    void didAwakeFromNib(QWidget* content) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildForm(QWidget* content);
    QWidget* buildTriggerSection(QWidget* content);
    KVTableView* buildPriceTable(QWidget* content);
    void observe();
    void release();

    // After any change of stock.
    void updateViewWithOldCode(const QString& oldCode);
    // The price field (when empty) and the trigger-price field from the order, and the largest buy.
    void updatePrice();
    void updateTradingInfo(const KLPriceRecord& record);
    void onTradingInfoDidChange(const KLNotification& notification);
    void onQuantityFavChange();
    void updateLimits();
    void showLimits();

    void onCodeEdited(const QString& text);
    void onPriceEdited(const QString& text);
    void onQuantityEdited(const QString& text);
    void onPriceTableDoubleClick(int row);
    void chooseCodeRow(int row);
    void chooseQuantityRow(int row);
    void onExpiryPicked(const QDate& date);
    void showExpiry();
    // Reads the quantity and, for a conditional order, the trigger price into the order.
    void gatherForm();
    // The first failed check's message; empty when the order may go.
    QString validationMessage() const;
    // After the trading password: straight to the server, or through the confirmation sheet.
    void submit();
    bool handleKey(QLineEdit* field, int key, Qt::KeyboardModifiers modifiers);
    KVMainWindowController* mainWindow();

    KLOrderRef order_;
    int32_t price_ = 0;
    int32_t closePrice_ = 0;
    double maxBuy_ = 0;
    double maxSell_ = 0;
    bool autoFillPrice_ = false;
    bool symbolsHistory_ = false;
    KVPriceTableModel* priceModel_ = nullptr;
    KVCodeListModel* codeModel_ = nullptr;
    KVQuantityListModel* quantityModel_ = nullptr;
    QPointer<KVOrderConfirmWindowController> confirmController_;
    QWidget* content_ = nullptr;
};
