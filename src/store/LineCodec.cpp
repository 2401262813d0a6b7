/*
 * Scrambles and unscrambles lines. encodeBytes writes the key byte, then each byte XOR the key, as
 * upper-case hex pairs: key 0x5A and 'A' (0x41) give "5A1B". Decoding reads the first pair as the
 * key and XORs every later pair with it, leniently. The char and char16_t paths share one
 * template, and AnsiCodec does the Windows-31J conversion.
 */
#include "store/LineCodec.h"

#include "store/AnsiCodec.h"
#include "store/HexDigits.h"

#include <QRandomGenerator>
#include <array>

namespace {

constexpr const std::array<signed char, 256>& kHex = HexDigits::kValue;

inline int hexOf(unsigned int c) {
    // UTF-16 units above 0xFF would index past the 256-entry table.
    return c < 256 ? kHex[c] : -1;
}

// A pair reads as a hex number from its first character on, stopping at the first non-digit;
// no leading digit reads as 0.
template <typename Ch> inline unsigned int readPair(const Ch* p, qsizetype available) {
    const int hi = hexOf(static_cast<unsigned int>(p[0]));
    if (hi < 0)
        return 0;
    if (available < 2)
        return static_cast<unsigned int>(hi);
    const int lo = hexOf(static_cast<unsigned int>(p[1]));
    if (lo < 0)
        return static_cast<unsigned int>(hi);
    return static_cast<unsigned int>(hi * 16 + lo);
}

template <typename Ch> QByteArray decodeBytes(const Ch* p, qsizetype n) {
    QByteArray out;
    // Zero or one character holds no byte after the key, so the result is empty.
    if (n <= 1)
        return out;
    const unsigned int key = readPair(p, n);
    // Room for the pairs after the key plus a possible lone last digit: 5 characters give (5-1)/2
    // = 2 bytes.
    out.resize((n - 1) / 2);
    char* dst = out.data();
    qsizetype i = 2;
    for (; i + 1 < n; i += 2) {
        const int hi = hexOf(static_cast<unsigned int>(p[i]));
        const int lo = hexOf(static_cast<unsigned int>(p[i + 1]));
        unsigned int v;
        // A pair with a non-digit is read leniently: "7G" gives 7, "G7" gives 0.
        if (hi >= 0 && lo >= 0)
            v = static_cast<unsigned int>(hi * 16 + lo);
        else
            v = readPair(p + i, 2);
        *dst++ = static_cast<char>(v ^ key);
    }
    if (i < n) // odd length: the last character is a one-digit number
        *dst++ = static_cast<char>(readPair(p + i, 1) ^ key);
    out.resize(dst - out.data());
    return out;
}

const char kDigits[] = "0123456789ABCDEF";

} // namespace

QByteArray LineCodec::encodeBytes(const QByteArray& plain, quint8 key) {
    QByteArray out;
    out.resize(2 + plain.size() * 2);
    char* d = out.data();
    *d++ = kDigits[key >> 4];
    *d++ = kDigits[key & 0xF];
    for (const char c : plain) {
        const unsigned int v = static_cast<unsigned char>(c) ^ key;
        *d++ = kDigits[v >> 4];
        *d++ = kDigits[v & 0xF];
    }
    return out;
}

quint8 LineCodec::randomKey() {
    // bounded excludes 256, so keys run 1..255; a key of 0 would leave every byte as it is.
    return static_cast<quint8>(QRandomGenerator::global()->bounded(1, 256));
}

QByteArray LineCodec::decodeToBytes(const char* data, qsizetype size) {
    return decodeBytes(data, size);
}

QString LineCodec::decode(const char* data, qsizetype size) {
    const QByteArray plain = decodeBytes(data, size);
    return AnsiCodec::decode(plain);
}

QString EncodeLineWithKey(QStringView text, quint8 key) {
    return QString::fromLatin1(LineCodec::encodeBytes(AnsiCodec::encode(text), key));
}

QString EncodeLine(QStringView text) {
    return EncodeLineWithKey(text, LineCodec::randomKey());
}

QString DecodeLine(QStringView line) {
    const QByteArray plain = decodeBytes(line.utf16(), line.size());
    return AnsiCodec::decode(plain);
}
