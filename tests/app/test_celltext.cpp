/*
 * Checks that CellText::appendKeepingNumbers writes a cell value as escaped HTML and wraps
 * numbers, units and Latin words in nobr tags, so that the browser cannot break inside them. Each
 * data row gives a value and the exact HTML expected. The same test then strips the tags and
 * compares the rest with PageText::escape, so wrapping can never add or drop text. A second table
 * passes a line width, below which a value is written plain. A last check ties appendEscaped to
 * the page's escaping.
 */
#include "app/CellText.h"
#include "app/PageText.h"

#include <QRegularExpression>
#include <QTest>

class TestCellText : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Where the browser may break a value: never inside a number, and not inside a unit or a Latin
    // word while it fits the narrowest column.
    void keepingNumbers_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("html");
        // The amount and its count form two kept pieces, so a break may fall only between ２．５ｍｇ
        // and １錠.
        QTest::newRow("strength: amount, then count") << "２．５ｍｇ１錠"
                                                      << "<nobr>２．５ｍｇ</nobr><nobr>１錠</nobr>";
        QTest::newRow("katakana counter") << "５０ｍｇ１カプセル"
                                          << "<nobr>５０ｍｇ</nobr><nobr>１カプセル</nobr>";
        QTest::newRow("percent and millilitres")
            << "１％０．４ｍＬ１筒"
            << "<nobr>１％</nobr><nobr>０．４ｍＬ</nobr><nobr>１筒</nobr>";
        // Half-width digits keep their dots and the era letter in one piece, while the words and
        // spaces around them stay breakable.
        QTest::newRow("transitional date keeps its era letter")
            << "局 2025.05 収載 経過措置 R8.3.31まで"
            << "局 <nobr>2025.05</nobr> 収載 経過措置 <nobr>R8.3.31</nobr>まで";
        QTest::newRow("price") << "3888640.7"
                               << "<nobr>3888640.7</nobr>";
        QTest::newRow("thousands and a long unit word: break between them only")
            << "１，５００国際単位１瓶（溶解液付）"
            << "<nobr>１，５００</nobr><nobr>国際単位</nobr><nobr>１瓶</nobr>（溶解液付）";
        // The unit is left outside the kept piece here, but the number itself is never split.
        QTest::newRow("number wider than a column still whole") << "１３．７０４６ｇ"
                                                                << "<nobr>１３．７０４６</nobr>ｇ";
        QTest::newRow("number and compound unit too wide together")
            << "１１４．３ｍｇ／ｍＬ"
            << "<nobr>１１４．３</nobr><nobr>ｍｇ／ｍＬ</nobr>";
        QTest::newRow("letters, number and unit each whole")
            << "ＨＣＧ１０，０００単位"
            << "<nobr>ＨＣＧ</nobr><nobr>１０，０００</nobr><nobr>単位</nobr>";
        QTest::newRow("brand: Latin word and strength")
            << "ロキソプロフェンＮａ細粒１０％「サワイ」"
            << "ロキソプロフェン<nobr>Ｎａ</nobr>細粒<nobr>１０％</nobr>「サワイ」";
        // ｐＨ４ stays one piece, and the long kanji run after the digit is not taken as its counter.
        QTest::newRow("long kanji after a number is no counter")
            << "ｐＨ４処理酸性人免疫グロブリン"
            << "<nobr>ｐＨ４</nobr>処理酸性人免疫グロブリン";
        QTest::newRow("dotted letters") << "（Ａ．Ｂ．Ｅ型各１万単位）"
                                        << "（<nobr>Ａ．Ｂ．Ｅ</nobr>型各<nobr>１万単位</nobr>）";
        // 回 joins the number as a counter, but the hiragana after it does not.
        QTest::newRow("hiragana is not a counter") << "１回まで"
                                                   << "<nobr>１回</nobr>まで";
        // A point with no digit after it ends the number, so each lone digit is a single character
        // and gets no tag.
        QTest::newRow("a trailing point is not part of the number") << "1. 2"
                                                                    << "1. 2";
        QTest::newRow("single characters need nothing") << "1<2 & \"a\""
                                                        << "1&lt;2 &amp; &quot;a&quot;";
        // The angle brackets come out as entities, and 10mg between them is still kept whole.
        QTest::newRow("markup around a kept piece") << "<b>10mg</b>"
                                                    << "&lt;b&gt;<nobr>10mg</nobr>&lt;/b&gt;";
        QTest::newRow("empty") << ""
                               << "";
    }
    void keepingNumbers() {
        QFETCH(QString, value);
        QFETCH(QString, html);
        // Starting with text already in out shows that the call appends to it rather than
        // replacing it.
        QString out = QStringLiteral("<td>");
        CellText::appendKeepingNumbers(out, value);
        QCOMPARE(out, QStringLiteral("<td>") + html);
        // Nothing lost or added but the tags: the text is the escaped value.
        static const QRegularExpression tags(QStringLiteral("</?nobr>"));
        // Removing only the nobr tags must leave exactly the escaped value.
        QCOMPARE(QString(html).remove(tags), PageText::escape(value));
    }

    // A value that fits its column's line cannot break and is written as it stands.
    void valuesThatFitStayPlain_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("lineWidth");
        QTest::addColumn<QString>("html");
        QTest::newRow("fits") << "２．５ｍｇ１錠" << 84 << "２．５ｍｇ１錠";
        // With seven full-width characters, 84 is the narrowest width that keeps the value plain.
        // At 83 it is split just as it is with no width given.
        QTest::newRow("one character too wide")
            << "２．５ｍｇ１錠" << 83 << "<nobr>２．５ｍｇ</nobr><nobr>１錠</nobr>";
        // At 79 the mixed half- and full-width value no longer fits and the date is wrapped; at 80
        // it is written plain.
        QTest::newRow("half-width counted generously") << "R8.3.31まで" << 79 << "<nobr>R8.3.31</nobr>まで";
        QTest::newRow("half-width that fits") << "R8.3.31まで" << 80 << "R8.3.31まで";
        // A value that fits is still escaped.
        QTest::newRow("fits, still escaped") << "<1mg>" << 60 << "&lt;1mg&gt;";
    }
    void valuesThatFitStayPlain() {
        QFETCH(QString, value);
        QFETCH(int, lineWidth);
        QFETCH(QString, html);
        QString out;
        CellText::appendKeepingNumbers(out, value, lineWidth);
        QCOMPARE(out, html);
    }

    void escapedLikeThePage() {
        const QString value = QStringLiteral("<a href=\"x\">'&'</a>");
        QString out;
        // Tags, double and single quotes and ampersands must come out exactly as the page escaping
        // writes them.
        CellText::appendEscaped(out, value);
        QCOMPARE(out, PageText::escape(value));
    }
};

// Needs no window system, because these checks only build strings.
QTEST_GUILESS_MAIN(TestCellText)
#include "test_celltext.moc"
