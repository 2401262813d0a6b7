#include "search/KeywordFold.h"

namespace {

// U+FF61..U+FF9F, the half-width forms of the Japanese signs and katakana, in their full width.
constexpr char16_t kFullWidth[] = u"。「」、・ヲァィゥェォャュョッーアイウエオカキクケコサシスセソタチツテト"
                                  u"ナニヌネノハヒフヘホマミムメモヤユヨラリルレロワン゛゜";
static_assert(sizeof(kFullWidth) / sizeof(char16_t) == 0xFF9F - 0xFF61 + 2);

constexpr char16_t kVoicedMark = 0xFF9E;
constexpr char16_t kSemiVoicedMark = 0xFF9F;

bool isSpace(char16_t c) {
    return c == u' ' || c == 0x3000;
}

// The character itself, or what it folds to, for characters that fold on their own.
char16_t foldOne(char16_t c) {
    if (c >= 0x3041 && c <= 0x3096) // hiragana
        return char16_t(c + 0x60);
    if (c == 0x309D || c == 0x309E) // ゝ ゞ
        return char16_t(c + 0x60);
    if (c >= 0xFF01 && c <= 0xFF5E) // full-width ASCII
        return char16_t(c - 0xFEE0);
    if (c == 0x3000)
        return u' ';
    if (c >= 0xFF61 && c <= 0xFF9F)
        return kFullWidth[c - 0xFF61];
    return c;
}

bool needsFold(char16_t c) {
    return (c >= 0x3041 && c <= 0x3096) || c == 0x309D || c == 0x309E || (c >= 0xFF01 && c <= 0xFF5E) ||
           c == 0x3000 || (c >= 0xFF61 && c <= 0xFF9F);
}

// The voiced (mark ﾞ) or semi-voiced (mark ﾟ) form of a full-width katakana, or 0 when it has none.
char16_t voiced(char16_t kana, char16_t mark) {
    if (mark == kVoicedMark) {
        if ((kana >= u'カ' && kana <= u'チ' && (kana - u'カ') % 2 == 0) || kana == u'ツ' || kana == u'テ' ||
            kana == u'ト' || (kana >= u'ハ' && kana <= u'ホ' && (kana - u'ハ') % 3 == 0))
            return char16_t(kana + 1);
        if (kana == u'ウ')
            return u'ヴ';
        if (kana == u'ワ')
            return u'ヷ';
        if (kana == u'ヲ')
            return u'ヺ';
        return 0;
    }
    if (kana >= u'ハ' && kana <= u'ホ' && (kana - u'ハ') % 3 == 0)
        return char16_t(kana + 2);
    return 0;
}

} // namespace

QStringView KeywordFold::fold(QStringView text, QString& out) {
    qsizetype first = 0;
    while (first < text.size() && !needsFold(text[first].unicode()))
        ++first;
    if (first == text.size())
        return text;
    out.resize(0);
    out += text.left(first);
    for (qsizetype i = first; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        const char16_t folded = foldOne(c);
        // A half-width kana and the sound mark after it are one voiced kana.
        if (c >= 0xFF66 && c <= 0xFF9D && i + 1 < text.size()) {
            const char16_t mark = text[i + 1].unicode();
            if (mark == kVoicedMark || mark == kSemiVoicedMark) {
                if (const char16_t v = voiced(folded, mark)) {
                    out += QChar(v);
                    ++i;
                    continue;
                }
            }
        }
        out += QChar(folded);
    }
    return out;
}

QString KeywordFold::fold(QStringView text) {
    QString out;
    return fold(text, out).toString();
}

QString KeywordFold::keyword(QStringView typed) {
    qsizetype begin = 0, end = typed.size();
    while (begin < end && isSpace(typed[begin].unicode()))
        ++begin;
    while (end > begin && isSpace(typed[end - 1].unicode()))
        --end;
    return fold(typed.mid(begin, end - begin));
}
