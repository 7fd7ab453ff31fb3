/*
 * Builds the ordered, duplicate-free language list the library picks texts from. Tags stored in
 * the AppleLanguages setting come first, as stored. The system's tags follow, folded to zh-Hans,
 * zh-Hant or en where they match.
 */
#include "support/KLPreferredLanguages.h"

#include "support/KLUserDefaults.h"

#include <QLocale>
#include <QVariant>

namespace {

const QString kSimplified = QStringLiteral("zh-Hans");
const QString kTraditional = QStringLiteral("zh-Hant");
const QString kEnglish = QStringLiteral("en");

// Compared by subtags, whatever their case or separator, as tags written by hand may differ.
QString normalised(const QString& tag) {
    // Underscores become hyphens and case is dropped only for comparing. For example, "zh_TW"
    // gives the parts ["zh", "tw"] and so "zh-Hant". "zh-cn-x" has three parts, so it comes back
    // unchanged, in its original spelling.
    const QStringList parts = QString(tag).replace(u'_', u'-').toLower().split(u'-');
    const QString& language = parts.first();
    if (language == u"en") return kEnglish;
    if (language != u"zh") return tag;
    if (parts.size() == 1) return kSimplified;
    const QString& next = parts.at(1);
    if (next == u"hans") return kSimplified;
    if (next == u"hant") return kTraditional;
    if (parts.size() == 2) {
        if (next == u"cn" || next == u"sg") return kSimplified;
        if (next == u"tw" || next == u"hk" || next == u"mo") return kTraditional;
    }
    return tag;
}

void appendOnce(QStringList& list, const QString& tag) {
    // Empty tags are skipped, and a duplicate keeps the position of its first occurrence.
    if (!tag.isEmpty() && !list.contains(tag)) list.append(tag);
}

} // namespace

QStringList klNormalisedLanguages(const QStringList& system) {
    QStringList result;
    for (const QString& tag : system)
        appendOnce(result, normalised(tag));
    return result;
}

QStringList klPreferredLanguages(const QStringList& system) {
    QStringList result;
    // A one-element list comes back from the settings file as a plain text; toStringList reads both.
    const QVariant setting =
        KLUserDefaults::standardUserDefaults().objectForKey(QStringLiteral("AppleLanguages"));
    // Setting tags are added without normalising, so they lead the list as written.
    for (const QString& tag : setting.toStringList())
        appendOnce(result, tag);
    for (const QString& tag : klNormalisedLanguages(system))
        appendOnce(result, tag);
    return result;
}

QStringList klPreferredLanguages() {
    return klPreferredLanguages(QLocale::system().uiLanguages());
}
