#pragma once

#include <QString>
#include <QStringView>

// The half-width form used by the kana index and the print file: full-width katakana become
// half-width katakana (a voiced or semi-voiced kana becomes its base kana plus a separate sound
// mark), full-width Latin letters, digits and ASCII signs become ASCII, the ideographic space a
// space, Japanese punctuation and the long-vowel mark their half-width forms. Everything else,
// kanji and hiragana included, stays as it is.
class HalfWidth {
public:
    static QString convert(QStringView text);
    // Only the full-width Latin letters, digits and ASCII signs become ASCII, and the ideographic
    // space a space: a printed name keeps its full-width kana, which half-width forms set apart
    // from their sound marks.
    static QString asciiForms(QStringView text);
};
