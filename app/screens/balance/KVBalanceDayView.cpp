/*
 * Shows one day's position value, cash and their total as labels and as a two-slice pie. setDay
 * stores the three values and redraw rewrites every label and slice from them, so the stored
 * values are the only state.
 */
#include "screens/balance/KVBalanceDayView.h"

#include "support/KLNumberFormat.h"
#include "widgets/KVLabels.h"

#include <QChart>
#include <QChartView>
#include <QLabel>
#include <QLegend>
#include <QPieSeries>
#include <QPieSlice>
#include <QVBoxLayout>

#include <algorithm>

KVBalanceDayView::KVBalanceDayView(QWidget* parent) : QWidget(parent) {
    dateLabel = kvHeadingLabel(QString(), this);
    positionLabel = new QLabel(this);
    cashLabel = new QLabel(this);
    totalLabel = new QLabel(this);

    auto* series = new QPieSeries;
    // Slices start at 0 and are updated in place by redraw rather than rebuilt.
    positionSlice_ = series->append(tr("持仓市值"), 0);
    cashSlice_ = series->append(tr("现金"), 0);
    positionSlice_->setColor(QColor(0x5B, 0x8D, 0xC9));
    cashSlice_->setColor(QColor(0xB8, 0xC9, 0xDE));
    positionSlice_->setBorderColor(Qt::white);
    cashSlice_->setBorderColor(Qt::white);
    pie_ = new QChartView(this);
    pie_->setRenderHint(QPainter::Antialiasing);
    pie_->chart()->addSeries(series);
    pie_->chart()->legend()->hide();
    pie_->chart()->setMargins(QMargins(0, 0, 0, 0));
    pie_->chart()->setBackgroundRoundness(0);
    pie_->setMinimumSize(90, 90);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(2);
    layout->addWidget(dateLabel);
    layout->addWidget(pie_, 1);
    layout->addWidget(positionLabel);
    layout->addWidget(cashLabel);
    layout->addWidget(totalLabel);
    // Fills the labels with the zero values and the empty date before any setDay.
    redraw();
}

void KVBalanceDayView::setDay(float cash, float position, const QString& date) {
    cash_ = cash;
    position_ = position;
    date_ = date;
    redraw();
}

void KVBalanceDayView::redraw() {
    dateLabel->setText(date_);
    positionLabel->setText(tr("持仓市值：") + kvString(double(position_)));
    cashLabel->setText(tr("现金：") + kvString(double(cash_)));
    // Summed in double so the addition does not round in float.
    totalLabel->setText(tr("总资产：") + kvString(double(position_) + double(cash_)));
    // A share cannot be negative: money owed draws as no slice, the labels keep the figures.
    positionSlice_->setValue(std::max(0.0, double(position_)));
    cashSlice_->setValue(std::max(0.0, double(cash_)));
}
