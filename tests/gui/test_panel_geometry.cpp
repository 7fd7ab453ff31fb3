// The panel area's arithmetic: hit zones, drag steps with the minimum size, snapping, the saved
// rectangle text.
#include "shell/KVPanelGeometry.h"

#include <gtest/gtest.h>

using namespace KVPanelGeometry;

TEST(PanelGeometry, HitZonesAreCornersThenBandsThenTheInterior) {
    const QRect frame(100, 100, 200, 150); // right edge 300, bottom 250
    const struct {
        QPoint point;
        bool resizeable;
        int zone;
    } cases[] = {
        {{101, 101}, true, kLeft | kTop},
        {{299, 101}, true, kRight | kTop},
        {{101, 249}, true, kLeft | kBottom},
        {{299, 249}, true, kRight | kBottom},
        {{150, 102}, true, kTop},
        {{150, 247}, true, kBottom},
        {{102, 150}, true, kLeft},
        {{297, 150}, true, kRight},
        {{200, 175}, true, kMove},
        {{99, 175}, true, kNone},
        {{300, 175}, true, kNone},
        {{101, 101}, false, kMove},
    };
    for (const auto& c : cases)
        EXPECT_EQ(hitZone(frame, c.point, c.resizeable), c.zone) << c.point.x() << "," << c.point.y();
}

TEST(PanelGeometry, DragStepsKeepTheMinimumAndEndAtIt) {
    const QRect frame(100, 100, 200, 150);
    const QSize minimum = kDefaultMinimum;
    bool ended = true;
    EXPECT_EQ(dragStep(frame, kMove, {7, -5}, minimum, &ended), QRect(107, 95, 200, 150));
    EXPECT_EQ(dragStep(frame, kRight | kBottom, {10, 20}, minimum, &ended), QRect(100, 100, 210, 170));
    EXPECT_FALSE(ended);
    // The left edge moves with the pointer and the right edge stays.
    EXPECT_EQ(dragStep(frame, kLeft, {20, 0}, minimum, &ended), QRect(120, 100, 180, 150));
    EXPECT_FALSE(ended);
    // Shrinking past 150 x 100 stops at it and ends the resize.
    EXPECT_EQ(dragStep(frame, kLeft, {80, 0}, minimum, &ended), QRect(150, 100, 150, 150));
    EXPECT_TRUE(ended);
    EXPECT_EQ(dragStep(frame, kTop, {0, 90}, minimum, &ended), QRect(100, 150, 200, 100));
    EXPECT_TRUE(ended);
    EXPECT_EQ(dragStep(frame, kBottom, {0, -90}, minimum, &ended), QRect(100, 100, 200, 100));
    EXPECT_TRUE(ended);
}

TEST(PanelGeometry, SnappingToTheAreaAndToOtherPanels) {
    const QRect other(10, 10, 200, 100); // right edge 210, bottom 110
    // Moved to within 4 of the other's right edge: exactly 3 to its right, as a whole.
    EXPECT_EQ(snap(QRect(212, 40, 100, 80), kMove, {other}), QRect(213, 40, 100, 80));
    // Near the area's top-left margin: 3 from the edges.
    EXPECT_EQ(snap(QRect(6, 1, 100, 80), kMove, {}), QRect(3, 3, 100, 80));
    // Resizing the right edge towards the other's left edge: only that edge moves.
    EXPECT_EQ(snap(QRect(300, 300, 309, 80), kRight, {QRect(611, 280, 50, 200)}), QRect(300, 300, 308, 80));
    EXPECT_EQ(snap(QRect(300, 300, 305, 80), kRight, {QRect(611, 280, 50, 200)}), QRect(300, 300, 305, 80));
    // Top edge just below the other's bottom while resizing the top: 3 below it, bottom stays.
    EXPECT_EQ(snap(QRect(50, 112, 100, 100), kTop, {other}), QRect(50, 113, 100, 99));
    // Far from everything: unchanged.
    EXPECT_EQ(snap(QRect(500, 500, 100, 80), kMove, {other}), QRect(500, 500, 100, 80));
}

TEST(PanelGeometry, AreaGrowsToThePanelsAndNeverShrinks) {
    EXPECT_EQ(grownArea({100, 100}, {QRect(10, 10, 300, 200), QRect(400, 50, 100, 100)}), QSize(506, 216));
    EXPECT_EQ(grownArea({2000, 1500}, {QRect(10, 10, 300, 200)}), QSize(2000, 1500));
}

TEST(PanelGeometry, TheVisiblePartDecidesWhereRoomIsGivenBack) {
    struct Case {
        const char* what;
        QRect united, visible;
        QSize area;
        QPoint shift;
        QSize fitted;
    };
    const Case cases[] = {
        {"scrolled past empty room on both axes: the panels move back to the edge", QRect(400, 300, 200, 100),
         QRect(500, 350, 800, 600), QSize(1400, 1000), QPoint(-397, -297), QSize(1003, 703)},
        {"panels beyond the visible far edge: the area ends just past them", QRect(10, 10, 1500, 900),
         QRect(0, 0, 800, 600), QSize(800, 600), QPoint(), QSize(1513, 913)},
        {"everything visible: nothing changes", QRect(10, 10, 300, 200), QRect(0, 0, 800, 600),
         QSize(900, 700), QPoint(), QSize(900, 700)},
        {"no panels: nothing changes", QRect(), QRect(100, 100, 800, 600), QSize(900, 700), QPoint(),
         QSize(900, 700)},
    };
    for (const Case& c : cases) {
        const AreaFit fit = fitToVisible(c.united, c.visible, c.area);
        EXPECT_EQ(fit.shift, c.shift) << c.what;
        EXPECT_EQ(fit.area, c.fitted) << c.what;
    }
}

TEST(PanelGeometry, RectangleTextRoundTripsAndRejectsOtherForms) {
    const QRect r(12, 34, 560, 78);
    EXPECT_EQ(rectText(r), QStringLiteral("{{12, 34}, {560, 78}}"));
    EXPECT_EQ(parseRectText(rectText(r)), r);
    EXPECT_EQ(parseRectText(QStringLiteral("{{10.4, 20}, {300.6, 200}}")), QRect(10, 20, 301, 200));
    for (const char* bad : {"", "{{1, 2}, {3}}", "10 20 30 40", "{{a, 2}, {3, 4}}", "{{1, 2}, {-3, 4}}"})
        EXPECT_FALSE(parseRectText(QString::fromLatin1(bad))) << bad;
}
