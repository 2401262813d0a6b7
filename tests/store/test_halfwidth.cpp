/*
 * HalfWidth::convert is checked against a table of samples and by a sweep over every BMP code
 * point outside the surrogate range. Full-width ASCII, the ideographic space, four CJK punctuation
 * marks, the two sound marks and katakana with a narrow form become ASCII or half-width katakana.
 * Voiced and semi-voiced kana are split into a base and a separate mark. Everything else comes
 * back unchanged.
 */
#include "store/HalfWidth.h"

#include <QTest>

class TestHalfWidth : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void mapping_data() {
        QTest::addColumn<QString>("in");
        QTest::addColumn<QString>("out");
        QTest::newRow("plain katakana") << QStringLiteral("アスピリン") << QStringLiteral("ｱｽﾋﾟﾘﾝ");
        // Each voiced kana becomes two characters: the narrow base, then the narrow voiced mark.
        QTest::newRow("voiced split") << QStringLiteral("ガギグゲゴ") << QStringLiteral("ｶﾞｷﾞｸﾞｹﾞｺﾞ");
        QTest::newRow("semi-voiced split") << QStringLiteral("パピプペポ") << QStringLiteral("ﾊﾟﾋﾟﾌﾟﾍﾟﾎﾟ");
        QTest::newRow("vu and va, vo") << QStringLiteral("ヴヷヺ") << QStringLiteral("ｳﾞﾜﾞｦﾞ");
        QTest::newRow("small kana") << QStringLiteral("ァィゥェォッャュョ") << QStringLiteral("ｧｨｩｪｫｯｬｭｮ");
        QTest::newRow("long vowel and dot") << QStringLiteral("セフェム・ー") << QStringLiteral("ｾﾌｪﾑ･ｰ");
        QTest::newRow("punctuation") << QStringLiteral("「錠」、。") << QStringLiteral("｢錠｣､｡");
        QTest::newRow("sound marks") << QStringLiteral("゛゜") << QStringLiteral("ﾞﾟ");
        QTest::newRow("ideographic space") << QStringLiteral("塩酸　錠") << QStringLiteral("塩酸 錠");
        QTest::newRow("digits and letters")
            << QStringLiteral("１２３ＡＢＣｘｙｚ") << QStringLiteral("123ABCxyz");
        QTest::newRow("ascii signs") << QStringLiteral("（＂１０ｍｇ＂）％＋－／＼～")
                                     << QStringLiteral("(\"10mg\")%+-/\\~");
        // Characters already in narrow form pass through as they are.
        QTest::newRow("already narrow") << QStringLiteral("ｶﾞ abc 10%") << QStringLiteral("ｶﾞ abc 10%");
        // no half-width form, or not one of the mapped groups: unchanged
        QTest::newRow("hiragana and kanji")
            << QStringLiteral("がっこう塩酸錠") << QStringLiteral("がっこう塩酸錠");
        // Katakana inside the mapped range with no half-width counterpart stay full-width.
        QTest::newRow("katakana without narrow form")
            << QStringLiteral("ヮヰヱヵヶヸヹ") << QStringLiteral("ヮヰヱヵヶヸヹ");
        QTest::newRow("symbols outside the table")
            << QStringLiteral("○￥→㈱Ⅱ①〜￤") << QStringLiteral("○￥→㈱Ⅱ①〜￤");
        QTest::newRow("empty") << QString() << QString();
    }
    void mapping() {
        QFETCH(QString, in);
        QFETCH(QString, out);
        QCOMPARE(HalfWidth::convert(in), out);
    }

    // Over the whole BMP: only the mapped groups change, the result is ASCII or half-width kana,
    // and it means the same as the input under compatibility normalisation.
    void onlyTheMappedGroupsChange() {
        int changed = 0;
        for (int u = 1; u < 0x10000; ++u) {
            // Lone surrogate code units are skipped, since a single one is not a character on its
            // own.
            if (u >= 0xD800 && u <= 0xDFFF)
                continue;
            const QString in(QChar(static_cast<char16_t>(u)));
            const QString out = HalfWidth::convert(in);
            if (out == in)
                continue;
            ++changed;
            // The changing set is U+FF01 to U+FF5E, U+30A1 to U+30FC, and seven single code
            // points; any change outside it fails with the code point in hex.
            const bool inGroup = (u >= 0xFF01 && u <= 0xFF5E) || (u >= 0x30A1 && u <= 0x30FC) ||
                                 u == 0x3000 || u == 0x3001 || u == 0x3002 || u == 0x300C || u == 0x300D ||
                                 u == 0x309B || u == 0x309C;
            QVERIFY2(inGroup, qPrintable(QString::number(u, 16)));
            // Two output characters only when a voiced or semi-voiced kana is split.
            QVERIFY(out.size() == 1 || out.size() == 2);
            for (const QChar c : out)
                QVERIFY2(c.unicode() < 0x80 || (c.unicode() >= 0xFF61 && c.unicode() <= 0xFF9F),
                         qPrintable(QString::number(u, 16)));
            // The two standalone sound marks are left out because NFKC turns them into a space
            // plus a combining mark, not into the combining mark the half-width form gives.
            if (u != 0x309B && u != 0x309C)
                QCOMPARE(out.normalized(QString::NormalizationForm_KC),
                         in.normalized(QString::NormalizationForm_KC));
        }
        // 94 ASCII signs, 1 space, 4 punctuation marks, 2 sound marks, 85 katakana with a narrow form
        QCOMPARE(changed, 94 + 1 + 4 + 2 + 85);
    }
};

QTEST_APPLESS_MAIN(TestHalfWidth)
#include "test_halfwidth.moc"
