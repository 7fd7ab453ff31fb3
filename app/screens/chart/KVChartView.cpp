/*
 * Paints the series given to setSeries. paintEvent lays out a price area above a volume area with
 * areas(), then draws in order: the grid and price labels, the candles or intraday line, the time
 * labels, the legend and the crosshair, each layer on top of the ones before. Every geometry
 * helper computes areas() again from the current font and widget size, so no layout is kept
 * between paints. The only input state is the pointer position set by mouseMoveEvent and
 * leaveEvent. crosshairIndex turns it into the item index that the legend, the value box and the
 * crosshair all use.
 */
#include "screens/chart/KVChartView.h"

#include "screens/chart/KVChartSeries.h"
#include "widgets/KVFormatters.h"
#include "widgets/KVTheme.h"

#include <QDateTime>
#include <QMouseEvent>
#include <QPainter>
#include <QTimeZone>

#include <algorithm>
#include <array>
#include <cmath>

namespace {

const QColor kBackground(0xFF, 0xFF, 0xFF);
const QColor kGrid(0xE6, 0xE9, 0xED);
const QColor kFrame(0xC9, 0xCE, 0xD6);
const QColor kText(0x5A, 0x64, 0x72);
const QColor kNeutral(0x9A, 0xA3, 0xAE);
const QColor kPriceLine(0x1F, 0x5F, 0xA8);
const QColor kAverageLine(0xD0, 0x8A, 0x1E);
const QColor kCrosshair(0x7A, 0x85, 0x94);
// Fixed colours of the three moving averages, in the order MA5, MA10, MA20. The rise and fall
// colours are read from KVTheme at paint time instead.
const std::array<QColor, 3> kMovingAverage{QColor(0x1F, 0x5F, 0xA8), QColor(0xD0, 0x8A, 0x1E),
                                           QColor(0x8E, 0x5B, 0xB5)};

constexpr double kMargin = 4;
constexpr double kGap = 6;            // between the price and the volume areas
constexpr double kVolumeShare = 0.25; // of the height under the legend
constexpr int kGridDivisions = 4;
constexpr double kBodyShare = 0.7;     // of a candle's slot
constexpr double kSolidBodySlot = 3.0; // narrower slots draw a candle as its high-low line

// Exchange time: Hong Kong, UTC+8 all year.
const QTimeZone& exchangeZone() {
    // A fixed UTC offset has no daylight-saving changes; the static is built on first use.
    static const QTimeZone zone(8 * 3600);
    return zone;
}

} // namespace

KVChartView::KVChartView(QWidget* parent) : QWidget(parent) {
    // Mouse tracking delivers moves without a button pressed, so the crosshair follows the
    // pointer. Because paintEvent fills the whole rect first, the widget can be marked opaque.
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void KVChartView::setSeries(const KVChartSeries* series) {
    series_ = series;
    update();
}

void KVChartView::setEmptyText(const QString& text) {
    if (text == emptyText_) return;
    emptyText_ = text;
    update();
}

KVChartView::Areas KVChartView::areas() const {
    const QFontMetricsF fm(font());
    const double line = fm.height();
    // The price labels on the right are as wide as the widest price of the range.
    double axis = fm.horizontalAdvance(QStringLiteral("0.000"));
    if (series_)
        axis = std::max({axis, fm.horizontalAdvance(kvPriceText(series_->priceHigh())),
                         fm.horizontalAdvance(kvPriceText(series_->priceLow()))});
    const double left = kMargin;
    const double top = line + 4;                       // the legend
    const double right = double(width()) - axis - 10;  // the price labels
    const double bottom = double(height()) - line - 4; // the time labels
    // At 380 pixels high with a 16-pixel line: top is 20, bottom is 360, plotHeight is 334, the
    // volume area gets floor(83.5) = 83, and the price area gets 251.
    const double plotHeight = std::max(2.0, bottom - top - kGap);
    const double volumeHeight = std::floor(plotHeight * kVolumeShare);
    Areas a;
    // Widths and heights are at least 1 so that the scales computed from them never divide by
    // zero.
    a.price = QRectF(left, top, std::max(1.0, right - left), std::max(1.0, plotHeight - volumeHeight));
    a.volume = QRectF(left, a.price.bottom() + kGap, a.price.width(), std::max(1.0, volumeHeight));
    return a;
}

QRectF KVChartView::priceArea() const {
    return areas().price;
}

QRectF KVChartView::volumeArea() const {
    return areas().volume;
}

double KVChartView::xOf(int index) const {
    const QRectF price = priceArea();
    // Without a series, every index maps to the left edge.
    return price.left() + (series_ ? series_->fractionOf(index) : 0.0) * price.width();
}

double KVChartView::yOf(double price) const {
    const QRectF area = priceArea();
    if (!series_) return area.bottom();
    // span is never zero, because the series pads a flat or empty range.
    const double span = double(series_->priceHigh()) - double(series_->priceLow());
    return area.top() + (double(series_->priceHigh()) - price) / span * area.height();
}

int KVChartView::crosshairIndex() const {
    if (!hasPointer_ || !series_ || series_->isEmpty()) return -1;
    const Areas a = areas();
    // The united rect also covers the gap between the two areas, so the pointer over the gap still
    // picks an item. Both areas share a left edge and width, so the fraction is the same as for
    // the price area.
    const QRectF plot = a.price.united(a.volume);
    if (!plot.contains(QPointF(pointer_))) return -1;
    return series_->indexAt((double(pointer_.x()) - plot.left()) / plot.width());
}

QString KVChartView::timeText(uint32_t time) const {
    const QDateTime at = QDateTime::fromSecsSinceEpoch(qint64(time), exchangeZone());
    // The intraday line shows the minute, monthly candles show the month, and daily and weekly
    // candles show the date, all in exchange time.
    if (!series_ || !series_->isCandles()) return at.toString(QStringLiteral("HH:mm"));
    if (series_->type() == KVChartSeries::kMonths) return at.toString(QStringLiteral("yyyy-MM"));
    return at.toString(QStringLiteral("yyyy-MM-dd"));
}

QList<std::pair<QString, QString>> KVChartView::crosshairValues() const {
    const int index = crosshairIndex();
    if (index < 0) return {};
    // The index comes from crosshairIndex and is within the series, so the item is never null.
    const KLSharingPlanItem* item = series_->itemAt(index);
    QList<std::pair<QString, QString>> values{{tr("时间"), timeText(item->time())}};
    if (const KLKLineItem* candle = series_->candleAt(index)) {
        values.append({tr("开盘"), kvPriceText(candle->open())});
        values.append({tr("最高"), kvPriceText(candle->high())});
        values.append({tr("最低"), kvPriceText(candle->low())});
        values.append({tr("收盘"), kvPriceText(candle->close())});
    } else {
        values.append({tr("价格"), kvPriceText(item->close())});
        values.append({tr("均价"), kvPriceText(item->average())});
    }
    values.append({tr("成交量"), kvQuantityText(item->volume())});
    return values;
}

QList<std::pair<QString, QColor>> KVChartView::legend() const {
    if (!series_ || series_->isEmpty()) return {};
    const int hovered = crosshairIndex();
    // Without a hovered item, the legend shows the last item.
    const int index = hovered >= 0 ? hovered : series_->count() - 1;
    if (const KLKLineItem* candle = series_->candleAt(index)) {
        const std::array<int32_t, 3> values{candle->ma5(), candle->ma10(), candle->ma20()};
        const std::array<const char*, 3> names{"MA5", "MA10", "MA20"};
        QList<std::pair<QString, QColor>> parts;
        for (size_t i = 0; i < values.size(); ++i)
            parts.append(
                {QLatin1String(names[i]) + QLatin1Char(' ') + kvPriceText(values[i]), kMovingAverage[i]});
        return parts;
    }
    // Only intraday points reach this line: price and average, each in the colour of its line.
    const KLSharingPlanItem* item = series_->itemAt(index);
    return {{tr("价格") + QLatin1Char(' ') + kvPriceText(item->close()), kPriceLine},
            {tr("均价") + QLatin1Char(' ') + kvPriceText(item->average()), kAverageLine}};
}

QString KVChartView::legendText() const {
    QStringList parts;
    for (const auto& [text, colour] : legend())
        parts.append(text);
    return parts.join(QStringLiteral("  "));
}

void KVChartView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), kBackground);
    if (!series_ || series_->isEmpty()) {
        painter.setPen(kNeutral);
        painter.drawText(rect(), Qt::AlignCenter | Qt::TextWordWrap, emptyText_);
        return;
    }
    const Areas a = areas();
    paintGrid(painter, a);
    if (series_->isCandles())
        paintCandles(painter, a);
    else
        paintIntraday(painter, a);
    paintTimes(painter, a);
    paintLegend(painter, a);
    paintCrosshair(painter, a);
}

void KVChartView::paintGrid(QPainter& painter, const Areas& a) const {
    const QFontMetricsF fm(font());
    painter.setPen(kGrid);
    for (int i = 1; i < kGridDivisions; ++i) {
        // Draws three inner lines at quarter heights. Rounding and adding 0.5 puts each one-pixel
        // line on a pixel centre.
        const double y = std::round(a.price.top() + a.price.height() * i / kGridDivisions) + 0.5;
        painter.drawLine(QPointF(a.price.left(), y), QPointF(a.price.right(), y));
    }
    painter.setPen(kFrame);
    painter.drawRect(a.price);
    painter.drawRect(a.volume);

    // Price labels at the lines; on the intraday chart above yesterday's close in the rise colour and
    // below it in the fall colour.
    const int32_t previousClose = series_->data() ? series_->data()->previousClosePrice() : 0;
    const bool intraday = !series_->isCandles() && previousClose > 0;
    for (int i = 0; i <= kGridDivisions; ++i) {
        const double fraction = double(i) / kGridDivisions;
        // Five labels, from priceHigh at the top line (fraction 0) down to priceLow at the bottom
        // (fraction 1).
        const auto price = int64_t(std::llround(series_->priceAt(fraction)));
        const double y = a.price.top() + a.price.height() * fraction;
        // textColorForValue gets the signed difference from the previous close; a label equal to
        // the close, and every candle label, uses kText.
        painter.setPen(intraday && price != previousClose ? KVTheme::textColorForValue(price - previousClose)
                                                          : kText);
        // Each label is centred on its line but kept within the widget top and above the volume
        // area, so the bottom price label moves up clear of the volume label.
        const double top = std::max(0.0, std::min(y - fm.height() / 2, a.volume.top() - fm.height()));
        painter.drawText(QRectF(a.price.right() + 5, top, width() - a.price.right() - 5, fm.height()),
                         Qt::AlignLeft | Qt::AlignVCenter, kvPriceText(price));
    }
    painter.setPen(kText);
    painter.drawText(
        QRectF(a.volume.right() + 5, a.volume.top(), width() - a.volume.right() - 5, fm.height()),
        Qt::AlignLeft | Qt::AlignVCenter, kvShortQuantityText(series_->volumeHigh()));
    if (intraday) {
        QPen dashed(kNeutral);
        dashed.setStyle(Qt::DashLine);
        painter.setPen(dashed);
        // This dashed line marks the previous close. On the intraday chart it falls on the middle
        // grid line, because the range is symmetric around it.
        const double y = std::round(yOf(previousClose)) + 0.5;
        painter.drawLine(QPointF(a.price.left(), y), QPointF(a.price.right(), y));
    }
}

void KVChartView::paintCandles(QPainter& painter, const Areas& a) const {
    const int n = series_->count();
    // With 600 pixels over 200 candles, a slot is 3 pixels: bodies are drawn, 2 pixels wide. With
    // 300 candles, a slot is 2 pixels: each candle becomes its wick alone, and volume is drawn as
    // lines.
    const double slot = a.price.width() / double(series_->slotCount());
    const bool solid = slot >= kSolidBodySlot;
    const double body = solid ? std::max(1.0, std::floor(slot * kBodyShare)) : 0.0;
    const double high = series_->priceHigh();
    const double scale = a.price.height() / (high - double(series_->priceLow()));
    const double volumeScale = a.volume.height() / double(series_->volumeHigh());
    // The same mapping as yOf, without computing areas() again for every point.
    const auto y = [&](int32_t price) { return a.price.top() + (high - double(price)) * scale; };

    // [0] rising, [1] falling: each colour goes to the painter once.
    std::array<QList<QLineF>, 2> wicks, volumeLines;
    std::array<QList<QRectF>, 2> bodies, volumeBars;
    std::array<QPolygonF, 3> averages;
    for (size_t side = 0; side < 2; ++side) {
        wicks[side].reserve(n);
        if (solid) {
            bodies[side].reserve(n);
            volumeBars[side].reserve(n);
        } else {
            volumeLines[side].reserve(n);
        }
    }
    for (QPolygonF& line : averages)
        line.reserve(n);

    for (int i = 0; i < n; ++i) {
        const KLKLineItem* candle = series_->candleAt(i);
        // Only candle items are drawn; anything else is skipped.
        if (!candle) continue;
        const double x = a.price.left() + (double(i) + 0.5) * slot;
        // A candle that closes at its open counts as rising.
        const size_t side = candle->close() >= candle->open() ? 0 : 1;
        wicks[side].append(QLineF(x, y(candle->high()), x, y(candle->low())));
        const double volumeTop = a.volume.bottom() - double(candle->volume()) * volumeScale;
        if (solid) {
            const double top = std::min(y(candle->open()), y(candle->close()));
            // A body is at least 1 pixel high, so a candle that opens and closes at one price
            // still shows a body.
            const double height = std::max(1.0, std::abs(y(candle->open()) - y(candle->close())));
            bodies[side].append(QRectF(x - body / 2, top, body, height));
            volumeBars[side].append(QRectF(x - body / 2, volumeTop, body, a.volume.bottom() - volumeTop));
        } else {
            volumeLines[side].append(QLineF(x, volumeTop, x, a.volume.bottom()));
        }
        const std::array<int32_t, 3> ma{candle->ma5(), candle->ma10(), candle->ma20()};
        for (size_t m = 0; m < ma.size(); ++m)
            if (ma[m] > 0) averages[m].append(QPointF(x, y(ma[m])));
    }

    const std::array<QColor, 2> colours{KVTheme::currentTheme().textIncreaseColor(),
                                        KVTheme::currentTheme().textDecreaseColor()};
    painter.setRenderHint(QPainter::Antialiasing, false);
    for (size_t side = 0; side < 2; ++side) {
        painter.setPen(colours[side]);
        painter.drawLines(wicks[side]);
        // In each mode, the list the other mode fills stays empty and draws nothing.
        painter.drawLines(volumeLines[side]);
        painter.setPen(Qt::NoPen);
        painter.setBrush(colours[side]);
        painter.drawRects(bodies[side]);
        painter.drawRects(volumeBars[side]);
    }
    painter.setBrush(Qt::NoBrush);
    // The averages are drawn antialiased and clipped to the price area. The clip and antialiasing
    // are reset afterwards because the same painter draws the later layers.
    painter.setClipRect(a.price);
    painter.setRenderHint(QPainter::Antialiasing, true);
    for (size_t m = 0; m < averages.size(); ++m) {
        painter.setPen(QPen(kMovingAverage[m], 1.0));
        painter.drawPolyline(averages[m]);
    }
    painter.setClipping(false);
    painter.setRenderHint(QPainter::Antialiasing, false);
}

void KVChartView::paintIntraday(QPainter& painter, const Areas& a) const {
    const int n = series_->count();
    const double slot = a.price.width() / double(series_->slotCount());
    // Intraday volume bars are 60% of a slot, rounded down, and at least 1 pixel wide.
    const double bar = std::max(1.0, std::floor(slot * 0.6));
    const double high = series_->priceHigh();
    const double scale = a.price.height() / (high - double(series_->priceLow()));
    const double volumeScale = a.volume.height() / double(series_->volumeHigh());
    const auto y = [&](int32_t price) { return a.price.top() + (high - double(price)) * scale; };

    // Volume bars in the colour of the minute's move: [0] up, [1] down, [2] unchanged.
    std::array<QList<QRectF>, 3> bars;
    QPolygonF prices, averages;
    prices.reserve(n);
    averages.reserve(n);
    // The first minute is compared with yesterday's close and each later minute with the one
    // before it. Closes of 101, 101 and 99 after a close of 100 give an up bar, an unchanged bar
    // and a down bar.
    int32_t before = series_->data()->previousClosePrice();
    for (int i = 0; i < n; ++i) {
        const KLSharingPlanItem* item = series_->itemAt(i);
        const double x = a.price.left() + (double(i) + 0.5) * slot;
        prices.append(QPointF(x, y(item->close())));
        if (item->average() > 0) averages.append(QPointF(x, y(item->average())));
        // Without a known previous close, before is 0 or less and every bar of the line gets the
        // unchanged colour.
        const size_t side = before <= 0 || item->close() == before ? 2 : item->close() > before ? 0 : 1;
        const double top = a.volume.bottom() - double(item->volume()) * volumeScale;
        bars[side].append(QRectF(x - bar / 2, top, bar, a.volume.bottom() - top));
        before = item->close();
    }
    const std::array<QColor, 3> colours{KVTheme::currentTheme().textIncreaseColor(),
                                        KVTheme::currentTheme().textDecreaseColor(), kNeutral};
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(Qt::NoPen);
    for (size_t side = 0; side < bars.size(); ++side) {
        painter.setBrush(colours[side]);
        painter.drawRects(bars[side]);
    }
    painter.setBrush(Qt::NoBrush);
    painter.setClipRect(a.price);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(QPen(kAverageLine, 1.0));
    painter.drawPolyline(averages);
    painter.setPen(QPen(kPriceLine, 1.2));
    // The price line is drawn after the average line, so it lies on top where the two cross.
    painter.drawPolyline(prices);
    painter.setClipping(false);
    painter.setRenderHint(QPainter::Antialiasing, false);
}

void KVChartView::paintTimes(QPainter& painter, const Areas& a) const {
    const QFontMetricsF fm(font());
    const int n = series_->count();
    // The width of the last item's label plus 12 pixels of padding is used for every label.
    const double labelWidth = fm.horizontalAdvance(timeText(series_->itemAt(n - 1)->time())) + 12;
    // As many labels as fit over the span the items take (the morning of an intraday chart is only
    // its left part), spread over the items, the first and the last among them; none overlaps.
    const double span = xOf(n - 1) - xOf(0) + labelWidth;
    const int labels = std::clamp(int(span / (labelWidth * 1.5)), 1, std::min(n, 6));
    const double top = a.volume.bottom() + 2;
    painter.setPen(kText);
    // end starts one label width before the left edge, so the first label is always drawn.
    double end = a.volume.left() - labelWidth;
    for (int k = 0; k < labels; ++k) {
        // Indices are spread evenly and include both ends: with 100 items and 3 labels they are 0,
        // 50 and 99.
        const int index = labels == 1 ? n - 1 : int(std::lround(double(k) * (n - 1) / (labels - 1)));
        const double x =
            std::max(a.volume.left(), std::min(xOf(index) - labelWidth / 2, a.volume.right() - labelWidth));
        // A label that would overlap the one before it, after clamping to the area, is skipped.
        if (x < end) continue;
        painter.drawText(QRectF(x, top, labelWidth, fm.height()), Qt::AlignCenter,
                         timeText(series_->itemAt(index)->time()));
        end = x + labelWidth;
    }
}

void KVChartView::paintLegend(QPainter& painter, const Areas& a) const {
    const QFontMetricsF fm(font());
    double x = a.price.left() + 2;
    for (const auto& [text, colour] : legend()) {
        painter.setPen(colour);
        // The text baseline sits in the strip above the price area, which areas() leaves one line
        // high.
        painter.drawText(QPointF(x, fm.ascent() + 1), text);
        x += fm.horizontalAdvance(text) + 12;
    }
}

void KVChartView::paintCrosshair(QPainter& painter, const Areas& a) const {
    const int index = crosshairIndex();
    if (index < 0) return;
    const QFontMetricsF fm(font());
    painter.setPen(kCrosshair);
    // The vertical line goes through the centre of the item's slot, not through the pointer, so it
    // snaps to items.
    const double x = std::round(xOf(index)) + 0.5;
    painter.drawLine(QPointF(x, a.price.top()), QPointF(x, a.volume.bottom()));
    const double y = double(pointer_.y()) + 0.5;
    // In the gap between the areas, the item is still picked but only the vertical line is drawn.
    if (a.price.contains(QPointF(pointer_)) || a.volume.contains(QPointF(pointer_)))
        painter.drawLine(QPointF(a.price.left(), y), QPointF(a.price.right(), y));
    if (a.price.contains(QPointF(pointer_))) {
        // The price at the pointer's height, on the axis.
        const QString text =
            kvPriceText(std::llround(series_->priceAt((y - a.price.top()) / a.price.height())));
        const QRectF label(a.price.right() + 1, y - fm.height() / 2, width() - a.price.right() - 1,
                           fm.height());
        painter.fillRect(label, kCrosshair);
        painter.setPen(kBackground);
        painter.drawText(label.adjusted(4, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, text);
    }

    // The values in a box in the upper corner away from the pointer.
    const QList<std::pair<QString, QString>> values = crosshairValues();
    double labelWidth = 0, valueWidth = 0;
    for (const auto& [label, value] : values) {
        labelWidth = std::max(labelWidth, fm.horizontalAdvance(label));
        valueWidth = std::max(valueWidth, fm.horizontalAdvance(value));
    }
    const double boxWidth = labelWidth + valueWidth + 20;
    const double boxHeight = fm.height() * double(values.size()) + 8;
    // The box goes to the left corner when the crosshair is in the right half, and to the right
    // corner otherwise.
    const bool left = x > a.price.center().x();
    QRectF box(left ? a.price.left() + 4 : a.price.right() - 4 - boxWidth, a.price.top() + 4, boxWidth,
               boxHeight);
    painter.setPen(kFrame);
    painter.setBrush(QColor(0xFF, 0xFF, 0xFF, 0xEE));
    painter.drawRect(box);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(kText);
    double line = box.top() + 4;
    for (const auto& [label, value] : values) {
        const QRectF row(box.left() + 6, line, box.width() - 12, fm.height());
        painter.drawText(row, Qt::AlignLeft | Qt::AlignVCenter, label);
        painter.drawText(row, Qt::AlignRight | Qt::AlignVCenter, value);
        line += fm.height();
    }
}

void KVChartView::mouseMoveEvent(QMouseEvent* event) {
    pointer_ = event->position().toPoint();
    hasPointer_ = true;
    update();
    // The event is passed on to QWidget after the pointer is stored.
    QWidget::mouseMoveEvent(event);
}

void KVChartView::leaveEvent(QEvent* event) {
    hasPointer_ = false;
    // Clearing hasPointer_ makes crosshairIndex return -1, so the next paint has no crosshair or
    // box and the legend goes back to the last item.
    update();
    QWidget::leaveEvent(event);
}
