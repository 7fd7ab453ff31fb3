/*
 * Builds a grid of flat tool buttons that take no focus from tag and title pairs, filling each row
 * left to right, and reports clicks through chosen. Each tag is stored on its button as a dynamic
 * property so that button can find it again. showBelow places the frame under an anchor, clamped
 * to the parent's width.
 */
#include "screens/history/KVOptionView.h"

#include <QDate>
#include <QGridLayout>
#include <QToolButton>

#include <algorithm>

namespace {

constexpr char kTagProperty[] = "kvOptionTag";

} // namespace

KVOptionView::KVOptionView(int columns, QWidget* parent)
    : QFrame(parent), columns_(std::max(1, columns)), grid_(new QGridLayout(this)) {
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    grid_->setContentsMargins(4, 4, 4, 4);
    grid_->setSpacing(2);
    hide();
}

void KVOptionView::setOptions(const QList<Option>& options) {
    // The old buttons are deleted rather than hidden, so a pointer from button or buttons taken
    // earlier is dangling after this call.
    qDeleteAll(buttons_);
    buttons_.clear();
    for (const Option& option : options) {
        auto* button = new QToolButton(this);
        button->setText(option.title);
        button->setProperty(kTagProperty, option.tag);
        button->setAutoRaise(true);
        button->setFocusPolicy(Qt::NoFocus);
        button->setMinimumWidth(34);
        const int tag = option.tag;
        const QString title = option.title;
        connect(button, &QToolButton::clicked, this, [this, tag, title] { emit chosen(tag, title); });
        const int index = int(buttons_.size());
        // Index 9 in a seven-column view lands at row 1, column 2.
        grid_->addWidget(button, index / columns_, index % columns_);
        buttons_.append(button);
    }
    adjustSize();
}

QToolButton* KVOptionView::button(int tag) const {
    for (QToolButton* b : buttons_)
        if (b->property(kTagProperty).toInt() == tag) return b;
    return nullptr;
}

void KVOptionView::showBelow(const QWidget* anchor) {
    adjustSize();
    QPoint at = anchor->mapTo(parentWidget(), QPoint(0, anchor->height()));
    // Kept inside the screen when the field sits near its right edge.
    at.setX(std::max(0, std::min(at.x(), parentWidget()->width() - width())));
    move(at);
    show();
    raise();
}

QList<int> KVOptionView::offeredYears(const QVariantList& named) {
    constexpr int kRecentYears = 5;
    QList<int> all;
    const int now = QDate::currentDate().year();
    for (int year = now; year > now - kRecentYears; --year)
        all.append(year);
    for (const QVariant& year : named)
        if (!all.contains(year.toInt()) && year.toInt() > 0) all.append(year.toInt());
    std::sort(all.begin(), all.end(), std::greater<int>());
    return all;
}

void KVOptionView::setYears(const QList<int>& years) {
    QList<Option> options;
    for (const int year : years)
        options.append({year, QString::number(year)});
    setOptions(options);
}
