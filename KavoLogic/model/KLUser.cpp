/*
 * Keeps the account's fields behind one mutex and derives money totals from the held positions.
 * Recently traded stocks are loaded from per-user settings on first use and saved back on each
 * insert. applyPrice only changes positions, so the totals follow once recaculateValue runs. An
 * action that needs the trading password waits in pendingOperation_ until a successful
 * password-response notification runs it or a cancel drops it.
 */
#include "model/KLUser.h"

#include "service/KLDataCenter.h"
#include "service/KLNotificationCenter.h"
#include "service/KLNotifications.h"
#include "support/KLLocalized.h"
#include "support/KLUserDefaults.h"

#include <QStringList>

#include <algorithm>

namespace {
constexpr uint16_t kHistoryStocksKey = 34484;
constexpr qsizetype kHistoryStocksLimit = 5;

QString stateText(int32_t state) {
    if (state == 0 || state == 1) return KLLocalizedString("未开通");
    if (state == 4) return KLLocalizedString("禁止交易");
    return KLLocalizedString("正常");
}
} // namespace

// The lambda captures this, so the destructor unregisters it before the object goes away.
KLUser::KLUser() {
    KLNotificationCenter::defaultCenter().addObserver(
        this, kKLNotifyOrderPasswordResponse, [this](const KLNotification& n) { onPasswordResponse(n); });
}

KLUser::~KLUser() {
    KLNotificationCenter::defaultCenter().removeObserver(this);
}

void KLUser::setUserState(int32_t v) {
    std::lock_guard lock(mutex_);
    userState_ = v;
    accountStateString_ = stateText(v);
}

QString KLUser::accountTypeString() const {
    return accountType() == 0 ? KLLocalizedString("现金账户") : KLLocalizedString("保证金账户");
}

// Example: a status-1 order for 1000 with 400 filled counts, the same order fully filled does not,
// and status 2 never does; orders() is a locked copy, so the loop runs unlocked.
int64_t KLUser::pendingCount() const {
    int64_t count = 0;
    for (const KLOrderRef& order : orders()) {
        if (order->status() <= 0 || (order->status() == 1 && order->successQuantity() < order->quantity()))
            ++count;
    }
    return count;
}

void KLUser::recaculateValue() {
    // Fields are read directly while the lock is held, because the get and set helpers lock the
    // same non-recursive mutex and would deadlock here.
    std::lock_guard lock(mutex_);
    // Thousandths summed as integers: exact, and far from overflow for any real holding.
    int64_t valueThousandths = 0;
    double marginValue = 0;
    for (const KLPositionRef& p : positions_) {
        const int64_t v = p->quantity() * int64_t(p->price());
        valueThousandths += v;
        marginValue += static_cast<double>(v) / 1000.0 * p->marginRatio();
    }
    positionValue_ = static_cast<double>(valueThousandths) / 1000.0;
    balance_ = cash_ + positionValue_;
    if (accountType_ == 0) {
        // Cash account example: cash 1000, frozen 200 and loanOrMta 500 give purchasing power
        // 1300, floored at 0; recoverCash is any negative cash as a positive amount.
        puchasingPower_ = std::max(0.0, cash_ - freezeCash_ + loanOrMta_);
        recoverCash_ = cash_ < 0 ? -cash_ : 0;
        positionMarginValue_ = 0;
        return;
    }
    positionMarginValue_ = marginValue;
    const double m = marginValue;
    // Margin example with cashFactor 2 and loanOrMta 5000: cash 1000 and margin 3000 give credit
    // min(8000, 5000) = 5000 and power 5000; cash -4000 gives power 0 and recoverCash 1000.
    const double credit = std::min(cashFactor_ * cash_ + cashFactor_ * m, loanOrMta_);
    if (cash_ > 0)
        puchasingPower_ = std::max(cash_, credit);
    else if (cash_ + m > 0)
        puchasingPower_ = credit;
    else
        puchasingPower_ = 0;
    recoverCash_ = cash_ + m > 0 ? 0 : -(cash_ + m);
}

void KLUser::applyPrice(const QString& code, int32_t price) {
    // The copied list points at the same position objects, so the account's positions change,
    // while the derived values stay until recaculateValue.
    for (const KLPositionRef& p : positions()) {
        if (p->code() == code) p->setPrice(price);
    }
}

QList<KLStockRef> KLUser::historyStocks() {
    {
        std::lock_guard lock(mutex_);
        if (historyLoaded_) return historyStocks_;
    }
    // Read outside the lock: the settings store asks the data center's user for its identifier.
    const QStringList codes =
        KLUserDefaults::standardUserDefaults().objectForUserKey(kHistoryStocksKey).toStringList();
    const QHash<QString, KLStockRef> stocks = KLDataCenter::defaultCenter()->stocks();
    QList<KLStockRef> loaded;
    for (const QString& code : codes) {
        if (const KLStockRef stock = stocks.value(code)) loaded.append(stock);
    }
    std::lock_guard lock(mutex_);
    // Two first reads may both load; only the first to get here stores its result, and both return
    // that list.
    if (!historyLoaded_) {
        historyStocks_ = loaded;
        historyLoaded_ = true;
    }
    return historyStocks_;
}

void KLUser::setHistoryStocks(const QList<KLStockRef>& v) {
    std::lock_guard lock(mutex_);
    historyStocks_ = v;
    historyLoaded_ = true;
}

void KLUser::insertHistoryStocks(const QList<KLStockRef>& items) {
    if (items.isEmpty()) return;
    QList<KLStockRef> history = historyStocks();
    for (const KLStockRef& item : items) {
        if (!item) continue;
        const bool present = std::any_of(history.cbegin(), history.cend(),
                                         [&](const KLStockRef& s) { return s->code() == item->code(); });
        if (present) continue;
        history.append(item);
        // The limit is checked only after an append: a history already at 5 still takes one new
        // item and reaches 6.
        if (history.size() >= kHistoryStocksLimit) break;
    }
    std::stable_sort(history.begin(), history.end(),
                     [](const KLStockRef& a, const KLStockRef& b) { return a->compare(*b) < 0; });
    setHistoryStocks(history);
    QStringList codes;
    for (const KLStockRef& s : history)
        codes.append(s->code());
    KLUserDefaults& defaults = KLUserDefaults::standardUserDefaults();
    defaults.setObject(codes, kHistoryStocksKey);
    defaults.synchronize();
}

void KLUser::executeOrderPasswordRequiredBlock(std::function<void()> block) {
    // Any non-null password, even an empty one, counts as known; running the block also clears one
    // kept from an earlier call.
    if (!orderPassword().isNull()) {
        set(pendingOperation_, std::function<void()>());
        if (block) block();
        return;
    }
    // Kept before the request goes out, so an answer given during the post finds it.
    set(pendingOperation_, std::move(block));
    KLNotificationCenter::defaultCenter().post(kKLNotifyOrderPasswordRequest);
}

void KLUser::onPasswordResponse(const KLNotification& notification) {
    if (notification.userInfo.value(kKLResponseResultCode).toInt() != 0) return;
    std::function<void()> operation;
    {
        std::lock_guard lock(mutex_);
        // Taken under the lock so that two replies run the block at most once, and run after
        // unlocking so that it can call back into this object.
        operation = std::exchange(pendingOperation_, std::function<void()>());
    }
    if (operation) operation();
}

void KLUser::cancelOrderPasswordRequiredBlock() {
    set(pendingOperation_, std::function<void()>());
}
