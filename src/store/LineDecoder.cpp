#include "store/LineDecoder.h"

#include "store/AnsiCodec.h"
#include "store/HexDigits.h"

#include <QtAlgorithms>
#include <algorithm>
#include <array>
#include <cstring>

// SSE2 is part of every x86-64 (MSVC says so with _M_X64 rather than __SSE2__); elsewhere, or
// built with TANSY_PORTABLE_DECODER as one test is, the same steps run byte by byte.
#if (defined(__SSE2__) || defined(_M_X64)) && !defined(TANSY_PORTABLE_DECODER)
#define TANSY_DECODER_SSE2 1
#include <emmintrin.h>
#endif

namespace {

constexpr qsizetype kBlock = 64;
constexpr quint64 kEvenBits = 0x5555555555555555ULL;

constexpr const std::array<signed char, 256>& kHex = HexDigits::kValue;

// A byte that may follow a lead byte (0x40-0x7E, 0x80-0xFC).
inline bool isTrail(unsigned char b) {
    return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC);
}

#if defined(TANSY_DECODER_SSE2)
// Sixteen hex digits to their values; flags every character that is no hex digit in `bad`.
inline __m128i nibbles(__m128i c, __m128i& bad) {
    const __m128i lower = _mm_or_si128(c, _mm_set1_epi8(0x20));
    const __m128i digit =
        _mm_and_si128(_mm_cmpgt_epi8(c, _mm_set1_epi8('0' - 1)), _mm_cmplt_epi8(c, _mm_set1_epi8('9' + 1)));
    const __m128i letter = _mm_and_si128(_mm_cmpgt_epi8(lower, _mm_set1_epi8('a' - 1)),
                                         _mm_cmplt_epi8(lower, _mm_set1_epi8('f' + 1)));
    bad = _mm_or_si128(bad, _mm_andnot_si128(_mm_or_si128(digit, letter), _mm_set1_epi8(-1)));
    // digits are unchanged by the lower-case bit
    return _mm_sub_epi8(_mm_sub_epi8(lower, _mm_set1_epi8('0')),
                        _mm_and_si128(letter, _mm_set1_epi8('a' - 10 - '0')));
}

// Sixteen hex digits (eight pairs) to eight bytes in the low halves of 16-bit lanes.
inline __m128i pairs(const unsigned char* src, __m128i& bad) {
    const __m128i v = nibbles(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src)), bad);
    const __m128i high = _mm_slli_epi16(_mm_and_si128(v, _mm_set1_epi16(0x00FF)), 4);
    return _mm_or_si128(high, _mm_srli_epi16(v, 8));
}
#endif

// Bit j set where byte j of the 64 is a possible lead byte (0x81-0x9F, 0xE0-0xFC), where it is
// TAB, and where it can never be a trail byte (below 0x40, 0x7F, above 0xFC).
void blockMasks(const unsigned char* b, quint64& leadRange, quint64& tabs, quint64& notTrail) {
    leadRange = 0;
    tabs = 0;
    notTrail = 0;
#if defined(TANSY_DECODER_SSE2)
    for (int q = 0; q < 4; ++q) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + 16 * q));
        // signed compares: 0x81-0x9F is -127..-97, 0xE0-0xFC is -32..-4
        const __m128i low = _mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8(static_cast<char>(0x80))),
                                          _mm_cmplt_epi8(v, _mm_set1_epi8(static_cast<char>(0xA0))));
        const __m128i high = _mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8(static_cast<char>(0xDF))),
                                           _mm_cmplt_epi8(v, _mm_set1_epi8(static_cast<char>(0xFD))));
        leadRange |= quint64(static_cast<quint16>(_mm_movemask_epi8(_mm_or_si128(low, high)))) << (16 * q);
        tabs |= quint64(static_cast<quint16>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8('\t')))))
                << (16 * q);
        // 0x00-0x3F is 0..63, 0xFD-0xFF is -3..-1
        const __m128i ascii =
            _mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8(-1)), _mm_cmplt_epi8(v, _mm_set1_epi8(0x40)));
        const __m128i top =
            _mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8(-4)), _mm_cmplt_epi8(v, _mm_setzero_si128()));
        const __m128i del = _mm_cmpeq_epi8(v, _mm_set1_epi8(0x7F));
        notTrail |=
            quint64(static_cast<quint16>(_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(ascii, top), del))))
            << (16 * q);
    }
#else
    for (int j = 0; j < kBlock; ++j) {
        leadRange |= quint64(AnsiCodec::isLead(b[j])) << j;
        tabs |= quint64(b[j] == '\t') << j;
        notTrail |= quint64(!isTrail(b[j])) << j;
    }
#endif
}

// Bit count without relying on the POPCNT instruction, which the baseline target lacks.
inline int bitCount(quint64 x) {
    x = x - ((x >> 1) & 0x5555555555555555ULL);
    x = (x & 0x3333333333333333ULL) + ((x >> 2) & 0x3333333333333333ULL);
    x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0FULL;
    return static_cast<int>((x * 0x0101010101010101ULL) >> 56);
}

// Where the set bits of a byte stand, in order (the rest 0), and how many there are.
struct Positions {
    quint8 offset[8];
    int count;
};
constexpr std::array<Positions, 256> makePositions() {
    std::array<Positions, 256> t{};
    for (int m = 0; m < 256; ++m) {
        int c = 0;
        for (int j = 0; j < 8; ++j)
            if (m & (1 << j))
                t[m].offset[c++] = static_cast<quint8>(j);
        t[m].count = c;
    }
    return t;
}
constexpr std::array<Positions, 256> kPositions = makePositions();

// For each of the 64 bytes, where its character stands in the code page's combined table: the
// byte and the next one for a lead byte, the byte alone otherwise.
void tableIndexes(const unsigned char* b, quint64 leads, quint16* index) {
#if defined(TANSY_DECODER_SSE2)
    static const std::array<quint64, 256> spread = [] {
        std::array<quint64, 256> t{};
        for (int m = 0; m < 256; ++m)
            for (int j = 0; j < 8; ++j)
                if (m & (1 << j))
                    t[m] |= quint64(0xFF) << (8 * j);
        return t;
    }();
    const __m128i zero = _mm_setzero_si128();
    for (int q = 0; q < 4; ++q) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + 16 * q));
        const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + 16 * q + 1));
        const quint64 m = leads >> (16 * q);
        const __m128i lead = _mm_set_epi64x(static_cast<qint64>(spread[(m >> 8) & 0xFF]),
                                            static_cast<qint64>(spread[m & 0xFF]));
        for (int h = 0; h < 2; ++h) {
            const __m128i single = h == 0 ? _mm_unpacklo_epi8(v, zero) : _mm_unpackhi_epi8(v, zero);
            const __m128i pair = h == 0 ? _mm_unpacklo_epi8(next, v) : _mm_unpackhi_epi8(next, v);
            const __m128i isLead = h == 0 ? _mm_unpacklo_epi8(lead, lead) : _mm_unpackhi_epi8(lead, lead);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(index + 16 * q + 8 * h),
                             _mm_or_si128(_mm_and_si128(isLead, pair), _mm_andnot_si128(isLead, single)));
        }
    }
#else
    for (int j = 0; j < kBlock; ++j)
        index[j] = ((leads >> j) & 1) ? static_cast<quint16>(b[j] << 8 | b[j + 1]) : b[j];
#endif
}

} // namespace

qsizetype LineDecoder::readLine(const char* data, qsizetype available) {
    m_wellFormed = false;
    m_count = 0;
    const auto* src = reinterpret_cast<const unsigned char*>(data);
    // Where the line ends: at the first CR from `from` on, or at the end of the data.
    const auto lineEnd = [&](qsizetype from) -> qsizetype {
        const void* cr =
            from < available ? std::memchr(data + from, '\r', size_t(available - from)) : nullptr;
        return cr ? static_cast<const char*>(cr) - data : available;
    };
    if (available < 2 || (kHex[src[0]] | kHex[src[1]]) < 0)
        return lineEnd(0);
    const unsigned char key = static_cast<unsigned char>(kHex[src[0]] << 4 | kHex[src[1]]);

    // The hex digits after the key become bytes until the first character that is no hex digit.
    const auto ensure = [this](qsizetype size) {
        if (size > m_bytes.size())
            m_bytes.resize(std::max(size, 2 * m_bytes.size()));
    };
    qsizetype i = 2;
    qsizetype n = 0;
#if defined(TANSY_DECODER_SSE2)
    const __m128i k = _mm_set1_epi8(static_cast<char>(key));
    for (; i + 32 <= available; i += 32, n += 16) {
        ensure(n + 16);
        __m128i bad = _mm_setzero_si128();
        const __m128i lo = pairs(src + i, bad);
        const __m128i hi = pairs(src + i + 16, bad);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(m_bytes.data() + n),
                         _mm_xor_si128(_mm_packus_epi16(lo, hi), k));
        if (_mm_movemask_epi8(bad) != 0)
            break; // the pairs from the stop on are read again one by one below
    }
#endif
    for (; i + 1 < available; i += 2, ++n) {
        const int hi = kHex[src[i]], lo = kHex[src[i + 1]];
        if ((hi | lo) < 0)
            break;
        ensure(n + 1);
        m_bytes.data()[n] = static_cast<char>((hi << 4 | lo) ^ key);
    }
    ensure(n + kBlock + 1); // writeText() pads the last block
    // i is at the first pair with a character that is no hex digit, or at the end.
    if (i == available || src[i] == '\r') {
        m_wellFormed = true;
        m_count = n;
        return i;
    }
    return lineEnd(i); // an odd digit, a stray character or a lone LF: the general rule reads it
}

qsizetype LineDecoder::writeText(char16_t* out, QVector<int>& columnStarts) {
    const qsizetype n = m_count;
    auto* bytes = reinterpret_cast<unsigned char*>(m_bytes.data());
    // Whole blocks, plus one byte so that the last character can read the byte after it.
    const qsizetype padded = (n + kBlock - 1) / kBlock * kBlock + 1;
    std::memset(bytes + n, 0, static_cast<size_t>(padded - n)); // no lead, no TAB, no trail

    const AnsiCodec::Lookup cp = AnsiCodec::lookup();
    char16_t* dst = out;
    columnStarts.append(0);
    quint64 carry = 0; // 1 when the previous block ended in a lead byte: its trail opens this block
    for (qsizetype base = 0; base < n; base += kBlock) {
        const unsigned char* b = bytes + base;
        quint64 leadRange, tabs, notTrail;
        blockMasks(b, leadRange, tabs, notTrail);
        // A byte is a lead when it is in the lead range and is not itself a trail. In each run of
        // lead-range bytes the leads are every other byte from the run's start, so a run that
        // starts on an odd bit takes the odd bits. Adding the run's start bit clears the run.
        const quint64 runs = leadRange & ~carry;
        const quint64 runStarts = runs & ~(runs << 1);
        const quint64 oddRuns = runs & ~(runs + (runStarts & ~kEvenBits));
        // A lead whose next byte can never trail stands alone. Only the last lead of a run can
        // meet one, so the parity above holds. The zero padding ends the line that way too.
        const quint64 nextNotTrail = (notTrail >> 1) | (quint64(!isTrail(b[kBlock])) << 63);
        const quint64 leads = runs & (kEvenBits ^ oddRuns) & ~nextNotTrail;
        const quint64 trails = (leads << 1) | carry;
        carry = leads >> 63;

        const qsizetype count = n - base < kBlock ? n - base : kBlock;
        const quint64 valid = count == kBlock ? ~quint64(0) : (quint64(1) << count) - 1;
        const quint64 chars = valid & ~trails;

        // Columns: a TAB that starts a character ends a column; the next begins after it.
        const int before = static_cast<int>(dst - out);
        for (quint64 t = tabs & chars; t != 0; t &= t - 1) {
            const quint64 below = (quint64(1) << qCountTrailingZeroBits(t)) - 1;
            columnStarts.append(before + bitCount(chars & below) + 1);
        }

        quint16 index[kBlock];
        tableIndexes(b, leads, index);
        // Eight bytes at a time, always eight stores, so no branch depends on the text; stores
        // past the last character land in the slack and are overwritten or dropped.
        for (int g = 0; g < (count + 7) / 8; ++g) {
            const Positions& at = kPositions[(chars >> (8 * g)) & 0xFF];
            const quint16* idx = index + 8 * g;
            for (int k = 0; k < 8; ++k)
                dst[k] = cp.combined[idx[at.offset[k]]];
            dst += at.count;
        }
    }
    return dst - out;
}

qsizetype LineDecoder::decode(const char* data, qsizetype size, char16_t* out, QVector<int>& columnStarts) {
    if (readLine(data, size) != size || !m_wellFormed)
        return -1;
    return writeText(out, columnStarts);
}
