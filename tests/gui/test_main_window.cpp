// The main window's panel area: opening, raising and closing panels, and the layout that comes
// back with the next main window.
#include "gui/gui_fixture.h"
#include "shell/KVChildViewController.h"
#include "shell/KVMainWindowController.h"
#include "shell/KVPanelGeometry.h"
#include "shell/KVParentView.h"
#include "support/KLUserDefaults.h"

#include <QTest>
#include <QToolButton>

namespace {

template <int N>
class TestPanel : public KVChildViewController {
public:
    TestPanel() {
        setTitle(QStringLiteral("panel %1").arg(N));
        setMinSize(QSize(200, 120));
    }
    QString className() const override { return QStringLiteral("KVTestPanel%1").arg(N); }
};

const KVPanelRegistration kFirst(QStringLiteral("KVTestPanel1"), [] { return new TestPanel<1>; });
const KVPanelRegistration kSecond(QStringLiteral("KVTestPanel2"), [] { return new TestPanel<2>; });

class MainWindowGui : public ShellGui {
protected:
    KVMainWindowController* main() { return delegate->mainWindowController(); }
    QStringList openClasses() {
        QStringList out;
        for (KVChildViewController* c : main()->childControllers())
            out << c->className();
        return out;
    }
};

} // namespace

TEST_F(MainWindowGui, PanelsOpenOnceRaiseAndCloseToTheOneBehind) {
    ASSERT_TRUE(logInThroughTheWindow());
    KVChildViewController* first = main()->showWindowControllerClass(QStringLiteral("KVTestPanel1"));
    KVChildViewController* second = main()->showWindowControllerClass(QStringLiteral("KVTestPanel2"));
    ASSERT_TRUE(first && second);
    EXPECT_FALSE(main()->showWindowControllerClass(QStringLiteral("QWidget"))); // not a panel class
    // Opening an open class raises it instead of making a second one.
    EXPECT_EQ(main()->showWindowControllerClass(QStringLiteral("KVTestPanel1")), first);
    EXPECT_EQ(openClasses(), (QStringList{"KVTestPanel2", "KVTestPanel1"}));
    EXPECT_EQ(main()->parentView()->activeView(), first->view());
    EXPECT_EQ(first->view()->zOrder(), 1);
    // A click on the panel behind raises it.
    QTest::mouseClick(second->view(), Qt::LeftButton, {}, QPoint(60, 60));
    EXPECT_EQ(openClasses(), (QStringList{"KVTestPanel1", "KVTestPanel2"}));
    EXPECT_TRUE(second->view()->isActive());
    EXPECT_FALSE(first->view()->isActive());
    // Closing the front panel activates the one behind it; closing the last leaves none.
    QTest::mouseClick(second->view()->closeButton, Qt::LeftButton);
    EXPECT_EQ(openClasses(), QStringList{"KVTestPanel1"});
    EXPECT_EQ(main()->parentView()->activeView(), first->view());
    QTest::mouseClick(first->view()->closeButton, Qt::LeftButton);
    EXPECT_TRUE(main()->childControllers().empty());
    EXPECT_FALSE(main()->parentView()->activeView());
}

TEST_F(MainWindowGui, DraggingAnEdgeStopsAtTheMinimumSize) {
    ASSERT_TRUE(logInThroughTheWindow());
    KVChildViewController* panel = main()->showWindowControllerClass(QStringLiteral("KVTestPanel1"));
    ASSERT_TRUE(panel);
    KVChildView* view = panel->view();
    view->setGeometry(100, 100, 300, 200);
    KVParentView* area = main()->parentView();
    // From the right edge band, 250 points to the left: the width stops at the panel's 200.
    const QPoint start(100 + 300 - 2, 200);
    area->beginDrag(view, start);
    ASSERT_TRUE(area->dragging());
    area->dragTo(start - QPoint(250, 0));
    EXPECT_EQ(view->geometry(), QRect(100, 100, 200, 200));
    EXPECT_FALSE(area->dragging()); // reaching the minimum ended the resize
}

TEST_F(MainWindowGui, LayoutComesBackAfterANewLoginWithOnlyKnownPanels) {
    ASSERT_TRUE(logInThroughTheWindow());
    KVChildViewController* first = main()->showWindowControllerClass(QStringLiteral("KVTestPanel1"));
    KVChildViewController* second = main()->showWindowControllerClass(QStringLiteral("KVTestPanel2"));
    first->view()->setGeometry(3, 3, 320, 240);
    second->view()->setGeometry(326, 3, 400, 300);
    main()->saveChildWindowState();

    // A saved entry naming a class that is not a panel of the program is skipped.
    KLUserDefaults& defaults = KLUserDefaults::standardUserDefaults();
    QVariantList saved = defaults.objectForUserKey(KVMainWindowController::kLayoutSetting).toList();
    ASSERT_EQ(saved.size(), 2);
    saved.insert(1, QVariantMap{{"Controller", "QProcess"}, {"Frame", "{{0, 0}, {300, 300}}"}});
    defaults.setObject(saved, KVMainWindowController::kLayoutSetting);

    delegate->onToolLogout();
    ASSERT_TRUE(waitUntil([this] { return delegate->loginWindowController() != nullptr; }));
    ASSERT_TRUE(logInThroughTheWindow());
    EXPECT_EQ(openClasses(), (QStringList{"KVTestPanel1", "KVTestPanel2"}));
    ASSERT_EQ(main()->childControllers().size(), 2u);
    EXPECT_EQ(main()->childControllers()[0]->view()->geometry(), QRect(3, 3, 320, 240));
    EXPECT_EQ(main()->childControllers()[1]->view()->geometry(), QRect(326, 3, 400, 300));

    // A damaged frame is not saved: the setting is dropped and the default layout returns.
    main()->childControllers()[0]->view()->setGeometry(3, 3, 5000, 240);
    main()->saveChildWindowState();
    EXPECT_FALSE(defaults.objectForUserKey(KVMainWindowController::kLayoutSetting).isValid());
}
