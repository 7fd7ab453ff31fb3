#pragma once
// The summary a new order is confirmed on before it is sent: direction, stock, price, quantity and
// total, in the colours of the direction. "不再提示" switches the question off for later orders
// (setting 2151, stored and sent to the server so that it follows the user).

#include "model/KLOrder.h"

#include <QDialog>

#include <cstdint>

class QCheckBox;
class QLabel;
class QPushButton;

class KVOrderConfirmWindowController : public QDialog {
    Q_OBJECT

public:
    static constexpr uint16_t kConfirmSetting = 2151;

    explicit KVOrderConfirmWindowController(QWidget* parent = nullptr);

    // Takes the order (the panel's own object) and fills the sheet from it; the caller then opens
    // the sheet over its window.
    void setOrder(const KLOrderRef& order);
    const KLOrderRef& order() const { return order_; }
    // The window's background for the order's direction.
    QColor backgroundColor() const { return background_; }

    // The total of price × quantity as the sheet shows it.
    static QString totalText(int32_t price, uint64_t quantity);

    QLabel* titleLabel = nullptr;
    QLabel* directionField = nullptr;
    QLabel* codeField = nullptr;
    QLabel* priceField = nullptr;
    QLabel* quantityField = nullptr;
    QLabel* totalField = nullptr;
    QPushButton* okButton = nullptr;
    QPushButton* cancelButton = nullptr;
    QCheckBox* alertButton = nullptr;

private:
    void updateView();
    void onConfirm();
    void onAlertChanged(bool silenced);

    KLOrderRef order_;
    QColor background_;
};
