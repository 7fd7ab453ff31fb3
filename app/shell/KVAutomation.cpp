/*
 * Drives the application from command-line options: either a startup probe (log in, time the main
 * window's first frame, optionally open panels, then quit) or a screenshot tour of windows and
 * sheets. A run is a queue of steps, each with a name, a ready test, an action and an optional
 * failure test. The plan methods append steps up front, and a step's action may insert more steps
 * at the front. poll runs the front step's action once its test passes and continues until a step
 * is not ready; it is driven by a 10 ms timer and by noteFrames. An application-wide event filter
 * records when each top-level window finishes its first paint after being shown, which framed
 * uses. Any failure prints to stderr and exits with code 1.
 */
#include "shell/KVAutomation.h"

#include "core/SimConfig.h"
#include "screens/chart/KVChartWindowController.h"
#include "shell/KVAppDelegate.h"
#include "shell/KVChildViewController.h"
#include "shell/KVLockWindowController.h"
#include "shell/KVLoginErrorWindowController.h"
#include "shell/KVLoginWindowController.h"
#include "shell/KVMainWindowController.h"
#include "shell/KVPasswordEditWindowController.h"
#include "support/KLUserDefaults.h"
#include "widgets/KVAlertWindowController.h"

#include <QAction>
#include <QApplication>
#include <QCommandLineParser>
#include <QDialog>
#include <QDir>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QToolBar>
#include <QToolButton>
#include <QWidgetAction>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <utility>

namespace {

const QString kProbeOption = QStringLiteral("startup-probe");
const QString kPanelsOption = QStringLiteral("open-panels");
const QString kScreenshotsOption = QStringLiteral("screenshots");

constexpr int kPollMs = 10;
// The limit counts from when the previous step finished (or from start), because stepClock_
// restarts after each step.
constexpr qint64 kStepLimitMs = 20000;
// Lets the last repaint reach the screen before it is read back.
constexpr qint64 kSettleMs = 150;
// The delegate asks before quitting while this user setting is on.
constexpr uint16_t kSettingConfirmQuit = 2101;

// Flushed after each line, so a process reading a piped stdout sees each line at once.
void printLine(const QString& line) {
    std::fputs(qPrintable(line), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// An empty variable counts as unset.
QString fromEnvironment(const char* name, const QString& fallback) {
    const QString value = qEnvironmentVariable(name);
    return value.isEmpty() ? fallback : value;
}

// Runs the call with the confirm-quit setting as given, then puts the user's value back.
void withConfirmQuit(bool on, const std::function<void()>& call) {
    KLUserDefaults& defaults = KLUserDefaults::standardUserDefaults();
    // An invalid variant means the user had no value, so the key is removed afterwards rather than
    // written.
    const QVariant kept = defaults.objectForUserKey(kSettingConfirmQuit);
    defaults.setBool(on, kSettingConfirmQuit);
    call();
    if (kept.isValid())
        defaults.setObject(kept, kSettingConfirmQuit);
    else
        defaults.removeObjectForUserKey(kSettingConfirmQuit);
}

// Dialogs are rejected so they go through their cancel path; other sheets are only hidden.
void closeSheets(QWidget* window) {
    for (QWidget* sheet : KVAutomation::sheetsOver(window)) {
        if (auto* dialog = qobject_cast<QDialog*>(sheet))
            dialog->reject();
        else
            sheet->hide();
    }
}

} // namespace

void KVAutomation::addOptions(QCommandLineParser& parser) {
    parser.addOption(
        {kProbeOption, QStringLiteral("Prints \"login-window-shown\" when the login window is on "
                                      "the screen, logs in as the demo account (or "
                                      "KAVO_PROBE_LOGIN / KAVO_PROBE_PASSWORD), prints "
                                      "\"main-window-shown <ms>\" and quits.")});
    parser.addOption({kPanelsOption,
                      QStringLiteral("With --startup-probe: opens the first <count> panels of the toolbar "
                                     "before quitting."),
                      QStringLiteral("count")});
    parser.addOption({kScreenshotsOption,
                      QStringLiteral("Writes a PNG of every window and sheet into <directory>, then quits."),
                      QStringLiteral("directory")});
}

bool KVAutomation::checkOptions(const QCommandLineParser& parser) {
    // Prints the reason and makes checkOptions return false.
    const auto refuse = [](const char* why) {
        std::fprintf(stderr, "KavoTrader: %s\n", why);
        return false;
    };
    if (parser.isSet(kProbeOption) && parser.isSet(kScreenshotsOption))
        return refuse("--startup-probe and --screenshots are separate runs");
    if (parser.isSet(kPanelsOption)) {
        if (!parser.isSet(kProbeOption)) return refuse("--open-panels goes with --startup-probe");
        bool ok = false;
        const int count = parser.value(kPanelsOption).toInt(&ok);
        // A count of 0 is accepted; text or a negative number is refused.
        if (!ok || count < 0) return refuse("--open-panels takes a count of panels");
    }
    // Refused here because an empty directory_ is what start() reads as "no screenshot run".
    if (parser.isSet(kScreenshotsOption) && parser.value(kScreenshotsOption).isEmpty())
        return refuse("--screenshots takes a directory");
    return true;
}

std::unique_ptr<KVAutomation> KVAutomation::fromOptions(const QCommandLineParser& parser,
                                                        KVAppDelegate& delegate) {
    if (parser.isSet(kProbeOption)) {
        std::unique_ptr<KVAutomation> probe(new KVAutomation(delegate));
        // 0 when the option is absent, which plans no panels.
        probe->planProbe(parser.isSet(kPanelsOption) ? parser.value(kPanelsOption).toInt() : 0);
        return probe;
    }
    if (parser.isSet(kScreenshotsOption)) {
        std::unique_ptr<KVAutomation> tour(new KVAutomation(delegate));
        // Made absolute, so the printed screenshot paths do not depend on the working directory.
        tour->directory_ = QDir(parser.value(kScreenshotsOption)).absolutePath();
        tour->planTour();
        return tour;
    }
    // Neither option: no automation runs.
    return nullptr;
}

KVAutomation::KVAutomation(KVAppDelegate& delegate) : delegate_(delegate) {
    // clock_ runs from construction, so frame times and pressedAt_ share one base in nanoseconds.
    clock_.start();
    pollTimer_.setInterval(kPollMs);
    connect(&pollTimer_, &QTimer::timeout, this, &KVAutomation::poll);
    // Watches every paint from the start: the first frame of a window can come before any poll.
    qApp->installEventFilter(this);
}

KVAutomation::~KVAutomation() {
    qApp->removeEventFilter(this);
}

void KVAutomation::start() {
    // Only a tour has a directory; mkpath also succeeds when the folder already exists.
    if (!directory_.isEmpty() && !QDir().mkpath(directory_)) {
        fail(QStringLiteral("cannot make the folder %1").arg(directory_));
        return;
    }
    stepClock_.start();
    pollTimer_.start();
    // A zero timer polls as soon as the event loop runs, without waiting the first 10 ms.
    QTimer::singleShot(0, this, &KVAutomation::poll);
}

// Plans

void KVAutomation::planProbe(int panels) {
    add({QStringLiteral("the login window's first frame"),
         [this] { return framed(delegate_.loginWindowController()); },
         [] { printLine(QStringLiteral("login-window-shown")); },
         {}});
    planLogin();
    // Ready at once, because planLogin's last step already waited for the main window's frame.
    add({QStringLiteral("main-window-shown"),
         [] { return true; },
         [this] {
             const qint64 frame = frames_.value(delegate_.mainWindowController());
             printLine(
                 QStringLiteral("main-window-shown %1").arg(double(frame - pressedAt_) / 1e6, 0, 'f', 1));
         },
         {}});
    if (panels > 0) planPanels(panels, false);
    planQuit();
}

void KVAutomation::planTour() {
    // Controllers are looked up on each call because the delegate replaces them between steps.
    const auto login = [this]() -> QWidget* { return delegate_.loginWindowController(); };
    const auto main = [this]() -> QWidget* { return delegate_.mainWindowController(); };

    add({QStringLiteral("the login window's first frame"),
         [this] { return framed(delegate_.loginWindowController()); },
         {},
         {}});
    planCapture(QStringLiteral("login"), login);
    // One capture per login result code from 1 to 7; made_ records each sheet so the close step
    // deletes it.
    for (int code = 1; code <= 7; ++code) {
        planSheetCapture(QStringLiteral("login-result-%1").arg(code), login, [this, code] {
            auto* sheet = new KVLoginErrorWindowController(delegate_.loginWindowController());
            made_.append(sheet);
            sheet->setLoginResult(code);
            sheet->open();
        });
    }

    planLogin();
    planCapture(QStringLiteral("main"), main);
    planPanels(-1, true);

    planSheetCapture(QStringLiteral("trading-password"), main,
                     [this] { delegate_.mainWindowController()->toolTradeLock->trigger(); });
    planSheetCapture(QStringLiteral("set-password"), main, [this] {
        KVMainWindowController* window = delegate_.mainWindowController();
        // The window's own sheet is reused if it has one; otherwise one is made and marked for
        // deletion.
        KVPasswordEditWindowController* sheet = window->passwordEditController();
        if (!sheet) {
            sheet = new KVPasswordEditWindowController(window);
            made_.append(sheet);
        }
        sheet->showSheet();
    });
    planSheetCapture(QStringLiteral("trade-failure"), main, [this] {
        KVAlertWindowController::sharedInstance()->showTitle(
            QCoreApplication::translate("KVMainWindowController", "交易操作失败"),
            QStringLiteral("委托数量必须为每手股数的整数倍") /* as the server words it */,
            delegate_.mainWindowController(), true);
    });
    // The quit item's own question; closing it answers "取消".
    planSheetCapture(QStringLiteral("quit"), main,
                     [this] { withConfirmQuit(true, [this] { delegate_.onAppQuit(); }); });

    // onAppLock replaces the main window with the lock window.
    add({QStringLiteral("lock the program"), [] { return true; }, [this] { delegate_.onAppLock(); }, {}});
    add({QStringLiteral("the lock window's first frame"),
         [this] { return !delegate_.mainWindowController() && framed(delegate_.lockWindowController()); },
         {},
         {}});
    planCapture(QStringLiteral("lock"), [this]() -> QWidget* { return delegate_.lockWindowController(); });
    planQuit();
}

void KVAutomation::planLogin() {
    add({QStringLiteral("the login window ready for the account"),
         [this] {
             const KVLoginWindowController* login = delegate_.loginWindowController();
             // The fields are filled only once the window is idle and its button enabled.
             return login && login->mode() == KVLoginWindowController::kIdle &&
                    login->loginButton->isEnabled();
         },
         [this] {
             KVLoginWindowController* login = delegate_.loginWindowController();
             const SimDemoAccount demo;
             login->loginField->setText(fromEnvironment("KAVO_PROBE_LOGIN", demo.accountNumber));
             login->passwordField->setText(fromEnvironment("KAVO_PROBE_PASSWORD", demo.password));
             // Timing starts right before the click.
             pressedAt_ = clock_.nsecsElapsed();
             login->loginButton->click();
         },
         {}});
    add({QStringLiteral("the main window's first frame after the login"),
         [this] { return framed(delegate_.mainWindowController()); },
         {},
         [this] {
             const KVLoginWindowController* login = delegate_.loginWindowController();
             const KVLoginErrorWindowController* sheet = login ? login->errorController() : nullptr;
             // A visible error sheet ends the run with its text instead of waiting out the 20 s
             // limit.
             if (!sheet || !sheet->isVisible()) return QString();
             return QStringLiteral("the login was answered with \"%1\" (%2)")
                 .arg(sheet->messageLabel->text(), sheet->titleLabel->text());
         }});
}

void KVAutomation::planPanels(int limit, bool capture) {
    // A single step whose action lists the toolbar actions only when it runs, after the main
    // window exists, and inserts the generated steps at the front.
    add({QStringLiteral("the toolbar's panels"),
         [] { return true; },
         [this, limit, capture] {
             std::vector<Step> steps;
             QSet<QString> classes;
             QSet<QString> names;
             for (QAction* action : panelActions(delegate_.mainWindowController())) {
                 const QString panelClass = action->property("kvPanelClass").toString();
                 // Without capture, each class is opened once; a tour opens every action.
                 if (!capture && classes.contains(panelClass)) continue;
                 // The limit counts distinct classes and stops at the first action of a class
                 // beyond it. Example: with limit 2 and actions A, A, B, C, a probe skips the
                 // second A, opens A and B, and stops at C.
                 if (limit >= 0 && classes.size() >= limit && !classes.contains(panelClass)) break;
                 classes.insert(panelClass);
                 // A class opened by several actions gets the action's name after the first.
                 QString name = QStringLiteral("panel-") + panelClass;
                 if (names.contains(name))
                     name +=
                         QLatin1Char('-') + (action->objectName().isEmpty() ? QString::number(names.size())
                                                                            : action->objectName());
                 names.insert(name);

                 // The action may be deleted before the step runs; a null pointer skips the
                 // trigger.
                 QPointer<QAction> pointer(action);
                 steps.push_back({QStringLiteral("open ") + name,
                                  [] { return true; },
                                  [this, pointer] {
                                      if (pointer) pointer->trigger();
                                      // The chart is shown with a stock, as a user would open it.
                                      KVMainWindowController* main = delegate_.mainWindowController();
                                      // The stock is shown only when the newest child controller
                                      // is a chart window.
                                      if (main && !main->childControllers().empty())
                                          if (auto* chart = qobject_cast<KVChartWindowController*>(
                                                  main->childControllers().back()))
                                              chart->showCode(QStringLiteral("00700"));
                                  },
                                  {}});
                 // The panel in front, or a sheet the action answered with instead.
                 steps.push_back({name + QStringLiteral(" in front"),
                                  [this, panelClass] {
                                      KVMainWindowController* main = delegate_.mainWindowController();
                                      if (!main) return false;
                                      const QList<QWidget*> sheets = sheetsOver(main);
                                      // Any sheets must all be painted; without sheets, the newest
                                      // panel must be of this class and visible.
                                      if (!sheets.isEmpty())
                                          return std::all_of(sheets.begin(), sheets.end(),
                                                             [this](QWidget* s) { return framed(s); });
                                      const auto& panels = main->childControllers();
                                      return !panels.empty() && panels.back()->className() == panelClass &&
                                             panels.back()->view()->isVisible();
                                  },
                                  {},
                                  [this] {
                                      // Ends the run at once if the main window is gone.
                                      return delegate_.mainWindowController()
                                                 ? QString()
                                                 : QStringLiteral("the main window went away");
                                  }});
                 if (capture) {
                     steps.push_back({QStringLiteral("settle before ") + name,
                                      [this] { return stepClock_.elapsed() >= kSettleMs; },
                                      [this, name] { save(name, delegate_.mainWindowController()); },
                                      {}});
                 }
                 steps.push_back({QStringLiteral("close the sheets after ") + name,
                                  [] { return true; },
                                  [this] { closeSheets(delegate_.mainWindowController()); },
                                  {}});
                 // The next panel opens only after every sheet is really gone.
                 steps.push_back({QStringLiteral("no sheet after ") + name,
                                  [this] { return sheetsOver(delegate_.mainWindowController()).isEmpty(); },
                                  {},
                                  {}});
             }
             // This step was already popped, so the new steps run next, before any steps planned
             // after planPanels.
             insertNext(std::move(steps));
         },
         {}});
}

void KVAutomation::planSheetCapture(const QString& name, std::function<QWidget*()> window,
                                    std::function<void()> open) {
    // Ready as soon as the window exists.
    add({QStringLiteral("open ") + name, [window] { return window() != nullptr; }, std::move(open), {}});
    add({name + QStringLiteral(" shown"),
         [this, window] {
             QWidget* w = window();
             const QList<QWidget*> sheets = w ? sheetsOver(w) : QList<QWidget*>();
             // Waits for at least one sheet, with every sheet painted.
             return !sheets.isEmpty() &&
                    std::all_of(sheets.begin(), sheets.end(), [this](QWidget* s) { return framed(s); });
         },
         {},
         {}});
    planCapture(name, window);
    add({QStringLiteral("close ") + name,
         [] { return true; },
         [this, window] {
             if (QWidget* w = window()) closeSheets(w);
             // Deleted later; a QPointer that has gone null skips a sheet that is already
             // destroyed.
             for (const QPointer<QWidget>& sheet : std::as_const(made_))
                 if (sheet) sheet->deleteLater();
             made_.clear();
         },
         {}});
    add({name + QStringLiteral(" closed"),
         [window] {
             QWidget* w = window();
             return w && sheetsOver(w).isEmpty();
         },
         {},
         {}});
}

void KVAutomation::planCapture(const QString& name, std::function<QWidget*()> window) {
    // Waits for the window and 150 ms since the previous step, then saves.
    add({QStringLiteral("settle before ") + name,
         [this, window] { return window() && stepClock_.elapsed() >= kSettleMs; },
         [this, name, window] { save(name, window()); },
         {}});
}

void KVAutomation::planQuit() {
    // The delegate's own way out (settings and layout saved as the windows go), without the question.
    add({QStringLiteral("quit"),
         [] { return true; },
         [this] { withConfirmQuit(false, [this] { delegate_.onAppQuit(); }); },
         {}});
    // Nothing more comes: the event loop ends before this step's time is up, unless the quit stalled.
    add({QStringLiteral("the program's end after quitting"), [] { return false; }, {}, {}});
}

void KVAutomation::save(const QString& name, QWidget* window) {
    if (!window) {
        fail(QStringLiteral("%1: no window to capture").arg(name));
        return;
    }
    // The file is <name>.png in the chosen folder.
    const QString path = QDir(directory_).filePath(name + QStringLiteral(".png"));
    const QImage image = captureWindow(window);
    // A null image or a failed write ends the run.
    if (image.isNull() || !image.save(path, "PNG")) {
        fail(QStringLiteral("%1: cannot write %2").arg(name, path));
        return;
    }
    printLine(QStringLiteral("screenshot ") + path);
}

// Steps

void KVAutomation::add(Step step) {
    steps_.push_back(std::move(step));
}

void KVAutomation::insertNext(std::vector<Step> steps) {
    // Inserted in the given order, ahead of every step already queued.
    steps_.insert(steps_.begin(), std::make_move_iterator(steps.begin()),
                  std::make_move_iterator(steps.end()));
}

void KVAutomation::poll() {
    // polling_ stops reentry: when a step's action runs events that reach poll again, the nested
    // call returns at once.
    if (polling_ || finished_) return;
    polling_ = true;
    while (!steps_.empty() && !finished_) {
        Step& step = steps_.front();
        // Failure is checked before readiness, so a dead end is reported without waiting for the
        // limit.
        if (step.failure) {
            const QString why = step.failure();
            if (!why.isEmpty()) {
                fail(QStringLiteral("%1: %2").arg(step.name, why));
                break;
            }
        }
        if (!step.ready()) {
            if (stepClock_.elapsed() > kStepLimitMs)
                fail(QStringLiteral("%1: not done after %2 s").arg(step.name).arg(kStepLimitMs / 1000));
            break;
        }
        // Moved out and popped before the action runs, so the action can insert at the front, and
        // a fail() that clears steps_ does not destroy the running closure.
        Step done = std::move(step);
        steps_.pop_front();
        stepClock_.restart();
        if (done.then) done.then();
    }
    polling_ = false;
    // The timer stops only on an empty queue; a probe or tour ends on a never-ready step, so it
    // keeps polling until the program exits.
    if (steps_.empty()) pollTimer_.stop();
}

void KVAutomation::fail(const QString& why) {
    std::fprintf(stderr, "KavoTrader: %s\n", qPrintable(why));
    std::fflush(stderr);
    // finished_ makes later polls return at once; exit(1) makes the event loop return 1.
    finished_ = true;
    steps_.clear();
    pollTimer_.stop();
    QCoreApplication::exit(1);
}

// Frames

bool KVAutomation::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type == QEvent::Paint && watched->isWidgetType()) {
        // A paint of any widget counts for its top-level window.
        const QWidget* window = static_cast<QWidget*>(watched)->window();
        // Only the first frame since the window was shown is recorded; Hide clears the entry.
        if (!frames_.contains(window) && !pendingFrames_.contains(window)) {
            if (!watched_.contains(window)) {
                watched_.insert(window);
                // Connected once per window; the entries are dropped so a new widget at the same
                // address is not taken as already framed.
                connect(window, &QObject::destroyed, this, [this](QObject* gone) {
                    frames_.remove(gone);
                    pendingFrames_.remove(gone);
                    watched_.remove(gone);
                });
            }
            // The zero timer runs once the whole frame is painted and handed to the screen.
            if (pendingFrames_.isEmpty()) QTimer::singleShot(0, this, &KVAutomation::noteFrames);
            pendingFrames_.insert(window);
        }
    } else if (type == QEvent::Hide && watched->isWidgetType() &&
               static_cast<QWidget*>(watched)->isWindow()) {
        // A hidden window must paint again after it is next shown before it counts as framed.
        frames_.remove(watched);
        pendingFrames_.remove(watched);
    }
    // Events are never consumed.
    return QObject::eventFilter(watched, event);
}

void KVAutomation::noteFrames() {
    const qint64 now = clock_.nsecsElapsed();
    for (const QObject* window : std::as_const(pendingFrames_))
        frames_.insert(window, now);
    pendingFrames_.clear();
    // Polls right away, so a step waiting on this frame runs without waiting for the timer.
    poll();
}

bool KVAutomation::framed(const QWidget* window) const {
    // Visible, painted since it was shown, and with a native window that is exposed.
    if (!window || !window->isVisible() || !frames_.contains(window)) return false;
    const QWindow* handle = window->windowHandle();
    return handle && handle->isExposed();
}

// Capture

QList<QWidget*> KVAutomation::sheetsOver(QWidget* window) {
    QList<QWidget*> sheets;
    if (!window) return sheets;
    // A sheet is a visible top-level widget whose parent lies in this window.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != window && w->isVisible() && w->parentWidget() && w->parentWidget()->window() == window)
            sheets.append(w);
    return sheets;
}

QImage KVAutomation::captureWindow(QWidget* window) {
    const QList<QWidget*> sheets = sheetsOver(window);
    // Frame geometry includes decorations; the area is the union of the window and its sheets.
    QRect area = window->frameGeometry();
    for (const QWidget* sheet : sheets)
        area |= sheet->frameGeometry();

    // A real display: what is on the screen there, window-modal windows as they are placed.
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        if (QScreen* screen = window->screen()) {
            // Clipped to the window's screen; grabWindow(0) takes coordinates relative to that
            // screen's origin. A null shot falls through to drawing.
            const QRect shown = area & screen->geometry();
            const QPoint origin = screen->geometry().topLeft();
            const QPixmap shot = screen->grabWindow(0, shown.x() - origin.x(), shown.y() - origin.y(),
                                                    shown.width(), shown.height());
            if (!shot.isNull()) return shot.toImage();
        }
    }

    // No screen to read back (offscreen): each window draws itself at its place.
    const qreal ratio = window->devicePixelRatioF();
    // Pixel size is the area times the ratio: an 800×600 area at ratio 2 gives 1600×1200, drawn in
    // logical coordinates.
    QImage image((QSizeF(area.size()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    // Placed by client geometry; frame areas stay transparent.
    painter.drawPixmap(window->geometry().topLeft() - area.topLeft(), window->grab());
    for (QWidget* sheet : sheets)
        painter.drawPixmap(sheet->geometry().topLeft() - area.topLeft(), sheet->grab());
    painter.end();
    return image;
}

QList<QAction*> KVAutomation::panelActions(KVMainWindowController* main) {
    QList<QAction*> found;
    if (!main) return found;
    // Walks menus and tool buttons held by widget actions; found.contains keeps an action reached
    // by several paths from being listed twice.
    std::function<void(const QList<QAction*>&)> visit = [&](const QList<QAction*>& actions) {
        for (QAction* action : actions) {
            // A non-empty kvPanelClass property marks an action that opens a panel.
            if (!action->property("kvPanelClass").toString().isEmpty() && !found.contains(action))
                found.append(action);
            if (const QMenu* menu = action->menu()) visit(menu->actions());
            // Buttons that open a menu sit in the toolbar as widgets.
            if (const auto* holder = qobject_cast<QWidgetAction*>(action))
                if (const auto* button = qobject_cast<QToolButton*>(holder->defaultWidget())) {
                    if (button->defaultAction()) visit({button->defaultAction()});
                    if (const QMenu* menu = button->menu()) visit(menu->actions());
                }
        }
    };
    // Toolbar and action order sets the order in which panels are opened.
    for (const QToolBar* toolbar : main->findChildren<QToolBar*>())
        visit(toolbar->actions());
    return found;
}
