// Decoding and encoding of the library's 8-bit strings: UTF-8 when the bytes are valid UTF-8,
// else Windows-1252, with the single-byte texts remembered so that they are written back alike.
#include "eightbit.h"

#include <QCache>
#include <QStringDecoder>

#include <algorithm>

namespace eightbit {

namespace {

// Windows-1252 from 0x80 to 0x9F. The unassigned 0x81, 0x8D, 0x8F, 0x90 and 0x9D stand for the
// control characters of the same number, so that each of the 256 bytes has a character of its own.
constexpr char16_t windows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Texts read from bytes that are not UTF-8, with those bytes, the most recently used kept first.
// The bound only matters for copies of thousands of children; a text that falls out is written as
// UTF-8, which still reads back as the same text.
QCache<QString, QByteArray> &singleByteTexts()
{
    static QCache<QString, QByteArray> texts(256 * 1024 * 1024);
    return texts;
}

bool isAscii(QByteArrayView bytes)
{
    return std::all_of(bytes.begin(), bytes.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// The text of valid UTF-8 bytes; null when they are not, or would not be written back the same.
QString fromUtf8(QByteArrayView bytes)
{
    // A leading byte order mark is part of the text, or it would be lost on the way back.
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
    QString text = decoder.decode(bytes);
    if (decoder.hasError() || text.toUtf8() != bytes)
        return QString();
    return text;
}

QString fromWindows1252(QByteArrayView bytes)
{
    QString text(bytes.size(), Qt::Uninitialized);
    QChar *out = text.data();
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        *out++ = byte >= 0x80 && byte < 0xA0 ? QChar(windows1252High[byte - 0x80]) : QChar(byte);
    }
    return text;
}

} // namespace

QString decode(const char *text)
{
    if (!text)
        return QString();
    const QByteArrayView bytes(text);
    if (isAscii(bytes))
        return QString::fromLatin1(bytes);
    QString utf8 = fromUtf8(bytes);
    if (!utf8.isNull()) {
        // The same text read as UTF-8 since: it goes back as UTF-8.
        singleByteTexts().remove(utf8);
        return utf8;
    }
    QString single = fromWindows1252(bytes);
    singleByteTexts().insert(single, new QByteArray(bytes.toByteArray()),
                             bytes.size() + single.size() * qsizetype(sizeof(QChar)));
    return single;
}

bool encode(const QString &text, QByteArray &out)
{
    if (const QByteArray *bytes = singleByteTexts().object(text)) {
        out = *bytes;
        return true;
    }
    // UTF-8 has no bytes for a lone surrogate.
    if (!text.isValidUtf16())
        return false;
    out = text.toUtf8();
    return true;
}

} // namespace eightbit
