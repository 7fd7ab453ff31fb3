#pragma once
// Desktop notifications: the freedesktop notification service on the session bus. Without a bus, or
// when the service does not answer, the notification only reaches the log. Tests put a recorder in
// place of the desktop.

#include <QString>

#include <functional>

namespace KVDesktopNotifier {

using Recorder = std::function<void(const QString& summary, const QString& body)>;

// Shows the notification (or hands it to the recorder set below). Returns at once.
void notify(const QString& summary, const QString& body);
// Replaces the desktop; an empty function restores it.
void setRecorder(Recorder recorder);

} // namespace KVDesktopNotifier
