#pragma once
// The day box: the figures of one day of the month chart, position value and cash, with their
// shares of the account drawn as a pie.

#include <QWidget>

class QChartView;
class QLabel;
class QPieSlice;

class KVBalanceDayView : public QWidget {
    Q_OBJECT

public:
    explicit KVBalanceDayView(QWidget* parent = nullptr);

    // Fills the box and redraws it; date as "yyyy/MM/dd".
    void setDay(float cash, float position, const QString& date);
    float cash() const { return cash_; }
    float position() const { return position_; }
    QString date() const { return date_; }

    QLabel* dateLabel = nullptr;
    QLabel* positionLabel = nullptr;
    QLabel* cashLabel = nullptr;
    QLabel* totalLabel = nullptr;

private:
    void redraw();

    float cash_ = 0;
    float position_ = 0;
    QString date_;
    QChartView* pie_ = nullptr;
    QPieSlice* positionSlice_ = nullptr;
    QPieSlice* cashSlice_ = nullptr;
};
