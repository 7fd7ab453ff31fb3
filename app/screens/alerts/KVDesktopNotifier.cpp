/*
 * Shows a desktop notification by calling Notify on the freedesktop notification service over the
 * session bus, or hands it to a recorder when one is set. The call is asynchronous. Its watcher,
 * parented to the application, logs a warning with the summary and body when the reply is an
 * error, then deletes itself. Without a session bus the notification is only logged.
 */
#include "screens/alerts/KVDesktopNotifier.h"

#include "support/KLLog.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QStringList>
#include <QVariantMap>

namespace {

constexpr int kCallTimeoutMs = 5000;

// A function-local static shared by notify and setRecorder. An empty function means the desktop is
// used.
KVDesktopNotifier::Recorder& recorder() {
    static KVDesktopNotifier::Recorder r;
    return r;
}

void logUnshown(const QString& why, const QString& summary, const QString& body) {
    KLLogWarn("desktop notification not shown (%s): %s %s", why.toUtf8().constData(),
              summary.toUtf8().constData(), body.toUtf8().constData());
}

} // namespace

void KVDesktopNotifier::notify(const QString& summary, const QString& body) {
    if (recorder()) {
        recorder()(summary, body);
        return;
    }
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        logUnshown(QStringLiteral("no session bus"), summary, body);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    // app_name, replaces_id, app_icon, summary, body, actions, hints, expire_timeout (-1: the server's).
    call << QCoreApplication::applicationName() << uint(0) << QString() << summary << body << QStringList()
         << QVariantMap() << int(-1);
    // Asynchronous: a desktop without the service must not stall the price updates.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, kCallTimeoutMs), qApp);
    // The watcher is the connection's context and deletes itself on finish. Each watcher lives
    // until its reply arrives or kCallTimeoutMs runs out.
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [summary, body](QDBusPendingCallWatcher* done) {
                         const QDBusPendingReply<uint> reply = *done;
                         if (reply.isError()) logUnshown(reply.error().message(), summary, body);
                         done->deleteLater();
                     });
}

void KVDesktopNotifier::setRecorder(Recorder r) {
    recorder() = std::move(r);
}
