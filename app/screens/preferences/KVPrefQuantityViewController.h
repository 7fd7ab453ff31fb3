#pragma once
// The preferences' quantities tab: the five common order quantities the order panels offer.

#include <QWidget>

#include <array>
#include <cstdint>

class QLabel;
class QLineEdit;

class KVPrefQuantityViewController : public QWidget {
    Q_OBJECT

public:
    static constexpr uint16_t kFirstSetting = 2171;

    explicit KVPrefQuantityViewController(QWidget* parent = nullptr);

    // The tab came to the front: each field shows its setting as it is now (empty for 0).
    void viewDidShow();

    std::array<QLineEdit*, 5> quantityFields{};
    QLabel* hintImageView = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    // Field i finished editing: its value is stored, announced and uploaded.
    void commit(int i);
};
