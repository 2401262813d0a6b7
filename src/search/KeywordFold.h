#pragma once

#include <QString>
#include <QStringView>

// The forms a keyword and a column are compared in, so that what a person types matches however
// the data spells it: hiragana become katakana, half-width katakana become full-width (a kana and
// its separate sound mark become one voiced kana), full-width ASCII becomes ASCII and the
// ideographic space an ASCII space. Letter case stays as it is.
class KeywordFold {
public:
    // The typed keyword without its surrounding spaces of either width, folded.
    static QString keyword(QStringView typed);
    static QString fold(QStringView text);
    // Folds into out (its capacity is reused); returns text itself when nothing changes, else out.
    static QStringView fold(QStringView text, QString& out);
};
