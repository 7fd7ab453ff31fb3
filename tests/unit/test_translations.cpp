// The terminal's translations are complete: lupdate is run over app/ into copies of the .ts files,
// so a text added to the sources and not yet translated fails here, as does a translation left
// for a text that is gone. Refresh the files with the build target kavo_app_lupdate.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

namespace {

// The two translation files, looked up under app/resources/translations and copied before lupdate
// touches them.
const QStringList kFiles = {QStringLiteral("KavoTrader_zh_TW.ts"), QStringLiteral("KavoTrader_en.ts")};

// The sources sit two folders above this file.
QString sourceRoot() {
    // The path is built from __FILE__, so it points at the source tree the test was compiled from,
    // and that tree must still exist when the test runs.
    return QFileInfo(QStringLiteral(__FILE__)).absoluteDir().absoluteFilePath(QStringLiteral("../.."));
}

// %1, %n, %i, %@, line breaks and "&" (a shortcut mark on buttons and actions), in order.
QStringList placeholders(const QString& text) {
    // "&&?" takes an escaped "&&" as one token, so it is not counted as two shortcut marks.
    static const QRegularExpression pattern(QStringLiteral("%(?:\\d+|n|i|@)|\\n|&&?"));
    QStringList found;
    for (const QRegularExpressionMatch& m : pattern.globalMatch(text))
        found.append(m.captured());
    // Sorting compares placeholders as a multiset, so a translation may reorder them: "%2 of %1"
    // and "%1 of %2" both yield %1, %2.
    found.sort();
    return found;
}

// One line per message that is unfinished, kept for a vanished or obsolete text, empty, or whose
// placeholders differ from its source's.
QStringList problems(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {QStringLiteral("cannot read ") + path};
    QStringList found;
    QXmlStreamReader xml(&file);
    // These hold the state of the message being read. context persists across messages until the
    // next name element.
    QString context, source, type;
    QStringList translations;
    bool numerus = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            if (xml.name() == u"name") {
                context = xml.readElementText();
            } else if (xml.name() == u"message") {
                source.clear();
                type.clear();
                translations.clear();
                // Clearing at each message start keeps one message's source, type or forms from
                // leaking into the next.
                numerus = xml.attributes().value(QLatin1String("numerus")) == u"yes";
            } else if (xml.name() == u"source") {
                source = xml.readElementText();
            } else if (xml.name() == u"translation") {
                type = xml.attributes().value(QLatin1String("type")).toString();
                // For a numerus message the translation's text is not read, because
                // readElementText would consume its numerusform children. The reader instead
                // descends into them, and each form is collected below.
                if (!numerus) translations.append(xml.readElementText());
            } else if (xml.name() == u"numerusform") {
                translations.append(xml.readElementText());
            }
        } else if (xml.isEndElement() && xml.name() == u"message") {
            const QString where = QStringLiteral("[%1] \"%2\"").arg(context, source);
            // Any type attribute, such as unfinished, vanished or obsolete, is reported under its
            // own word.
            if (!type.isEmpty()) found.append(type + QLatin1Char(' ') + where);
            // A numerus message with no numerusform also lands here.
            if (translations.isEmpty()) found.append(QStringLiteral("no translation ") + where);
            for (const QString& t : std::as_const(translations)) {
                // Whitespace-only text counts as empty, and each numerus form is checked on its
                // own.
                if (t.trimmed().isEmpty())
                    found.append(QStringLiteral("empty ") + where);
                else if (placeholders(t) != placeholders(source))
                    found.append(QStringLiteral("placeholders differ ") + where + QStringLiteral(" -> \"") +
                                 t + QLatin1Char('"'));
            }
        }
    }
    // A malformed file adds a line of its own instead of only yielding a short list.
    if (xml.hasError()) found.append(path + QStringLiteral(": ") + xml.errorString());
    return found;
}

TEST(Translations, TheCheckFindsEveryKindOfGap) {
    QTemporaryDir work;
    ASSERT_TRUE(work.isValid());
    QFile file(work.filePath(QStringLiteral("gaps.ts")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Each message exercises one kind of gap. The &amp; entity reads back as "&", a shortcut mark
    // the source lacks.
    file.write(R"(<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="zh_CN">
<context>
    <name>A</name>
    <message><source>登录</source><translation>Log In</translation></message>
    <message><source>新</source><translation type="unfinished"></translation></message>
    <message><source>旧</source><translation type="vanished">Old</translation></message>
    <message><source>更旧</source><translation type="obsolete">Older</translation></message>
    <message><source>空</source><translation> </translation></message>
    <message><source>凯沃操盘手 %1</source><translation>Kavo Trader</translation></message>
    <message><source>订单和成交记录</source><translation>Orders &amp; Trades</translation></message>
    <message><source>第一行
第二行</source><translation>One line</translation></message>
    <message numerus="yes"><source>%n 笔</source><translation><numerusform>%n order</numerusform><numerusform></numerusform></translation></message>
</context>
</TS>
)");
    file.close();
    const QStringList found = problems(file.fileName());
    // The empty unfinished message yields two lines. The numerus message's first form matches %n,
    // so only its blank second form is flagged. Lines appear in file order, which EXPECT_EQ relies
    // on.
    const QStringList expected = {
        "unfinished [A] \"新\"",
        "empty [A] \"新\"",
        "vanished [A] \"旧\"",
        "obsolete [A] \"更旧\"",
        "empty [A] \"空\"",
        "placeholders differ [A] \"凯沃操盘手 %1\" -> \"Kavo Trader\"",
        "placeholders differ [A] \"订单和成交记录\" -> \"Orders & Trades\"",
        "placeholders differ [A] \"第一行\n第二行\" -> \"One line\"",
        "empty [A] \"%n 笔\"",
    };
    EXPECT_EQ(found, expected) << qPrintable(found.join(QLatin1Char('\n')));
}

TEST(Translations, EveryTextOfTheTerminalIsTranslated) {
    const QDir translations(sourceRoot() + QStringLiteral("/app/resources/translations"));
    QTemporaryDir work;
    ASSERT_TRUE(work.isValid());
    QStringList copies;
    for (const QString& name : kFiles) {
        ASSERT_TRUE(QFile::copy(translations.filePath(name), work.filePath(name))) << qPrintable(name);
        // Copies from the source tree may keep read-only permissions, and lupdate must rewrite
        // them in place.
        QFile::setPermissions(work.filePath(name), QFile::ReadOwner | QFile::WriteOwner);
        copies.append(work.filePath(name));
    }

    // Texts added to or removed from the sources since the files were last refreshed show up as
    // unfinished or vanished messages in the copies.
    const QString lupdate = QLibraryInfo::path(QLibraryInfo::BinariesPath) + QStringLiteral("/lupdate");
    QProcess run;
    // Merged channels put lupdate's error text into output for the failure message.
    run.setProcessChannelMode(QProcess::MergedChannels);
    // -locations none keeps file references out of the copies. The app folder is scanned with
    // zh_CN as the source language, and every path after -ts is updated.
    run.start(lupdate, QStringList{QStringLiteral("-locations"), QStringLiteral("none"),
                                   QStringLiteral("-source-language"), QStringLiteral("zh_CN"),
                                   sourceRoot() + QStringLiteral("/app"), QStringLiteral("-ts")} +
                           copies);
    // Fails if lupdate has not finished within 60 seconds.
    ASSERT_TRUE(run.waitForFinished(60000)) << qPrintable(lupdate);
    const QString output = QString::fromUtf8(run.readAll());
    ASSERT_EQ(run.exitStatus(), QProcess::NormalExit);
    ASSERT_EQ(run.exitCode(), 0) << qPrintable(output);

    for (const QString& copy : copies) {
        const QStringList found = problems(copy);
        // Each copy is checked separately, so the failure names the file that needs work.
        EXPECT_TRUE(found.isEmpty()) << qPrintable(QFileInfo(copy).fileName())
                                     << " (run kavo_app_lupdate, then translate):\n"
                                     << qPrintable(found.join(QLatin1Char('\n')));
    }
}

} // namespace
