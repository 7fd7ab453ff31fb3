// The login window, its result sheet and the lock window, driven offscreen through real clicks
// against the simulator.
#include "gui/gui_fixture.h"
#include "model/KLUser.h"
#include "shell/KVLockWindowController.h"
#include "shell/KVLoginErrorWindowController.h"
#include "shell/KVLoginWindowController.h"
#include "shell/KVMainWindowController.h"
#include "support/KLUserDefaults.h"
#include "widgets/KVAlertWindowController.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

// Fixture for the login window tests. Each helper asks the delegate for its controllers at the
// moment of the call rather than keeping a pointer, because a logout or a successful login
// replaces or removes the login window; after onToolLogout, login() yields the new window and
// never the one that was closed.
class LoginWindowGui : public ShellGui {
protected:
    KVLoginWindowController* login() { return delegate->loginWindowController(); }

    // Starts the program's first screen and waits for the keychain's answer.
    void launch() {
        // Creates the login window the way the program does at start. The ASSERT stops the test at
        // once if no login window was made, before any helper reads its fields.
        delegate->applicationDidFinishLaunching();
        ASSERT_TRUE(login());
        settle(50);
    }

    // The fields are filled with setText rather than typed key by key, and only the button gets a
    // real click. An empty account or password is passed through unchanged, which the refusal
    // cases rely on.
    void typeAndPress(const QString& account, const QString& password) {
        login()->loginField->setText(account);
        login()->passwordField->setText(password);
        QTest::mouseClick(login()->loginButton, Qt::LeftButton);
    }

    // The result sheet once it shows; null when none came.
    KVLoginErrorWindowController* sheet(int ms = 10000) {
        // The result of waitUntil is ignored on purpose: after a timeout the check below yields
        // null, so the caller's ASSERT_TRUE reports the missing sheet. login() can itself be null
        // once a login has succeeded, hence the guard in both places.
        waitUntil(
            [this] {
                return login() && login()->errorController() && login()->errorController()->isVisible();
            },
            ms);
        KVLoginErrorWindowController* s = login() ? login()->errorController() : nullptr;
        return s && s->isVisible() ? s : nullptr;
    }

    // Both halves must hold: a main window alone could still sit beside the login window during
    // the switch, so success is only reported once the login controller is gone too.
    bool loggedIn() {
        return waitUntil(
            [this] { return delegate->mainWindowController() && !delegate->loginWindowController(); });
    }
};

} // namespace

TEST_F(LoginWindowGui, LoggingInOpensTheMainWindowAndRemembersTheAccountAndPassword) {
    launch();
    // The first start against the demo broker offers its account.
    EXPECT_EQ(login()->loginField->text(), kDemoLogin);
    EXPECT_EQ(login()->passwordField->text(), kDemoPassword);
    EXPECT_TRUE(login()->rememberButton->isEnabled());
    login()->rememberButton->setChecked(true);
    typeAndPress(kDemoLogin, kDemoPassword);
    // The mode changes on the click itself, before the simulator answers, and the same button
    // turns into a cancel button until the answer arrives.
    EXPECT_EQ(login()->mode(), KVLoginWindowController::kLoggingIn);
    EXPECT_EQ(login()->loginButton->text(), QStringLiteral("取消"));
    ASSERT_TRUE(loggedIn());
    EXPECT_TRUE(delegate->mainWindowController()->windowTitle().contains(QStringLiteral("演示券商")));
    EXPECT_EQ(
        KLUserDefaults::standardUserDefaults().objectForKey(QStringLiteral("KLSavedAccount")).toString(),
        kDemoLogin);
    EXPECT_EQ(secrets.items.value(kDemoLogin), kDemoPassword);

    // The next start fills both fields and ticks the box; unticked, a login forgets the password.
    delegate->onToolLogout();
    // The login window comes back after the logout rather than within the call, so the test waits
    // for it before reading its fields.
    ASSERT_TRUE(waitUntil([this] { return login() != nullptr; }));
    settle(50);
    EXPECT_EQ(login()->loginField->text(), kDemoLogin);
    EXPECT_EQ(login()->passwordField->text(), kDemoPassword);
    EXPECT_TRUE(login()->rememberButton->isChecked());
    login()->rememberButton->setChecked(false);
    QTest::mouseClick(login()->loginButton, Qt::LeftButton);
    ASSERT_TRUE(loggedIn());
    EXPECT_FALSE(secrets.items.contains(kDemoLogin));
}

// Three refusals in a row on the same window: an empty account, an empty password and a wrong
// password. Only the last two expect the help line.
TEST_F(LoginWindowGui, EachRefusalShowsItsSheetAndLeavesTheKeychainAlone) {
    launch();
    struct Case {
        QString account, password;
        QString message;
        bool help;
    } cases[] = {
        {"", "x", QStringLiteral("请输入帐号"), false},
        {kDemoLogin, "", QStringLiteral("请输入您的登录密码！"), true},
        {kDemoLogin, "wrong-password", QStringLiteral("您输入的用户名或登录密码不正确，请仔细核对后重新输入"),
         true},
    };
    // Seeding the keychain lets the end of the test tell that no refused login wrote or removed
    // the stored password: the value stays "kept" and both counters stay at zero.
    secrets.items[kDemoLogin] = QStringLiteral("kept");
    for (const Case& c : cases) {
        typeAndPress(c.account, c.password);
        KVLoginErrorWindowController* s = sheet();
        ASSERT_TRUE(s) << c.message.toStdString();
        EXPECT_EQ(s->titleLabel->text(), QStringLiteral("登录失败"));
        EXPECT_EQ(s->messageLabel->text(), c.message);
        EXPECT_EQ(s->helpLine->isVisibleTo(s), c.help);
        EXPECT_FALSE(s->leftButton->isVisibleTo(s));
        EXPECT_EQ(s->rightButton->text(), QStringLiteral("知道了"));
        QTest::mouseClick(s->rightButton, Qt::LeftButton);
        EXPECT_FALSE(s->isVisible());
        // Dismissing the sheet must return the window to kIdle with its fields enabled; otherwise
        // the next case in the loop could not type and press.
        EXPECT_EQ(login()->mode(), KVLoginWindowController::kIdle);
        EXPECT_TRUE(login()->loginField->isEnabled());
    }
    EXPECT_FALSE(delegate->mainWindowController());
    EXPECT_EQ(secrets.items.value(kDemoLogin), QStringLiteral("kept"));
    EXPECT_EQ(secrets.writes + secrets.removals, 0);
}

TEST_F(LoginWindowGui, CancelDuringLoginReturnsToIdleWithoutASheet) {
    launch();
    // The 1500 ms delay keeps the window in kLoggingIn long enough for the second click on the
    // same button, which by then acts as cancel.
    sim->setReplyDelay(1500);
    typeAndPress(kDemoLogin, kDemoPassword);
    ASSERT_EQ(login()->mode(), KVLoginWindowController::kLoggingIn);
    QTest::mouseClick(login()->loginButton, Qt::LeftButton);
    EXPECT_EQ(login()->mode(), KVLoginWindowController::kIdle);
    EXPECT_EQ(login()->loginButton->text(), QStringLiteral("登录"));
    // 2500 ms is longer than the 1500 ms reply delay, so a reply arriving after the cancel has had
    // time to raise a sheet or a main window if it were going to.
    settle(2500); // past the delayed answer
    EXPECT_FALSE(login()->errorController() && login()->errorController()->isVisible());
    EXPECT_FALSE(delegate->mainWindowController());
}

TEST_F(LoginWindowGui, NewerVersionSheetContinuesAndTooOldSheetQuits) {
    launch();
    sim->setUpgradeFlag(1); // a newer client exists
    typeAndPress(kDemoLogin, kDemoPassword);
    KVLoginErrorWindowController* s = sheet();
    ASSERT_TRUE(s);
    EXPECT_EQ(s->loginResult(), 3);
    EXPECT_EQ(s->titleLabel->text(), QStringLiteral("新版提示"));
    EXPECT_EQ(s->leftButton->text(), QStringLiteral("马上更新"));
    EXPECT_EQ(s->rightButton->text(), QStringLiteral("取消"));
    EXPECT_EQ(login()->mode(), KVLoginWindowController::kLoggingIn); // stays disabled under the sheet
    // The left button opens the store page, which is counted in opened (exactly one page). The
    // login then carries on to the main window.
    QTest::mouseClick(s->leftButton, Qt::LeftButton);
    ASSERT_TRUE(loggedIn()); // the store page opens and the older client goes on
    EXPECT_EQ(opened.size(), 1);

    delegate->onToolLogout();
    ASSERT_TRUE(waitUntil([this] { return login() != nullptr; }));
    // With this flag the sheet offers only to quit. Its right button ends the program, which the
    // fixture counts in terminations instead of actually exiting.
    sim->setUpgradeFlag(3); // this client is too old
    typeAndPress(kDemoLogin, kDemoPassword);
    s = sheet();
    ASSERT_TRUE(s);
    EXPECT_EQ(s->messageLabel->text(), QStringLiteral("您的客户端版本太旧，需要升级新版客户端才能登录"));
    EXPECT_EQ(s->rightButton->text(), QStringLiteral("退出"));
    QTest::mouseClick(s->rightButton, Qt::LeftButton);
    EXPECT_TRUE(waitUntil([this] { return terminations == 1; }));
    EXPECT_FALSE(delegate->mainWindowController());
}

TEST_F(LoginWindowGui, WithoutAKeychainNothingCanBeRemembered) {
    // Set before launch so that the window finds no keychain when it is built. The remember box is
    // then disabled with a tooltip, and a successful login writes nothing.
    secrets.available = false;
    launch();
    EXPECT_FALSE(login()->rememberButton->isEnabled());
    EXPECT_FALSE(login()->rememberButton->toolTip().isEmpty());
    typeAndPress(kDemoLogin, kDemoPassword);
    ASSERT_TRUE(loggedIn());
    EXPECT_EQ(secrets.writes + secrets.removals, 0);
}

TEST_F(LoginWindowGui, LockWindowOpensAgainOnlyForTheLoginPassword) {
    launch();
    typeAndPress(kDemoLogin, kDemoPassword);
    ASSERT_TRUE(loggedIn());
    // Locking replaces the main window with the lock window. The wait covers both the appearance
    // of one and the removal of the other.
    delegate->onAppLock();
    ASSERT_TRUE(
        waitUntil([this] { return delegate->lockWindowController() && !delegate->mainWindowController(); }));
    KVLockWindowController* lock = delegate->lockWindowController();

    lock->passwordField->setText(QStringLiteral("DEMO1234")); // case counts
    QTest::mouseClick(lock->unlockButton, Qt::LeftButton);
    // A failed unlock uses the shared alert with only an OK button. Dismissing it keeps both the
    // lock window and what was typed.
    KVAlertWindowController* alert = KVAlertWindowController::sharedInstance();
    ASSERT_TRUE(waitUntil([alert] { return alert->isVisible(); }));
    EXPECT_EQ(alert->titleLabel->text(), QStringLiteral("解锁失败"));
    EXPECT_FALSE(alert->cancelButton->isVisibleTo(alert));
    QTest::mouseClick(alert->okButton, Qt::LeftButton);
    EXPECT_EQ(lock->passwordField->text(), QStringLiteral("DEMO1234")); // kept for another try
    EXPECT_TRUE(delegate->lockWindowController());

    lock->passwordField->setText(kDemoPassword);
    // Return in the password field submits just as the unlock button does. The correct password
    // brings the main window back and removes the lock window.
    QTest::keyClick(lock->passwordField, Qt::Key_Return);
    EXPECT_TRUE(
        waitUntil([this] { return delegate->mainWindowController() && !delegate->lockWindowController(); }));
}
