#include "store/LineCodec.h"

#include "store/AnsiCodec.h"

#include <QRandomGenerator>
#include <array>
#include <memory>

namespace {

constexpr std::array<signed char, 256> makeHexTable() {
    std::array<signed char, 256> t{};
    for (auto& v : t)
        v = -1;
    for (int c = '0'; c <= '9'; ++c)
        t[c] = static_cast<signed char>(c - '0');
    for (int c = 'A'; c <= 'F'; ++c)
        t[c] = static_cast<signed char>(c - 'A' + 10);
    for (int c = 'a'; c <= 'f'; ++c)
        t[c] = static_cast<signed char>(c - 'a' + 10);
    return t;
}
constexpr std::array<signed char, 256> kHex = makeHexTable();

inline int hexOf(unsigned int c) { return c < 256 ? kHex[c] : -1; }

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
    if (n <= 1)
        return out;
    const unsigned int key = readPair(p, n);
    out.resize((n - 1) / 2);
    char* dst = out.data();
    qsizetype i = 2;
    for (; i + 1 < n; i += 2) {
        const int hi = hexOf(static_cast<unsigned int>(p[i]));
        const int lo = hexOf(static_cast<unsigned int>(p[i + 1]));
        unsigned int v;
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

// Value of every two-character hex pair, -1 for a pair that is not two hex digits; indexed by the
// pair's two bytes, first byte low.
const qint16* pairTable() {
    static const std::unique_ptr<qint16[]> table = [] {
        std::unique_ptr<qint16[]> t(new qint16[65536]);
        for (int a = 0; a < 256; ++a)
            for (int b = 0; b < 256; ++b)
                t[a | (b << 8)] = (kHex[a] < 0 || kHex[b] < 0) ? qint16(-1) : qint16(kHex[a] * 16 + kHex[b]);
        return t;
    }();
    return table.get();
}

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

quint8 LineCodec::randomKey() { return static_cast<quint8>(QRandomGenerator::global()->bounded(1, 256)); }

bool LineCodec::decodeWellFormed(const char* data, qsizetype size, QString& text,
                                 QVector<int>& columnStarts) {
    if (size < 2 || size % 2 != 0)
        return false;
    const auto* p = reinterpret_cast<const unsigned char*>(data);
    const int keyHi = kHex[p[0]], keyLo = kHex[p[1]];
    if ((keyHi | keyLo) < 0)
        return false;
    const unsigned int key = static_cast<unsigned int>(keyHi * 16 + keyLo);
    const AnsiCodec::Lookup cp = AnsiCodec::lookup();
    const qint16* const pairs = pairTable();

    text.resize((size - 2) / 2);
    char16_t* const begin = reinterpret_cast<char16_t*>(text.data());
    char16_t* dst = begin;
    columnStarts.clear();
    columnStarts.append(0);
    int lead = -1;
    for (qsizetype i = 2; i < size; i += 2) {
        const int v = pairs[p[i] | (p[i + 1] << 8)];
        if (v < 0)
            return false;
        const unsigned int b = static_cast<unsigned int>(v) ^ key;
        if (lead >= 0) {
            *dst++ = cp.pair[(static_cast<unsigned int>(lead) << 8) | b];
            lead = -1;
        } else if (b < 0x80) {
            if (b == '\t')
                columnStarts.append(static_cast<int>(dst - begin + 1));
            *dst++ = static_cast<char16_t>(b);
        } else if (AnsiCodec::isLead(static_cast<unsigned char>(b))) {
            lead = static_cast<int>(b);
        } else {
            *dst++ = cp.single[b];
        }
    }
    if (lead >= 0)
        *dst++ = cp.single[lead];
    text.truncate(dst - begin);
    return true;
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
