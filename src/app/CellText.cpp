/*
 * Writes table-cell values as HTML, escaping markup characters and, when a value is wider than its
 * column's line, wrapping each number with its leading letters and unit in nobr tags so no line
 * break falls inside them. appendKeepingNumbers scans the value once. Text that is neither digit
 * nor letter is gathered from plainFrom and written escaped in one piece. Each letter run is
 * measured with runEnd. When a digit follows the run, the number and its unit (unitEnd) go to
 * appendQuantity, which uses widthOf and kKeptWidth to choose which pieces stay together.
 */
#include "app/CellText.h"

namespace {

bool isDigit(char16_t c) {
    return (c >= u'0' && c <= u'9') || (c >= u'０' && c <= u'９');
}

// Letters of units and Latin words: Latin, Greek, roman numerals, per cent.
bool isLetter(char16_t c) {
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'Ａ' && c <= u'Ｚ') ||
           (c >= u'ａ' && c <= u'ｚ') || (c >= 0x0391 && c <= 0x03C9) || c == 0x00B5 || c == u'%' ||
           c == u'％' || (c >= 0x2160 && c <= 0x217F);
}

bool isNumberSeparator(char16_t c) {
    // Separators join only between two members of a run, so "2.5" and "1,000" stay one number
    // while a trailing "2." ends before its dot.
    return c == u'.' || c == u',' || c == u'．' || c == u'，';
}

bool isKatakana(char16_t c) {
    return (c >= 0x30A1 && c <= 0x30FA) || c == 0x30FC;
}

bool isKanji(char16_t c) {
    return (c >= 0x4E00 && c <= 0x9FFF) || c == 0x3005;
}

// End of a run of chars that pass `in`, with single joiners between two of them.
template <typename In, typename Joins> qsizetype runEnd(QStringView v, qsizetype i, In in, Joins joins) {
    // Example: "２．５ｍｇ" from 0 with isDigit: "２" is taken, "．" is joined because a digit follows
    // it, "５" is taken, and "ｍ" stops the run at 3. A joiner at start is never taken, because i >
    // start is required.
    const qsizetype n = v.size();
    const qsizetype start = i;
    while (i < n) {
        const char16_t c = v[i].unicode();
        if (in(c))
            ++i;
        else if (i > start && joins(c) && i + 1 < n && in(v[i + 1].unicode()))
            ++i;
        else
            break;
    }
    return i;
}

// The unit after a number: letters ("ｍｇ", "ｍｇ／ｍＬ"), else a short katakana or kanji counter
// ("カプセル", "錠", "国際単位"). Longer kana or kanji are words of their own.
qsizetype unitEnd(QStringView v, qsizetype i) {
    const qsizetype n = v.size();
    // Slash-joined letters make one unit, so "ｍｇ／ｍＬ" is taken whole; a trailing slash is left out.
    const qsizetype letters = runEnd(v, i, isLetter, [](char16_t c) { return c == u'/' || c == u'／'; });
    // A counter is looked for only when no letter unit follows the number.
    if (letters > i || i >= n)
        return letters;
    constexpr qsizetype kCounter = 5;
    const char16_t c = v[i].unicode();
    const auto never = [](char16_t) { return false; };
    qsizetype end = i;
    if (isKatakana(c))
        end = runEnd(v, i, isKatakana, never);
    else if (isKanji(c))
        end = runEnd(v, i, isKanji, never);
    // "カプセル" is 4 characters and is kept as a unit; a 6-character kana run gives i, so the number
    // has no unit.
    return end - i <= kCounter ? end : i;
}

void appendKept(QString& out, QStringView piece) {
    // A single character has no break inside it, so it needs no nobr.
    if (piece.size() < 2) {
        CellText::appendEscaped(out, piece);
        return;
    }
    // nobr rather than a styled span: no style sheet needed, and fewer bytes on long lists.
    out += QLatin1String("<nobr>");
    CellText::appendEscaped(out, piece);
    out += QLatin1String("</nobr>");
}

// value[from, to) is leading letters [from, number), a number [number, unit) and its unit
// [unit, to), joined while they fit; the number alone is never split.
void appendQuantity(QString& out, QStringView value, qsizetype from, qsizetype number, qsizetype unit,
                    qsizetype to) {
    const auto piece = [&](qsizetype a, qsizetype b) { return value.mid(a, b - a); };
    const int l = CellText::widthOf(piece(from, number));
    const int n = CellText::widthOf(piece(number, unit));
    const int u = CellText::widthOf(piece(unit, to));
    const int kept = CellText::kKeptWidth;
    const auto word = [&](qsizetype a, qsizetype b, int width) {
        if (width <= kept)
            appendKept(out, piece(a, b));
        else
            CellText::appendEscaped(out, piece(a, b));
    };
    // Example: "２．５ｍｇ" has l 0, n 36 and u 24; the total of 60 fits 72, so it is written as one
    // nobr. "R8.3.31" before "まで" has l 8, n 48 and no unit: 56, also kept whole.
    if (l + n + u <= kept) {
        appendKept(out, piece(from, to));
    } else if (n + u <= kept) {
        word(from, number, l);
        appendKept(out, piece(number, to));
    } else if (l + n <= kept) {
        appendKept(out, piece(from, unit));
        word(unit, to, u);
    } else {
        word(from, number, l);
        appendKept(out, piece(number, unit));
        word(unit, to, u);
    }
}

} // namespace

int CellText::widthOf(QStringView text) {
    int width = 0;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // Every code point from 0x1100 up counts 12, except those in 0xFF61–0xFF9F, which count 8
        // like ASCII; "２．５ｍｇ" gives 60.
        width += (u >= 0x1100 && !(u >= 0xFF61 && u <= 0xFF9F)) ? 12 : 8;
    }
    return width;
}

void CellText::appendEscaped(QString& out, QStringView value) {
    for (const QChar c : value) {
        // Both quote marks are escaped, so the result also fits attributes quoted either way.
        switch (c.unicode()) {
        case '&':
            out += QLatin1String("&amp;");
            break;
        case '<':
            out += QLatin1String("&lt;");
            break;
        case '>':
            out += QLatin1String("&gt;");
            break;
        case '"':
            out += QLatin1String("&quot;");
            break;
        case '\'':
            out += QLatin1String("&#39;");
            break;
        default:
            out += c;
        }
    }
}

void CellText::appendKeepingNumbers(QString& out, QStringView value, int lineWidth) {
    // size times 12 is the widest any value can measure, so short values skip the widthOf loop;
    // the default lineWidth of 0 never takes this path, and every value is then split.
    if (lineWidth > 0 && (value.size() * 12 <= lineWidth || widthOf(value) <= lineWidth)) {
        appendEscaped(out, value);
        return;
    }
    const qsizetype n = value.size();
    qsizetype plainFrom = 0;
    qsizetype i = 0;
    while (i < n) {
        const char16_t c = value[i].unicode();
        // Other characters are not copied here; they are written later as one escaped piece
        // starting at plainFrom.
        if (!isDigit(c) && !isLetter(c)) {
            ++i;
            continue;
        }
        appendEscaped(out, value.mid(plainFrom, i - plainFrom));
        const qsizetype start = i;
        // When the run starts with a digit, lettersEnd equals start and the letter piece has width
        // 0.
        const qsizetype lettersEnd = runEnd(value, i, isLetter, isNumberSeparator);
        if (lettersEnd < n && isDigit(value[lettersEnd].unicode())) {
            const qsizetype numberEnd = runEnd(value, lettersEnd, isDigit, isNumberSeparator);
            const qsizetype end = unitEnd(value, numberEnd);
            appendQuantity(out, value, start, lettersEnd, numberEnd, end);
            i = end;
        } else {
            // Letters with no number are kept whole only while their width fits kKeptWidth.
            const QStringView word = value.mid(start, lettersEnd - start);
            if (widthOf(word) <= kKeptWidth)
                appendKept(out, word);
            else
                appendEscaped(out, word);
            i = lettersEnd;
        }
        plainFrom = i;
    }
    // Flushes the plain text after the last run, or the whole value when it has no digit or
    // letter.
    appendEscaped(out, value.mid(plainFrom));
}
