#pragma once
// A picker's options: a small raised panel of buttons laid over its screen below the field it
// fills. Each button carries a tag (a year, a month, a day; 0 for "all"); choosing one reports the
// tag and the button's title. The screen decides what to enable or hide.

#include <QFrame>
#include <QList>
#include <QString>
#include <QVariantList>

class QGridLayout;
class QToolButton;

class KVOptionView : public QFrame {
    Q_OBJECT

public:
    struct Option {
        int tag = 0;
        QString title;
    };

    KVOptionView(int columns, QWidget* parent);

    // Replaces the buttons, laid out row by row.
    void setOptions(const QList<Option>& options);

    // A year picker's years: the last five and any other the server's replies name, newest first.
    static QList<int> offeredYears(const QVariantList& named);
    // One option per year, titled and tagged with it.
    void setYears(const QList<int>& years);
    // The button of that tag; null when there is none.
    QToolButton* button(int tag) const;
    QList<QToolButton*> buttons() const { return buttons_; }

    // Shows the options below the anchor (a widget of the same screen), above everything else.
    void showBelow(const QWidget* anchor);

signals:
    void chosen(int tag, const QString& title);

private:
    int columns_;
    QGridLayout* grid_;
    QList<QToolButton*> buttons_;
};
