#pragma once
// The program driving its own windows, for measurements and reviews (command-line options):
//   --startup-probe    prints "login-window-shown" once the login window's first frame is out, logs
//                      in as the demo account (or KAVO_PROBE_LOGIN / KAVO_PROBE_PASSWORD) with the
//                      login button, prints "main-window-shown <ms>", the time from the press to the
//                      first frame of the main window with its restored panels, and quits the way
//                      the quit item does, without its question, so the settings and layout are saved.
//   --open-panels N    with the probe: opens the first N panels of the toolbar before quitting, so the
//                      next start has a layout to restore.
//   --screenshots DIR  a tour of the login window and its result sheets, the main window, every panel
//                      of the toolbar, the main window's sheets and the lock window, each written to
//                      DIR as PNG.
// Every step waits for the state it needs by polling; a step not done within 20 s ends the program
// with status 1 and the reason on stderr. Only the windows' public members are used.

#include <QElapsedTimer>
#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QTimer>

#include <deque>
#include <functional>
#include <memory>
#include <vector>

class KVAppDelegate;
class KVMainWindowController;
class QAction;
class QCommandLineParser;
class QWidget;

class KVAutomation : public QObject {
    Q_OBJECT

public:
    static void addOptions(QCommandLineParser& parser);
    // False, with the reason on stderr, for options that do not go together or a bad value.
    static bool checkOptions(const QCommandLineParser& parser);
    // The run the options ask for; null when they ask for none. Make it before the delegate shows
    // its first window, start it after.
    static std::unique_ptr<KVAutomation> fromOptions(const QCommandLineParser& parser,
                                                     KVAppDelegate& delegate);

    ~KVAutomation() override;

    void start();

    // The window with the sheets open over it, as the user sees it: read back from the screen where
    // the platform allows, else each window drawn by itself and laid together.
    static QImage captureWindow(QWidget* window);
    // The visible windows whose parent is in the window: its sheets and dialogs.
    static QList<QWidget*> sheetsOver(QWidget* window);
    // The toolbar's actions that open a panel (property "kvPanelClass"), menus of its buttons
    // included, in the toolbar's order.
    static QList<QAction*> panelActions(KVMainWindowController* main);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Step {
        QString name;
        std::function<bool()> ready;
        std::function<void()> then;
        // A reason to give up at once; empty while the step may still come.
        std::function<QString()> failure;
    };

    explicit KVAutomation(KVAppDelegate& delegate);

    void planProbe(int panels);
    void planTour();
    void planLogin();
    void planPanels(int limit, bool capture);
    // Opens a sheet over the window, captures the two and closes the sheet again.
    void planSheetCapture(const QString& name, std::function<QWidget*()> window, std::function<void()> open);
    void planCapture(const QString& name, std::function<QWidget*()> window);
    void planQuit();
    // Writes the window as <name>.png into the tour's folder.
    void save(const QString& name, QWidget* window);

    void add(Step step);
    // Steps that come right after the one running.
    void insertNext(std::vector<Step> steps);
    void poll();
    void fail(const QString& why);

    // Shown, exposed and painted at least once since it was last shown.
    bool framed(const QWidget* window) const;
    void noteFrames();

    KVAppDelegate& delegate_;
    QString directory_; // the tour's; empty for the probe
    QTimer pollTimer_;
    QElapsedTimer clock_;
    QElapsedTimer stepClock_;
    std::deque<Step> steps_;
    bool polling_ = false;
    bool finished_ = false;
    qint64 pressedAt_ = 0;
    // First frame of each top-level window since it was shown, in clock_ nanoseconds.
    QHash<const QObject*, qint64> frames_;
    QSet<const QObject*> pendingFrames_;
    QSet<const QObject*> watched_;
    QList<QPointer<QWidget>> made_; // sheets the tour made itself, deleted once closed
};
