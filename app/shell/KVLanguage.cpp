#include "shell/KVLanguage.h"

#include "service/KLDataCenter.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QPointer>
#include <QTranslator>

namespace {

QList<QPointer<QTranslator>>& installed() {
    static QList<QPointer<QTranslator>> translators;
    return translators;
}

// Parented to the application, so the translators go with it.
bool install(const QString& file, const QString& directory = QString()) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return false;
    auto* translator = new QTranslator(app);
    if (!translator->load(file, directory)) {
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    installed().append(translator);
    return true;
}

} // namespace

bool kvInstallLanguage() {
    return kvInstallLanguage(KLDataCenter::defaultCenter()->appLanguageKey());
}

bool kvInstallLanguage(const QString& languageKey) {
    kvRemoveLanguage();
    // The program's translation (for the source language only the texts of keys) and Qt's
    // for the same locale.
    const struct {
        const char* key;
        const char* program;
        const char* qt;
    } languages[] = {
        {"zh", ":/i18n/KavoTrader_zh_CN.qm", "qtbase_zh_CN"},
        {"hk", ":/i18n/KavoTrader_zh_TW.qm", "qtbase_zh_TW"},
        {"en", ":/i18n/KavoTrader_en.qm", "qtbase_en"},
    };
    for (const auto& l : languages) {
        if (languageKey != QLatin1String(l.key)) continue;
        // Qt's is optional: without it the standard buttons stay in English.
        install(QLatin1String(l.qt), QLibraryInfo::path(QLibraryInfo::TranslationsPath));
        return install(QLatin1String(l.program));
    }
    return false;
}

void kvRemoveLanguage() {
    for (const QPointer<QTranslator>& translator : std::as_const(installed()))
        delete translator.data(); // also takes it off the application
    installed().clear();
}
