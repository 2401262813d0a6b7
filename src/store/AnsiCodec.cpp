#include "store/AnsiCodec.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <array>
#include <memory>
#include <utility>

namespace {

constexpr char16_t kReplacement = 0xFFFD;

// A byte that forms no character of the code page, kept by the preserving codec as this plus the
// byte: lone low surrogates, which no decoded text holds.
constexpr char16_t kRawByte = 0xDC00;

constexpr std::pair<unsigned char, char16_t> kSingleExtras[] = {
    {0x80, 0x0080}, {0xA0, 0xF8F0}, {0xFD, 0xF8F1}, {0xFE, 0xF8F2}, {0xFF, 0xF8F3}};

bool isLeadByte(unsigned char b) {
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

// A byte that may follow a lead byte; any other byte after a lead is read on its own, as the
// WHATWG Shift_JIS decoder reads it.
bool isTrail(unsigned char b) {
    return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC);
}

// Lookup tables built once from the library's converter, so hot loops never call into ICU.
struct Tables {
    std::array<char16_t, 256> single{};
    std::array<char16_t, 256 * 256> dbcs{};
    std::array<char16_t, 256 * 256> combined{};
    // Encoded form of each BMP code point: 0 = unmappable, else (byte count << 16) | bytes.
    std::array<quint32, 65536> toAnsi{};

    Tables() {
        QStringDecoder decoder("Windows-31J", QStringDecoder::Flag::Stateless);
        for (int b = 0; b < 256; ++b) {
            // The converter swaps the control codes 0x1A, 0x1C and 0x7F (an IBM habit); the code
            // page keeps ASCII as it is, as decodeAppend() reads it.
            if (b < 0x80) {
                single[b] = static_cast<char16_t>(b);
                continue;
            }
            single[b] = kReplacement;
            if (isLeadByte(static_cast<unsigned char>(b)))
                continue;
            const char c = static_cast<char>(b);
            const QString s = decoder.decode(QByteArrayView(&c, 1));
            if (s.size() == 1 && s.at(0).unicode() != kReplacement)
                single[b] = s.at(0).unicode();
        }
        dbcs.fill(kReplacement);
        for (int lead = 0x81; lead <= 0xFC; ++lead) {
            if (!isLeadByte(static_cast<unsigned char>(lead)))
                continue;
            for (int trail = 0x40; trail <= 0xFC; ++trail) {
                const char pair[2] = {static_cast<char>(lead), static_cast<char>(trail)};
                const QString s = decoder.decode(QByteArrayView(pair, 2));
                if (s.size() == 1 && s.at(0).unicode() != kReplacement)
                    dbcs[(lead << 8) | trail] = s.at(0).unicode();
            }
        }
        // Bytes the converter leaves out but the code page itself maps, one to one both ways.
        for (const auto& [byte, unicode] : kSingleExtras)
            single[byte] = unicode;
        combined = dbcs;
        for (int b = 0; b < 256; ++b)
            combined[b] = single[b];
        // Build the reverse map from the forward one; the first byte sequence met wins, which
        // matches the code page's preferred (best-fit free) encoding for the duplicates of NEC/IBM rows.
        toAnsi.fill(0);
        for (int b = 0; b < 256; ++b)
            if (single[b] != kReplacement && toAnsi[single[b]] == 0)
                toAnsi[single[b]] = (1u << 16) | static_cast<quint32>(b);
        QStringEncoder encoder("Windows-31J", QStringEncoder::Flag::Stateless);
        for (int lead = 0x81; lead <= 0xFC; ++lead) {
            for (int trail = 0x40; trail <= 0xFC; ++trail) {
                const char16_t u = dbcs[(lead << 8) | trail];
                if (u == kReplacement || toAnsi[u] != 0)
                    continue;
                // Prefer the converter's own choice among duplicate codes.
                const QByteArray enc = encoder.encode(QStringView(&u, 1));
                if (enc.size() == 2) {
                    const quint32 bytes =
                        (static_cast<unsigned char>(enc[0]) << 8) | static_cast<unsigned char>(enc[1]);
                    if (dbcs[bytes] == u) {
                        toAnsi[u] = (2u << 16) | bytes;
                        continue;
                    }
                }
                toAnsi[u] = (2u << 16) | static_cast<quint32>((lead << 8) | trail);
            }
        }
    }
};

const Tables& tables() {
    static const std::unique_ptr<Tables> t = std::make_unique<Tables>();
    return *t;
}

} // namespace

QByteArray AnsiCodec::encode(QStringView text) {
    const Tables& t = tables();
    QByteArray out(text.size() * 2, Qt::Uninitialized);
    char* dst = out.data();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        if (QChar::isHighSurrogate(u) && i + 1 < text.size() &&
            QChar::isLowSurrogate(text[i + 1].unicode())) {
            ++i; // one character outside the code page, one "?"
            *dst++ = '?';
            continue;
        }
        const quint32 e = t.toAnsi[u];
        if (e == 0) {
            *dst++ = '?';
        } else if ((e >> 16) == 1) {
            *dst++ = static_cast<char>(e & 0xFF);
        } else {
            *dst++ = static_cast<char>((e >> 8) & 0xFF);
            *dst++ = static_cast<char>(e & 0xFF);
        }
    }
    out.truncate(dst - out.constData());
    return out;
}

void AnsiCodec::decodeAppend(const char* data, qsizetype size, QString& out) {
    const Tables& t = tables();
    const qsizetype start = out.size();
    out.resize(start + size);
    char16_t* dst = reinterpret_cast<char16_t*>(out.data()) + start;
    char16_t* const begin = dst;
    const auto* p = reinterpret_cast<const unsigned char*>(data);
    const auto* end = p + size;
    while (p < end) {
        const unsigned char b = *p;
        if (b < 0x80) {
            *dst++ = b;
            ++p;
        } else if (isLeadByte(b) && p + 1 < end && isTrail(p[1])) {
            *dst++ = t.dbcs[(b << 8) | p[1]];
            p += 2;
        } else {
            *dst++ = t.single[b];
            ++p;
        }
    }
    out.resize(start + (dst - begin));
}

QString AnsiCodec::decode(const char* data, qsizetype size) {
    QString out;
    decodeAppend(data, size, out);
    return out;
}

void AnsiCodec::decodePreservingAppend(const char* data, qsizetype size, QString& out) {
    const Tables& t = tables();
    // Written in place: a byte never becomes more than one unit, and an append per character
    // costs a call each.
    const qsizetype start = out.size();
    out.resize(start + size);
    char16_t* dst = reinterpret_cast<char16_t*>(out.data()) + start;
    char16_t* const begin = dst;
    const auto* p = reinterpret_cast<const unsigned char*>(data);
    const auto* end = p + size;
    while (p < end) {
        const unsigned char b = *p;
        if (b < 0x80) {
            *dst++ = b;
            ++p;
            continue;
        }
        if (isLeadByte(b)) {
            // A pair counts as a character only when that character is written as this very pair.
            if (p + 1 < end) {
                const quint32 pair = (quint32(b) << 8) | p[1];
                const char16_t u = t.dbcs[pair];
                if (u != kReplacement && t.toAnsi[u] == ((2u << 16) | pair)) {
                    *dst++ = u;
                    p += 2;
                    continue;
                }
            }
            *dst++ = char16_t(kRawByte | b); // the next byte is read on its own
            ++p;
            continue;
        }
        const char16_t u = t.single[b];
        *dst++ = (u != kReplacement && t.toAnsi[u] == ((1u << 16) | b)) ? u : char16_t(kRawByte | b);
        ++p;
    }
    out.resize(start + (dst - begin));
}

QString AnsiCodec::decodePreserving(const QByteArray& bytes) {
    QString out;
    decodePreservingAppend(bytes.constData(), bytes.size(), out);
    return out;
}

QByteArray AnsiCodec::encodePreserving(QStringView text) {
    QByteArray out;
    out.reserve(text.size() * 2);
    qsizetype plainFrom = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        const bool lowSurrogate = QChar::isLowSurrogate(u);
        const bool paired = lowSurrogate && i > 0 && QChar::isHighSurrogate(text[i - 1].unicode());
        if (lowSurrogate && !paired && u >= (kRawByte | 0x80) && u <= (kRawByte | 0xFF)) {
            out += encode(text.mid(plainFrom, i - plainFrom));
            out += char(u & 0xFF);
            plainFrom = i + 1;
        }
    }
    out += encode(text.mid(plainFrom));
    return out;
}

AnsiCodec::Lookup AnsiCodec::lookup() {
    const Tables& t = tables();
    return Lookup{t.single.data(), t.dbcs.data(), t.combined.data()};
}

QString AnsiCodec::unencodable(QStringView text) {
    QString found;
    for (qsizetype i = 0; i < text.size(); ++i) {
        qsizetype length = 1;
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            length = 2;
        const QStringView character = text.mid(i, length);
        if (!canEncode(character) && !found.contains(character))
            found += character;
        i += length - 1;
    }
    return found;
}

bool AnsiCodec::canEncode(QStringView text) {
    const Tables& t = tables();
    for (qsizetype i = 0; i < text.size(); ++i)
        if (QChar::isSurrogate(text[i].unicode()) || t.toAnsi[text[i].unicode()] == 0)
            return false;
    return true;
}
