#pragma once
// The preferences' prompts tab: which actions ask for confirmation, one box per setting.

#include <QMap>
#include <QWidget>

#include <cstdint>

class QCheckBox;
class QLabel;

class KVPrefAlertViewController : public QWidget {
    Q_OBJECT

public:
    explicit KVPrefAlertViewController(QWidget* parent = nullptr);

    // The tab came to the front: every box shows its setting as it is now.
    void viewDidShow();

    // The boxes by setting number.
    QMap<uint16_t, QCheckBox*> boxes;
    QLabel* hintImageView = nullptr;

private:
    void onBox(uint16_t key, bool checked);
};
