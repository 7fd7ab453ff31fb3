#pragma once
// A forward reader over CBOR bytes for the stock-list cache, which we write ourselves with definite
// lengths throughout. It reads items in place (keys without copying, texts with one allocation),
// several times faster than the general stream reader over tens of thousands of entries.
// Indefinite lengths are refused; any failure is sticky.

#include <QAnyStringView>
#include <QLatin1String>
#include <QString>
#include <QUtf8StringView>

#include <cstdint>

class KLCborCursor {
public:
    enum Major : uint8_t {
        Unsigned = 0,
        Negative = 1,
        Bytes = 2,
        Text = 3,
        Array = 4,
        Map = 5,
        Tag = 6,
        Simple = 7
    };

    KLCborCursor(const char* data, qsizetype size)
        : p_(reinterpret_cast<const uint8_t*>(data)), end_(p_ + size) {}

    bool ok() const { return ok_; }
    bool atEnd() const { return p_ == end_; }
    // The major type of the next item; false at the end or after a failure.
    bool peek(Major& major) const {
        if (!ok_ || p_ == end_) return false;
        major = Major(*p_ >> 5);
        return true;
    }

    bool readMap(uint64_t& count) { return readHead(Map, count); }
    bool readArray(uint64_t& count) { return readHead(Array, count); }
    bool readUnsigned(uint64_t& value) { return readHead(Unsigned, value); }
    // Unsigned or negative, as a 64-bit pattern (a negative beyond the 64-bit range wraps).
    bool readInteger(int64_t& value) {
        Major major;
        uint64_t arg = 0;
        if (!peek(major) || (major != Unsigned && major != Negative) || !readHead(major, arg)) return fail();
        value = major == Unsigned ? int64_t(arg) : int64_t(~arg);
        return true;
    }
    // A text item; a text equal to same shares it instead of being allocated again.
    bool readText(QString& out, const QString& same = QString()) {
        QUtf8StringView text;
        if (!readTextView(text)) return false;
        if (!same.isNull() && QAnyStringView::equal(text, same))
            out = same;
        else
            out = text.toString();
        return true;
    }
    // A text item as Latin-1 bytes in place, for comparing with ASCII keys.
    bool readKey(QLatin1String& key) {
        QUtf8StringView text;
        if (!readTextView(text)) return false;
        key = QLatin1String(text.data(), text.size());
        return true;
    }
    // Any one item with everything inside it.
    bool skip(int depth = 0) {
        if (!ok_ || p_ == end_ || depth > 64) return fail();
        const Major major = Major(*p_ >> 5);
        const uint8_t info = *p_ & 0x1f;
        if (major == Simple) {
            static const uint8_t extra[] = {1, 2, 4, 8};
            if (info < 24) return advance(1);
            if (info <= 27) return advance(1 + size_t(extra[info - 24]));
            return fail(); // break marks and reserved values
        }
        uint64_t arg = 0;
        if (!readHead(major, arg)) return false;
        switch (major) {
        case Bytes:
        case Text:
            return arg <= remaining() ? advance(size_t(arg)) : fail();
        case Array:
        case Map:
            for (uint64_t i = 0, n = major == Map ? arg * 2 : arg; i < n; ++i)
                if (!skip(depth + 1)) return false;
            return true;
        case Tag:
            return skip(depth + 1);
        default:
            return true;
        }
    }

private:
    size_t remaining() const { return size_t(end_ - p_); }
    bool fail() {
        ok_ = false;
        return false;
    }
    bool advance(size_t n) {
        if (n > remaining()) return fail();
        p_ += n;
        return true;
    }
    // The head of an item of the expected major type and its argument (count, length or value).
    bool readHead(Major expected, uint64_t& arg) {
        if (!ok_ || p_ == end_ || Major(*p_ >> 5) != expected) return fail();
        const uint8_t info = *p_ & 0x1f;
        if (info < 24) {
            arg = info;
            return advance(1);
        }
        if (info > 27) return fail(); // indefinite lengths and reserved values
        const size_t n = size_t(1) << (info - 24);
        if (remaining() < 1 + n) return fail();
        arg = 0;
        for (size_t i = 1; i <= n; ++i)
            arg = arg << 8 | p_[i];
        p_ += 1 + n;
        return true;
    }
    bool readTextView(QUtf8StringView& text) {
        uint64_t length = 0;
        if (!readHead(Text, length)) return false;
        if (length > remaining()) return fail();
        text = QUtf8StringView(reinterpret_cast<const char*>(p_), qsizetype(length));
        p_ += length;
        return true;
    }

    const uint8_t* p_;
    const uint8_t* end_;
    bool ok_ = true;
};
