// The main window's guard on trading and its account-wide alerts: the trading-password sheet and
// the toolbar item, the set-password tips, forced logout, a refused order.
#include "e2e/sim_client.h"
#include "gui/gui_fixture.h"
#include "model/KLOrder.h"
#include "service/KLNotificationCenter.h"
#include "service/KLNotifications.h"
#include "shell/KVMainWindowController.h"
#include "shell/KVOrderPasswordWindowController.h"
#include "shell/KVPasswordStrength.h"
#include "widgets/KVAlertWindowController.h"

#include <QAction>
#include <QLabel>
#include <QTest>

namespace {

// Helpers that drive the main window's trading-password sheet and wait for the shared alert
// dialog.
class TradingLockGui : public ShellGui {
protected:
    KVMainWindowController* main() { return delegate->mainWindowController(); }

    // Types into the trading-password sheet and presses its "确定".
    void enterTradingPassword(const QString& password) {
        KVOrderPasswordWindowController* sheet = main()->orderPasswordController();
        ASSERT_TRUE(sheet && sheet->isVisible());
        sheet->passwordField->setText(password);
        QTest::mouseClick(sheet->unlockButton, Qt::LeftButton);
    }

    KVAlertWindowController* alert() {
        KVAlertWindowController* a = KVAlertWindowController::sharedInstance();
        // Waits for the shared alert to appear and returns null if it never does, so callers
        // assert on the pointer before reading its labels.
        return waitUntil([a] { return a->isVisible(); }) ? a : nullptr;
    }
};

} // namespace

TEST_F(TradingLockGui, TheSheetUnlocksTradingAndTheToolbarFollowsTheAnswers) {
    ASSERT_TRUE(logInThroughTheWindow());
    // After login, trading starts locked and the toolbar item offers to unlock it.
    EXPECT_TRUE(main()->tradeLocked());
    EXPECT_EQ(main()->toolTradeLock->text(), QStringLiteral("解锁交易"));

    main()->toolTradeLock->trigger();
    KVOrderPasswordWindowController* sheet = main()->orderPasswordController();
    ASSERT_TRUE(sheet && sheet->isVisible());
    EXPECT_EQ(sheet->captionLabel->text(), QStringLiteral("请输入交易密码："));
    enterTradingPassword(QString()); // nothing is sent and the sheet stays
    EXPECT_TRUE(sheet->isVisible());

    // A wrong password: the sheet comes back, empty; the toolbar stays.
    enterTradingPassword(QStringLiteral("000000"));
    // The sheet hides as soon as a password is sent and returns, cleared, only after the server
    // refuses it. That is why it is checked as hidden first and then waited for.
    EXPECT_FALSE(sheet->isVisible());
    ASSERT_TRUE(waitUntil([sheet] { return sheet->isVisible(); }));
    EXPECT_TRUE(sheet->passwordField->text().isEmpty());
    EXPECT_TRUE(main()->tradeLocked());

    enterTradingPassword(QStringLiteral("123456"));
    ASSERT_TRUE(waitUntil([this] { return !main()->tradeLocked(); }));
    EXPECT_EQ(main()->toolTradeLock->text(), QStringLiteral("锁定交易"));

    // Pressed again: the password is dropped and trading locks on the answer.
    main()->toolTradeLock->trigger();
    ASSERT_TRUE(waitUntil([this] { return main()->tradeLocked(); }));
    EXPECT_EQ(main()->toolTradeLock->text(), QStringLiteral("解锁交易"));
}

TEST_F(TradingLockGui, ARefusedOrderShowsItsReasonInATradeFailureSheet) {
    ASSERT_TRUE(logInThroughTheWindow());
    main()->toolTradeLock->trigger();
    enterTradingPassword(QStringLiteral("123456"));
    ASSERT_TRUE(waitUntil([this] { return !main()->tradeLocked(); }));

    auto order = std::make_shared<KLOrder>();
    order->setCode(QStringLiteral("00700"));
    order->setQuantity(150); // not a whole number of lots
    // The price is 300.000 in thousandths, and the quantity of 150 is what gets the order refused.
    order->setPrice(300000);
    service->orderMake(order);
    KVAlertWindowController* a = alert();
    ASSERT_TRUE(a);
    EXPECT_EQ(a->titleLabel->text(), QStringLiteral("交易操作失败"));
    EXPECT_FALSE(a->messageLabel->text().isEmpty());
    // The failure sheet offers only its OK button; the cancel button is hidden inside it.
    EXPECT_FALSE(a->cancelButton->isVisibleTo(a));
}

TEST_F(TradingLockGui, ForcedLogoutShowsTheServersReasonThenTheLoginWindow) {
    ASSERT_TRUE(logInThroughTheWindow());
    // The same account logs in from another device.
    SimTestClient other(sim->port());
    ASSERT_EQ(other.login(kDemoLogin, kDemoPassword).result, 0);
    KVAlertWindowController* a = alert();
    ASSERT_TRUE(a);
    EXPECT_EQ(a->titleLabel->text(), QStringLiteral("您的帐户被迫下线！"));
    EXPECT_TRUE(a->messageLabel->text().contains(QStringLiteral("别处登录")));
    // The main window stays until the alert is dismissed. Only after OK does the login window
    // replace it.
    EXPECT_TRUE(delegate->mainWindowController()); // until the user has read it
    QTest::mouseClick(a->okButton, Qt::LeftButton);
    EXPECT_TRUE(
        waitUntil([this] { return delegate->loginWindowController() && !delegate->mainWindowController(); }));
}

// Each tip has a text, red as a warning mark, and ok for whether the password may be used. The
// empty password gets the neutral rule text and still counts as ok. Passwords that are too short
// or made of one repeated character are refused in red, and the rest are accepted with a rating.
TEST(PasswordTips, StrengthAndConfirmationFollowTheRules) {
    const struct {
        const char* password;
        const char* tip;
        bool red, ok;
    } cases[] = {
        {"", "6-30位字符，可包含字母、数字、符号", false, true},
        {"ab1!x", "您输入的交易密码过短，至少6位", true, false},
        {"777777", "交易密码不能全为相同字符", true, false},
        {"abcdefg", "弱：试试数字、字母、符号混搭", false, true},
        {"abc123", "中强：试试数字、字母、符号混搭", false, true},
        {"ab12#$", "强：请牢记此交易密码", false, true},
    };
    for (const auto& c : cases) {
        const KVPasswordTip tip = kvPasswordTip(QString::fromUtf8(c.password));
        EXPECT_EQ(tip.text, QString::fromUtf8(c.tip)) << c.password;
        EXPECT_EQ(tip.red, c.red) << c.password;
        EXPECT_EQ(tip.ok, c.ok) << c.password;
    }
    // Confirmation fails for an empty password and shows a text on a mismatch. A match is ok and
    // carries no text.
    EXPECT_FALSE(kvConfirmTip(QString(), QString()).ok); // an empty password is never confirmed
    EXPECT_EQ(kvConfirmTip(QStringLiteral("abc123"), QStringLiteral("abc12")).text,
              QStringLiteral("密码输入不一致"));
    EXPECT_TRUE(kvConfirmTip(QStringLiteral("abc123"), QStringLiteral("abc123")).ok);
    EXPECT_TRUE(kvConfirmTip(QStringLiteral("abc123"), QStringLiteral("abc123")).text.isEmpty());
}
