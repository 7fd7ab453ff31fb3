/*
 * Checks how KLAlert keeps per-code price and news alerts as property-list files in an alerts
 * folder under the private path. The tests cover round trips of values stored as three-decimal
 * text, which codes may name a file, tolerant reading of missing, partial or malformed files,
 * refusal to follow symlinks, and owner-only permissions. The helpers build file paths, raw
 * property-list bodies and file modes, so tests can plant files and inspect what save wrote
 * without going through KLAlert.
 */
#include "support/KLAlert.h"
#include "support/NSPathEx.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

QString alertsFolder() {
    return NSPathEx::privatePath() + "/alerts";
}

QString alertFile(const QString& code) {
    return alertsFolder() + "/" + code + ".alert";
}

QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeAll(const QString& path, const QByteArray& data) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(data);
}

// lstat reports the link itself rather than its target. The mask keeps only the permission bits,
// and a missing path gives 0.
mode_t modeOf(const QString& path) {
    struct stat st;
    return lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// The entries are packed without the tab layout that save writes, so reading must not depend on
// whitespace.
QByteArray plist(const QByteArray& entries) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
           "<plist version=\"1.0\"><dict>" +
           entries + "</dict></plist>\n";
}

void expectEmpty(const KLAlert& alert) {
    EXPECT_EQ(alert.highPrice(), 0.0f);
    EXPECT_EQ(alert.lowPrice(), 0.0f);
    EXPECT_EQ(alert.highPercentage(), 0.0f);
    EXPECT_EQ(alert.lowPercentage(), 0.0f);
    EXPECT_FALSE(alert.wantNews());
}

TEST(KLAlert, SavesTextValuesAndReadsThemBack) {
    auto alert = KLAlert::initWithCode("00700");
    ASSERT_TRUE(alert);
    alert->setHighPrice(3.25f);
    alert->setLowPrice(2.5f);
    alert->setHighPercentage(10.0f);
    alert->setLowPercentage(5.125f);
    alert->setWantNews(true);
    ASSERT_TRUE(alert->save());

    const QByteArray text = readAll(alertFile("00700"));
    EXPECT_TRUE(text.contains("<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\"")) << text.constData();
    EXPECT_TRUE(text.contains("<plist version=\"1.0\">")) << text.constData();
    // Each number is text with three decimals, so 10 becomes "10.000", and the flag is "1".
    for (const char* entry : {"<key>highPrice</key>\n\t\t<string>3.250</string>",
                              "<key>lowPrice</key>\n\t\t<string>2.500</string>",
                              "<key>highPercentage</key>\n\t\t<string>10.000</string>",
                              "<key>lowPercentage</key>\n\t\t<string>5.125</string>",
                              "<key>wantNews</key>\n\t\t<string>1</string>"})
        EXPECT_TRUE(text.contains(entry)) << entry << "\n" << text.constData();

    auto reread = KLAlert::initWithCode("00700");
    ASSERT_TRUE(reread);
    EXPECT_EQ(reread->symbol(), "00700");
    EXPECT_EQ(reread->highPrice(), 3.25f);
    EXPECT_EQ(reread->lowPrice(), 2.5f);
    EXPECT_EQ(reread->highPercentage(), 10.0f);
    EXPECT_EQ(reread->lowPercentage(), 5.125f);
    EXPECT_TRUE(reread->wantNews());

    // A second save replaces the file whole and leaves no temporary file behind.
    reread->setHighPrice(4.0f);
    reread->setWantNews(false);
    ASSERT_TRUE(reread->save());
    auto third = KLAlert::initWithCode("00700");
    EXPECT_EQ(third->highPrice(), 4.0f);
    EXPECT_EQ(third->lowPrice(), 2.5f);
    EXPECT_FALSE(third->wantNews());
    // Hidden files are listed too, so a leftover dot-named temporary file would fail the
    // comparison.
    EXPECT_EQ(QDir(alertsFolder()).entryList(QDir::Files | QDir::Hidden), QStringList{"00700.alert"});
}

TEST(KLAlert, OnlyPlainCodesNameAFile) {
    // Rejected codes: empty, dot names, path separators, a space, a newline, a backslash,
    // non-ASCII bytes, and a 33-character code.
    for (const char* code : {"", ".", "..", "../00700", "a/b", "/etc/passwd", "007 00", "00700\n", "00700\\x",
                             "\xe4\xb8\xad", "012345678901234567890123456789012"}) {
        EXPECT_EQ(KLAlert::initWithCode(QString::fromUtf8(code)), nullptr) << code;
    }
    // Accepted codes include an inner dot, a name made only of dots beyond two, and exactly 32
    // characters.
    for (const char* code : {"00700", "00700.HK", "a", "...", "01234567890123456789012345678901"}) {
        auto alert = KLAlert::initWithCode(code);
        ASSERT_TRUE(alert) << code;
        EXPECT_EQ(alert->symbol(), code);
    }
    // A symbol changed by hand is checked again before anything is written.
    auto alert = KLAlert::initWithCode("00005");
    // setSymbol skips the check done by initWithCode, so save must check the symbol itself.
    alert->setSymbol("../escape");
    EXPECT_FALSE(alert->save());
    EXPECT_FALSE(QFileInfo::exists(NSPathEx::privatePath() + "/escape.alert"));
}

TEST(KLAlert, MissingOrBrokenFilesReadTolerantly) {
    auto none = KLAlert::initWithCode("00001");
    ASSERT_TRUE(none);
    expectEmpty(*none);

    // Missing keys read as 0 and false; the others still count.
    writeAll(alertFile("00002"), plist("<key>lowPrice</key><string>1.500</string>"
                                       "<key>wantNews</key><string>1</string>"));
    auto partial = KLAlert::initWithCode("00002");
    EXPECT_EQ(partial->highPrice(), 0.0f);
    EXPECT_EQ(partial->lowPrice(), 1.5f);
    EXPECT_TRUE(partial->wantNews());

    // A file cut short is not half believed.
    QByteArray cut =
        plist("<key>highPrice</key><string>9.000</string><key>lowPrice</key><string>1.000</string>");
    // The cut leaves the highPrice entry whole but the document unclosed. The 9.000 must still not
    // be taken.
    cut.truncate(cut.indexOf("<key>lowPrice"));
    writeAll(alertFile("00003"), cut);
    expectEmpty(*KLAlert::initWithCode("00003"));

    writeAll(alertFile("00004"), "not a property list at all");
    expectEmpty(*KLAlert::initWithCode("00004"));

    // Text that is not a number reads as 0.
    writeAll(alertFile("00006"), plist("<key>highPrice</key><string>abc</string>"
                                       "<key>wantNews</key><string>0</string>"));
    expectEmpty(*KLAlert::initWithCode("00006"));
}

TEST(KLAlert, SymlinksAreNeitherReadNorWrittenThrough) {
    QTemporaryDir outside;
    ASSERT_TRUE(outside.isValid());
    const QString target = outside.filePath("planted.alert");
    const QByteArray planted = plist("<key>highPrice</key><string>9.000</string>");
    writeAll(target, planted);

    QDir().mkpath(alertsFolder());
    QFile::remove(alertFile("00941"));
    // The alert's own path becomes a link to a file outside the alerts folder.
    ASSERT_TRUE(QFile::link(target, alertFile("00941")));

    auto alert = KLAlert::initWithCode("00941");
    ASSERT_TRUE(alert);
    // The planted 9.000 is not read through the link.
    EXPECT_EQ(alert->highPrice(), 0.0f);

    alert->setHighPrice(1.0f);
    EXPECT_FALSE(alert->save());
    // The outside file keeps its bytes, and the link is neither replaced nor removed.
    EXPECT_EQ(readAll(target), planted);
    EXPECT_TRUE(QFileInfo(alertFile("00941")).isSymLink());
}

TEST(KLAlert, FilesArePrivateToTheUser) {
    // A folder left readable by others is closed again on the next save.
    QDir().mkpath(alertsFolder());
    // Opening the folder to 0755 first shows that save narrows an existing folder, not just a
    // newly made one.
    ASSERT_EQ(chmod(QFile::encodeName(alertsFolder()).constData(), 0755), 0);

    auto alert = KLAlert::initWithCode("00388");
    alert->setLowPrice(300.0f);
    ASSERT_TRUE(alert->save());
    // The private root and the alerts folder end at 0700 and the file at 0600.
    EXPECT_EQ(modeOf(NSPathEx::privatePath()), 0700u);
    EXPECT_EQ(modeOf(alertsFolder()), 0700u);
    EXPECT_EQ(modeOf(alertFile("00388")), 0600u);
}

} // namespace
