#include "store/AnsiCodec.h"
#include "store/LineCodec.h"

#include <QTest>

class TestAnsiCodec : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Characters the database and the pharmacy file really carry, with their Windows-31J bytes.
    void knownCharacters_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("company mark") << QStringLiteral("㈱") << QByteArray::fromHex("878a");
        QTest::newRow("roman numeral") << QStringLiteral("Ⅱ") << QByteArray::fromHex("8755");
        QTest::newRow("circled digit") << QStringLiteral("①") << QByteArray::fromHex("8740");
        QTest::newRow("full-width tilde") << QStringLiteral("～") << QByteArray::fromHex("8160");
        QTest::newRow("full-width minus") << QStringLiteral("－") << QByteArray::fromHex("817c");
        QTest::newRow("full-width backslash") << QStringLiteral("＼") << QByteArray::fromHex("815f");
        QTest::newRow("full-width yen") << QStringLiteral("￥") << QByteArray::fromHex("818f");
        QTest::newRow("full-width digits") << QStringLiteral("１２") << QByteArray::fromHex("82508251");
        QTest::newRow("full-width letters") << QStringLiteral("Ａｚ") << QByteArray::fromHex("8260829a");
        QTest::newRow("half-width katakana") << QStringLiteral("ｱﾝﾋﾟｰ") << QByteArray::fromHex("b1ddcbdfb0");
        QTest::newRow("long vowel mark") << QStringLiteral("ー") << QByteArray::fromHex("815b");
        QTest::newRow("kanji") << QStringLiteral("塩酸") << QByteArray::fromHex("89968e5f");
        // duplicates of the NEC and IBM rows encode to the JIS row, as the code page does
        QTest::newRow("because") << QStringLiteral("∵") << QByteArray::fromHex("81e6");
        QTest::newRow("approximately") << QStringLiteral("≒") << QByteArray::fromHex("81e0");
        QTest::newRow("ascii with tab") << QStringLiteral("a\tB~") << QByteArray("a\tB~");
    }
    void knownCharacters() {
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        QCOMPARE(AnsiCodec::encode(text), bytes);
        QCOMPARE(AnsiCodec::decode(bytes), text);
        QVERIFY(AnsiCodec::canEncode(text));
        // and through the line codec, where a double-byte character is two pairs
        const QString scrambled = EncodeLineWithKey(text, 0x5A);
        QCOMPARE(scrambled.size(), 2 + 2 * bytes.size());
        QCOMPARE(DecodeLine(scrambled), text);
    }

    void unmappableBecomesOneQuestionMark_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("accented latin") << QStringLiteral("caf\u00E9") << QByteArray("caf?");
        QTest::newRow("hangul") << QStringLiteral("\uD55C\uAE00") << QByteArray("??");
        QTest::newRow("astral plane") << QString::fromUcs4(U"\U0001F48A1") << QByteArray("?1");
        QTest::newRow("lone surrogate") << QString(QChar(0xD800)) << QByteArray("?");
        QTest::newRow("between kanji") << QStringLiteral("錠\u0101剤") << QByteArray::fromHex("8FF93F8DDC");
    }
    void unmappableBecomesOneQuestionMark() {
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        QCOMPARE(AnsiCodec::encode(text), bytes);
        QVERIFY(!AnsiCodec::canEncode(text));
    }

    // Every character the code page decodes to encodes back to bytes that decode to it again.
    void everyDecodedCharacterRoundTrips() {
        int checked = 0;
        for (int lead = 0x81; lead <= 0xFC; ++lead) {
            if (lead > 0x9F && lead < 0xE0)
                continue;
            for (int trail = 0x40; trail <= 0xFC; ++trail) {
                const char pair[2] = {static_cast<char>(lead), static_cast<char>(trail)};
                const QString text = AnsiCodec::decode(pair, 2);
                if (text.size() != 1 || text.at(0).unicode() == 0xFFFD)
                    continue;
                const QByteArray back = AnsiCodec::encode(text);
                QCOMPARE(back.size(), 2);
                QCOMPARE(AnsiCodec::decode(back), text);
                ++checked;
            }
        }
        for (int b = 0x20; b < 0x100; ++b) {
            if ((b >= 0x81 && b <= 0x9F) || b >= 0xE0 || b == 0x7F || b == 0x80 || b == 0xA0)
                continue;
            const char c = static_cast<char>(b);
            const QString text = AnsiCodec::decode(&c, 1);
            QCOMPARE(AnsiCodec::encode(text), QByteArray(1, c));
            ++checked;
        }
        QVERIFY2(checked > 7000, qPrintable(QString::number(checked)));
    }

    // A lead byte at the very end of the bytes has no partner; decoding does not read past it.
    void truncatedDoubleByteDecodes() {
        const QByteArray bytes = QByteArray("A") + QByteArray::fromHex("89");
        const QString text = AnsiCodec::decode(bytes);
        QCOMPARE(text.size(), 2);
        QCOMPARE(text.at(0), QLatin1Char('A'));
    }
};

QTEST_APPLESS_MAIN(TestAnsiCodec)
#include "test_ansicodec.moc"
