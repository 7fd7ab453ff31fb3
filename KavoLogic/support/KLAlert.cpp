#include "support/KLAlert.h"

#include "support/NSPathEx.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QRegularExpression>
#include <QSaveFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr qint64 kMaxAlertFileSize = 64 * 1024;

bool isValidCode(const QString& code) {
    if (code.isEmpty() || code.size() > 32 || code == "." || code == "..") return false;
    for (const QChar c : code) {
        const char16_t u = c.unicode();
        const bool ok =
            (u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || u == u'.';
        if (!ok) return false;
    }
    return true;
}

QString alertFolder() {
    return NSPathEx::privatePath() + "/alerts";
}

QString alertPath(const QString& code) {
    return alertFolder() + "/" + code + ".alert";
}

// The number at the start of the text ("3.250", " 3.25 HKD"), 0 when there is none.
float floatValue(const QString& text) {
    static const QRegularExpression number(R"(^\s*[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?)");
    const QRegularExpressionMatch match = number.match(text);
    if (!match.hasMatch()) return 0;
    bool ok = false;
    const double value = QLocale::c().toDouble(match.captured(0).trimmed(), &ok);
    return ok ? static_cast<float>(value) : 0;
}

// "1", "YES", "true" and any number that is not zero read as true.
bool boolValue(const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty()) return false;
    const QChar first = t.front().toLower();
    if (first == u'y' || first == u't') return true;
    qsizetype i = (first == u'+' || first == u'-') ? 1 : 0;
    while (i < t.size() && t[i] == u'0')
        ++i;
    return i < t.size() && t[i] >= u'1' && t[i] <= u'9';
}

// The key/value pairs of the plist's top-level dict; empty when the document is malformed.
QHash<QString, QString> readPlistDict(QIODevice* device) {
    QHash<QString, QString> values;
    QXmlStreamReader xml(device);
    if (!xml.readNextStartElement() || xml.name() != u"plist") return {};
    if (!xml.readNextStartElement() || xml.name() != u"dict") return {};
    QString key;
    while (xml.readNextStartElement()) {
        if (xml.name() == u"key") {
            key = xml.readElementText();
            continue;
        }
        if (xml.name() == u"string" || xml.name() == u"real" || xml.name() == u"integer") {
            values.insert(key, xml.readElementText());
        } else if (xml.name() == u"true" || xml.name() == u"false") {
            values.insert(key, xml.name() == u"true" ? "1" : "0");
            xml.skipCurrentElement();
        } else {
            xml.skipCurrentElement();
        }
        key.clear();
    }
    // Whatever follows the dict must still be well formed.
    while (!xml.atEnd())
        xml.readNext();
    if (xml.hasError()) return {};
    return values;
}

} // namespace

std::shared_ptr<KLAlert> KLAlert::initWithCode(const QString& code) {
    if (!isValidCode(code)) return nullptr;
    auto alert = std::make_shared<KLAlert>();
    alert->symbol_ = code;
    alert->read();
    return alert;
}

void KLAlert::read() {
    const QString path = alertPath(symbol_);
    // Neither the folder nor the file may lead elsewhere.
    if (QFileInfo(alertFolder()).isSymLink() || QFileInfo(path).isSymLink()) return;
    // O_NOFOLLOW closes the gap between the check and the open; O_NONBLOCK keeps a planted FIFO
    // from hanging us until the regular-file check below turns it away.
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return;
    }
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return;
    }
    if (file.size() > kMaxAlertFileSize) return;
    const QHash<QString, QString> values = readPlistDict(&file);
    highPrice_ = floatValue(values.value("highPrice"));
    lowPrice_ = floatValue(values.value("lowPrice"));
    highPercentage_ = floatValue(values.value("highPercentage"));
    lowPercentage_ = floatValue(values.value("lowPercentage"));
    wantNews_ = boolValue(values.value("wantNews"));
}

bool KLAlert::save() const {
    if (!isValidCode(symbol_)) return false;
    const QString folder = alertFolder();
    if (!NSPathEx::ensurePrivateFolder(folder)) return false;
    const QString path = alertPath(symbol_);
    // The rename at commit would replace a link rather than follow it, but a planted link means
    // someone meddles with the folder: leave it alone.
    if (QFileInfo(path).isSymLink()) return false;

    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    if (!file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        file.cancelWriting();
        return false;
    }
    QXmlStreamWriter xml(&file);
    xml.setAutoFormatting(true);
    xml.setAutoFormattingIndent(-1); // one tab, as property lists are usually written
    xml.writeStartDocument();
    xml.writeDTD(R"(<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" )"
                 R"("http://www.apple.com/DTDs/PropertyList-1.0.dtd">)");
    xml.writeStartElement("plist");
    xml.writeAttribute("version", "1.0");
    xml.writeStartElement("dict");
    const auto entry = [&xml](const QString& key, const QString& value) {
        xml.writeTextElement("key", key);
        xml.writeTextElement("string", value);
    };
    entry("highPrice", QString::asprintf("%.3f", double(highPrice_)));
    entry("lowPrice", QString::asprintf("%.3f", double(lowPrice_)));
    entry("highPercentage", QString::asprintf("%.3f", double(highPercentage_)));
    entry("lowPercentage", QString::asprintf("%.3f", double(lowPercentage_)));
    entry("wantNews", QString::asprintf("%i", wantNews_ ? 1 : 0));
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeEndDocument();
    if (xml.hasError()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}
