#pragma once
// Texts of the library looked up in the application's translations by their Chinese source text;
// a missing entry yields the key itself.

#include <QCoreApplication>
#include <QString>

inline QString KLLocalizedString(const char* key) {
    return QCoreApplication::translate("Localizable", key);
}
inline QString KLLocalizedString(const QString& key) {
    return KLLocalizedString(key.toUtf8().constData());
}
