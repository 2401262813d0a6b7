/*
 * Maps UTF-16 text to half-width forms one code unit at a time. convert looks each unit up in a
 * table sorted by code point, using binary search, and appends one or two replacement units, so a
 * voiced kana such as ガ becomes ｶ plus ﾞ and the text can grow. asciiForms applies only the
 * arithmetic shift for the full-width ASCII block and the ideographic space, so its output has
 * exactly the input's length. Units without an entry, surrogate halves included, are copied
 * unchanged, which keeps surrogate pairs intact.
 */
#include "store/HalfWidth.h"

#include <algorithm>
#include <iterator>

namespace {

// One table entry: the full-width code unit and its zero-terminated replacement of one or two
// units.
struct Narrow {
    char16_t wide;
    const char16_t* narrow; // one character, or a kana followed by its sound mark
};

// Every character that changes, in code point order. Katakana without a half-width form (ヮ, ヰ,
// ヱ, ヵ, ヶ, ヸ, ヹ) are left out on purpose and stay as they are, like every other character.
constexpr Narrow kTable[] = {
    {u'\u3000', u" "}, {u'、', u"､"},  {u'。', u"｡"},  {u'「', u"｢"},  {u'」', u"｣"},  {u'゛', u"ﾞ"},
    {u'゜', u"ﾟ"},     {u'ァ', u"ｧ"},  {u'ア', u"ｱ"},  {u'ィ', u"ｨ"},  {u'イ', u"ｲ"},  {u'ゥ', u"ｩ"},
    {u'ウ', u"ｳ"},     {u'ェ', u"ｪ"},  {u'エ', u"ｴ"},  {u'ォ', u"ｫ"},  {u'オ', u"ｵ"},  {u'カ', u"ｶ"},
    {u'ガ', u"ｶﾞ"},    {u'キ', u"ｷ"},  {u'ギ', u"ｷﾞ"}, {u'ク', u"ｸ"},  {u'グ', u"ｸﾞ"}, {u'ケ', u"ｹ"},
    {u'ゲ', u"ｹﾞ"},    {u'コ', u"ｺ"},  {u'ゴ', u"ｺﾞ"}, {u'サ', u"ｻ"},  {u'ザ', u"ｻﾞ"}, {u'シ', u"ｼ"},
    {u'ジ', u"ｼﾞ"},    {u'ス', u"ｽ"},  {u'ズ', u"ｽﾞ"}, {u'セ', u"ｾ"},  {u'ゼ', u"ｾﾞ"}, {u'ソ', u"ｿ"},
    {u'ゾ', u"ｿﾞ"},    {u'タ', u"ﾀ"},  {u'ダ', u"ﾀﾞ"}, {u'チ', u"ﾁ"},  {u'ヂ', u"ﾁﾞ"}, {u'ッ', u"ｯ"},
    {u'ツ', u"ﾂ"},     {u'ヅ', u"ﾂﾞ"}, {u'テ', u"ﾃ"},  {u'デ', u"ﾃﾞ"}, {u'ト', u"ﾄ"},  {u'ド', u"ﾄﾞ"},
    {u'ナ', u"ﾅ"},     {u'ニ', u"ﾆ"},  {u'ヌ', u"ﾇ"},  {u'ネ', u"ﾈ"},  {u'ノ', u"ﾉ"},  {u'ハ', u"ﾊ"},
    {u'バ', u"ﾊﾞ"},    {u'パ', u"ﾊﾟ"}, {u'ヒ', u"ﾋ"},  {u'ビ', u"ﾋﾞ"}, {u'ピ', u"ﾋﾟ"}, {u'フ', u"ﾌ"},
    {u'ブ', u"ﾌﾞ"},    {u'プ', u"ﾌﾟ"}, {u'ヘ', u"ﾍ"},  {u'ベ', u"ﾍﾞ"}, {u'ペ', u"ﾍﾟ"}, {u'ホ', u"ﾎ"},
    {u'ボ', u"ﾎﾞ"},    {u'ポ', u"ﾎﾟ"}, {u'マ', u"ﾏ"},  {u'ミ', u"ﾐ"},  {u'ム', u"ﾑ"},  {u'メ', u"ﾒ"},
    {u'モ', u"ﾓ"},     {u'ャ', u"ｬ"},  {u'ヤ', u"ﾔ"},  {u'ュ', u"ｭ"},  {u'ユ', u"ﾕ"},  {u'ョ', u"ｮ"},
    {u'ヨ', u"ﾖ"},     {u'ラ', u"ﾗ"},  {u'リ', u"ﾘ"},  {u'ル', u"ﾙ"},  {u'レ', u"ﾚ"},  {u'ロ', u"ﾛ"},
    {u'ワ', u"ﾜ"},     {u'ヲ', u"ｦ"},  {u'ン', u"ﾝ"},  {u'ヴ', u"ｳﾞ"}, {u'ヷ', u"ﾜﾞ"}, {u'ヺ', u"ｦﾞ"},
    {u'・', u"･"},     {u'ー', u"ｰ"},  {u'！', u"!"},  {u'＂', u"\""}, {u'＃', u"#"},  {u'＄', u"$"},
    {u'％', u"%"},     {u'＆', u"&"},  {u'＇', u"\'"}, {u'（', u"("},  {u'）', u")"},  {u'＊', u"*"},
    {u'＋', u"+"},     {u'，', u","},  {u'－', u"-"},  {u'．', u"."},  {u'／', u"/"},  {u'０', u"0"},
    {u'１', u"1"},     {u'２', u"2"},  {u'３', u"3"},  {u'４', u"4"},  {u'５', u"5"},  {u'６', u"6"},
    {u'７', u"7"},     {u'８', u"8"},  {u'９', u"9"},  {u'：', u":"},  {u'；', u";"},  {u'＜', u"<"},
    {u'＝', u"="},     {u'＞', u">"},  {u'？', u"?"},  {u'＠', u"@"},  {u'Ａ', u"A"},  {u'Ｂ', u"B"},
    {u'Ｃ', u"C"},     {u'Ｄ', u"D"},  {u'Ｅ', u"E"},  {u'Ｆ', u"F"},  {u'Ｇ', u"G"},  {u'Ｈ', u"H"},
    {u'Ｉ', u"I"},     {u'Ｊ', u"J"},  {u'Ｋ', u"K"},  {u'Ｌ', u"L"},  {u'Ｍ', u"M"},  {u'Ｎ', u"N"},
    {u'Ｏ', u"O"},     {u'Ｐ', u"P"},  {u'Ｑ', u"Q"},  {u'Ｒ', u"R"},  {u'Ｓ', u"S"},  {u'Ｔ', u"T"},
    {u'Ｕ', u"U"},     {u'Ｖ', u"V"},  {u'Ｗ', u"W"},  {u'Ｘ', u"X"},  {u'Ｙ', u"Y"},  {u'Ｚ', u"Z"},
    {u'［', u"["},     {u'＼', u"\\"}, {u'］', u"]"},  {u'＾', u"^"},  {u'＿', u"_"},  {u'｀', u"`"},
    {u'ａ', u"a"},     {u'ｂ', u"b"},  {u'ｃ', u"c"},  {u'ｄ', u"d"},  {u'ｅ', u"e"},  {u'ｆ', u"f"},
    {u'ｇ', u"g"},     {u'ｈ', u"h"},  {u'ｉ', u"i"},  {u'ｊ', u"j"},  {u'ｋ', u"k"},  {u'ｌ', u"l"},
    {u'ｍ', u"m"},     {u'ｎ', u"n"},  {u'ｏ', u"o"},  {u'ｐ', u"p"},  {u'ｑ', u"q"},  {u'ｒ', u"r"},
    {u'ｓ', u"s"},     {u'ｔ', u"t"},  {u'ｕ', u"u"},  {u'ｖ', u"v"},  {u'ｗ', u"w"},  {u'ｘ', u"x"},
    {u'ｙ', u"y"},     {u'ｚ', u"z"},  {u'｛', u"{"},  {u'｜', u"|"},  {u'｝', u"}"},  {u'～', u"~"},
};

// Checked at compile time because convert's binary search misses entries in an unsorted table;
// equal neighbours fail too, so each code point appears once.
constexpr bool sortedByCodePoint() {
    for (std::size_t i = 1; i < std::size(kTable); ++i)
        if (!(kTable[i - 1].wide < kTable[i].wide))
            return false;
    return true;
}
static_assert(sortedByCodePoint(), "the table is searched by halving");

} // namespace

QString HalfWidth::convert(QStringView text) {
    QString out;
    out.reserve(text.size() + 8);
    for (const QChar qc : text) {
        const char16_t c = qc.unicode();
        // Every entry is at or above U+3000, so ASCII, Latin and other lower text skips the
        // search.
        if (c < kTable[0].wide) {
            out.append(qc);
            continue;
        }
        // Finds the first entry not below c, which is a hit only when its code point equals c:
        // hiragana あ (U+3042) lands on ァ (U+30A1) and is copied as is.
        const auto it = std::lower_bound(std::begin(kTable), std::end(kTable), c,
                                         [](const Narrow& e, char16_t v) { return e.wide < v; });
        if (it == std::end(kTable) || it->wide != c) {
            out.append(qc);
            continue;
        }
        // Copies the replacement up to its terminating zero: ガ appends ｶ then ﾞ, two units for
        // one.
        for (const char16_t* p = it->narrow; *p; ++p)
            out.append(QChar(*p));
    }
    return out;
}

QString HalfWidth::asciiForms(QStringView text) {
    // Uninitialized is enough because the loop writes exactly one unit per input unit, filling
    // every slot.
    QString out(text.size(), Qt::Uninitialized);
    QChar* p = out.data();
    for (const QChar qc : text) {
        const char16_t c = qc.unicode();
        // U+FF01-U+FF5E lie 0xFEE0 above ASCII 0x21-0x7E, so Ａ U+FF21 minus 0xFEE0 is 0x41, A;
        // half-width katakana and everything else pass through.
        if (c >= 0xFF01 && c <= 0xFF5E)
            *p++ = QChar(char16_t(c - 0xFEE0));
        else if (c == 0x3000)
            *p++ = QLatin1Char(' ');
        else
            *p++ = qc;
    }
    return out;
}
