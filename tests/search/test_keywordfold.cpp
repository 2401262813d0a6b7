/*
 * Checks KeywordFold. It folds hiragana into katakana, and half-width katakana and sound marks
 * into their full-width forms. It also folds full-width ASCII letters, digits, signs and the
 * ideographic space into ASCII, leaving kanji, plain ASCII and letter case unchanged. Each fold
 * row is checked three ways: the plain overload, the overload that writes into a reused buffer,
 * and a second fold that must change nothing. A separate test holds the width forms to Qt's NFKC
 * normalization, and the keyword rows check that spaces of both widths are trimmed from the ends
 * before folding.
 */
#include "search/KeywordFold.h"

#include <QTest>

class TestKeywordFold : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void fold_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("folded");
        QTest::newRow("katakana stays") << "アスピリン"
                                        << "アスピリン";
        // Each hiragana maps to the katakana of the same sound, including the voiced ぴ, which
        // becomes ピ as a single character.
        QTest::newRow("hiragana") << "あすぴりん"
                                  << "アスピリン";
        QTest::newRow("small hiragana and ゔ") << "ぁっゃゎゔ"
                                               << "ァッャヮヴ";
        QTest::newRow("iteration marks") << "ゝゞ"
                                         << "ヽヾ";
        QTest::newRow("half-width katakana") << "ｱｽﾋﾟﾘﾝ"
                                             << "アスピリン";
        // Each half-width kana followed by a half-width voiced mark combines into one full-width
        // voiced kana, so fifteen pairs give fifteen characters.
        QTest::newRow("half-width voiced") << "ｶﾞｷﾞｸﾞｹﾞｺﾞｻﾞｼﾞｽﾞｾﾞｿﾞﾀﾞﾁﾞﾂﾞﾃﾞﾄﾞ"
                                           << "ガギグゲゴザジズゼゾダヂヅデド";
        QTest::newRow("half-width semi-voiced and ヴ") << "ﾊﾞﾊﾟﾋﾟﾌﾟﾍﾟﾎﾟｳﾞ"
                                                       << "バパピプペポヴ";
        // A mark after a kana that has no voiced form does not combine: it widens on its own, so
        // ｱﾞ becomes ア followed by ゛.
        QTest::newRow("mark after a kana without a voiced form") << "ｱﾞﾏﾟ"
                                                                 << "ア゛マ゜";
        // A mark with no kana before it still widens, so a lone ﾞ gives ゛.
        QTest::newRow("mark alone") << "ﾞ"
                                    << "゛";
        QTest::newRow("half-width signs") << "｢ｰ｣､｡･"
                                          << "「ー」、。・";
        QTest::newRow("full-width letters and digits") << "ＯＤ錠１０ｍｇ"
                                                       << "OD錠10mg";
        QTest::newRow("full-width signs") << "（＋）／％"
                                          << "(+)/%";
        QTest::newRow("ideographic space") << "a　b"
                                           << "a b";
        QTest::newRow("case stays") << "Ｍｇ"
                                    << "Mg";
        QTest::newRow("kanji and ASCII stay") << "塩酸 abc 123"
                                              << "塩酸 abc 123";
        // Empty input folds to empty output.
        QTest::newRow("empty") << ""
                               << "";
    }
    void fold() {
        QFETCH(QString, text);
        QFETCH(QString, folded);
        QCOMPARE(KeywordFold::fold(text), folded);
        // The buffer starts out holding unrelated text, so the buffer overload must give exactly
        // the folded text with nothing stale left from before.
        QString buffer = QStringLiteral("left over from before");
        QCOMPARE(KeywordFold::fold(text, buffer).toString(), folded);
        // Folding twice changes nothing more.
        QCOMPARE(KeywordFold::fold(folded), folded);
    }

    // The half-width and full-width forms agree with Unicode's own compatibility mapping, one
    // character at a time and for every kana followed by a sound mark.
    void widthFormsAgreeWithUnicode() {
        // U+FF01 to U+FF9D spans the full-width ASCII forms and the half-width signs and katakana;
        // each single character must fold exactly as NFKC maps it.
        for (char16_t c = 0xFF01; c <= 0xFF9D; ++c) {
            // U+FF5F and U+FF60 are skipped, so fold is not held to NFKC for those two.
            if (c > 0xFF5E && c < 0xFF61)
                continue;
            const QString one(QChar{c});
            QCOMPARE(KeywordFold::fold(one), one.normalized(QString::NormalizationForm_KC));
        }
        // Every half-width kana from U+FF66 to U+FF9D is paired with each half-width sound mark,
        // U+FF9E and U+FF9F.
        for (char16_t kana = 0xFF66; kana <= 0xFF9D; ++kana) {
            for (const char16_t mark : {char16_t(0xFF9E), char16_t(0xFF9F)}) {
                const QString pair = QString(QChar{kana}) + QChar{mark};
                const QString composed = pair.normalized(QString::NormalizationForm_KC);
                // When NFKC composes the pair into one character, fold must give that character;
                // otherwise fold keeps two characters, as in the ｱﾞ row.
                if (composed.size() == 1)
                    QCOMPARE(KeywordFold::fold(pair), composed);
                else
                    QCOMPARE(KeywordFold::fold(pair).size(), 2);
            }
        }
    }

    void keyword_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("keyword");
        QTest::newRow("spaces of both widths around") << " 　ろきそ　 "
                                                      << "ロキソ";
        // Only the ends are trimmed; the inner ideographic space survives trimming and then folds
        // to a plain space.
        QTest::newRow("inner space stays") << "　塩酸　ﾛｷｿ "
                                           << "塩酸 ロキソ";
        QTest::newRow("only spaces") << " 　 "
                                     << "";
        // Only ordinary and ideographic spaces are trimmed: the leading tab stays, while the
        // full-width a after it still folds.
        QTest::newRow("tab is no space") << "\tａ"
                                         << "\ta";
        QTest::newRow("untouched") << "112"
                                   << "112";
    }
    void keyword() {
        QFETCH(QString, typed);
        QFETCH(QString, keyword);
        QCOMPARE(KeywordFold::keyword(typed), keyword);
    }
};

// Runs the tests without creating any application object.
QTEST_APPLESS_MAIN(TestKeywordFold)
#include "test_keywordfold.moc"
