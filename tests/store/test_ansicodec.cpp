#include "store/AnsiCodec.h"
#include "store/LineCodec.h"
#include "store/Record.h"

#include <QRandomGenerator>
#include <QTest>

namespace {
// Text with code units a universal character name cannot spell (lone surrogates, control codes).
QString u16(const char16_t* text) {
    return QString::fromUtf16(text);
}
} // namespace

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

    // What a form names when it refuses a value: each character the file would turn into "?",
    // once, whole even outside the basic plane.
    void unencodableNamesEachCharacterOnce_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("named");
        QTest::newRow("plain") << QStringLiteral("みどり調剤薬局 03-0000-0000") << QString();
        QTest::newRow("extension kanji the code page has") << QStringLiteral("髙橋薬局") << QString();
        QTest::newRow("astral kanji") << QString::fromUcs4(U"𠮷野家薬局") << QString::fromUcs4(U"𠮷");
        QTest::newRow("twice, and another") << QString::fromUcs4(U"a💊b💊cé") << QString::fromUcs4(U"💊é");
        QTest::newRow("lone surrogate") << QStringLiteral("x") + QChar(0xD800) << QString(QChar(0xD800));
    }
    void unencodableNamesEachCharacterOnce() {
        QFETCH(QString, text);
        QFETCH(QString, named);
        QCOMPARE(AnsiCodec::unencodable(text), named);
        QCOMPARE(AnsiCodec::canEncode(text), named.isEmpty());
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
            if ((b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC) || b == 0x7F)
                continue;
            const char c = static_cast<char>(b);
            const QString text = AnsiCodec::decode(&c, 1);
            QCOMPARE(AnsiCodec::encode(text), QByteArray(1, c));
            ++checked;
        }
        QVERIFY2(checked > 7000, qPrintable(QString::number(checked)));
    }

    // ASCII, control codes included, is the same byte both ways: a 0x1A, 0x1C or 0x7F in a
    // name must not turn into another control code when it is written back.
    void asciiIsItself() {
        for (int b = 0; b < 0x80; ++b) {
            const char c = static_cast<char>(b);
            const QString text(QChar(static_cast<char16_t>(b)));
            QCOMPARE(AnsiCodec::encode(text), QByteArray(1, c));
            QCOMPARE(AnsiCodec::decode(&c, 1), text);
            QVERIFY(AnsiCodec::canEncode(text));
            QCOMPARE(DecodeLine(EncodeLineWithKey(text, 0xFF)), text);
        }
    }

    // The single bytes outside ASCII and half-width kana: the code page's own table gives each a
    // character of its own, and that character is written as the byte again.
    void singleBytesOfTheCodePage_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("0x80") << QByteArray("\x80") << QString(QChar(0x0080));
        QTest::newRow("0xA0") << QByteArray("\xa0") << QString(QChar(0xF8F0));
        QTest::newRow("0xFD") << QByteArray("\xfd") << QString(QChar(0xF8F1));
        QTest::newRow("0xFE") << QByteArray("\xfe") << QString(QChar(0xF8F2));
        QTest::newRow("0xFF") << QByteArray("\xff") << QString(QChar(0xF8F3));
        QTest::newRow("between text")
            << QByteArray("a\x80\xa0\xfd\xfe\xff\x89\x96") << u16(u"a\x0080\xF8F0\xF8F1\xF8F2\xF8F3塩");
    }
    void singleBytesOfTheCodePage() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QCOMPARE(AnsiCodec::decode(bytes), text);
        QCOMPARE(AnsiCodec::encode(text), bytes);
        QVERIFY(AnsiCodec::canEncode(text));
        QCOMPARE(AnsiCodec::decodePreserving(bytes), text);
        for (const quint8 key : {quint8(0x01), quint8(0x80), quint8(0xFF)})
            QCOMPARE(DecodeLine(EncodeLineWithKey(text, key)), text);
    }

    // Bytes that form no character survive a read and a write through the preserving pair, and
    // the characters around them read as they do in decode().
    void preservingKeepsEveryByte_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("lead byte before a space, single bytes")
            << QByteArray("\x81\x20\xa0\xfd\xff") << u16(u"\xDC81 \xF8F0\xF8F1\xF8F3");
        QTest::newRow("lone lead byte keeps the slash after it")
            << QByteArray("/1/\x81/b/") << u16(u"/1/\xDC81/b/");
        QTest::newRow("lead byte at the end") << QByteArray("A\x89") << u16(u"A\xDC89");
        QTest::newRow("lead byte before DEL") << QByteArray("\x81\x7f") << u16(u"\xDC81\x007F");
        QTest::newRow("pair with no character") << QByteArray("\x85\x40") << u16(u"\xDC85@");
        // The NEC-selected IBM row: the code page reads the pair but writes the character elsewhere.
        QTest::newRow("pair written otherwise") << QByteArray("\xed\x40") << u16(u"\xDCED@");
        QTest::newRow("lead byte before a control code, then a pair")
            << QByteArray("\x81\x1f\x81\x40") << u16(u"\xDC81\x001F\x3000");
        QTest::newRow("text") << AnsiCodec::encode(QStringLiteral("/112/塩酸ｱﾝﾋﾟｰ/㈱Ⅱ/"))
                              << QStringLiteral("/112/塩酸ｱﾝﾋﾟｰ/㈱Ⅱ/");
        QTest::newRow("empty") << QByteArray() << QString();
    }
    void preservingKeepsEveryByte() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QCOMPARE(AnsiCodec::decodePreserving(bytes), text);
        QCOMPARE(AnsiCodec::encodePreserving(text), bytes);
    }

    void preservingRoundTripsAnyBytes() {
        QRandomGenerator random(13);
        for (int n = 0; n < 3000; ++n) {
            QByteArray bytes(int(random.bounded(1, 40)), Qt::Uninitialized);
            for (char& c : bytes) // mostly the high half, where lead bytes and gaps lie
                c = char(random.bounded(4) == 0 ? random.bounded(0x20, 0x80) : random.bounded(0x80, 0x100));
            QCOMPARE(AnsiCodec::encodePreserving(AnsiCodec::decodePreserving(bytes)), bytes);
        }
    }

    // Text that is not the preserving decoder's: surrogate pairs and other lone surrogates are
    // characters the code page lacks, as in encode().
    void preservingEncodesOtherTextAsEncode() {
        const QString text =
            QString::fromUcs4(U"\U0001F48A") + QChar(0xDC41) + QChar(0xD800) + QStringLiteral("錠");
        QCOMPARE(AnsiCodec::encodePreserving(text), AnsiCodec::encode(text));
        QCOMPARE(AnsiCodec::encodePreserving(text), QByteArray("???\x8f\xf9"));
    }

    // A lead byte followed by a byte that can never be a trail byte (below 0x40, 0x7F, above 0xFC)
    // stands alone, and the next byte is read on its own: a TAB after a stray lead byte still
    // separates the columns.
    void leadBeforeNonTrailStandsAlone_data() {
        QTest::addColumn<QByteArray>("next");
        QTest::addColumn<QString>("nextText");
        QTest::newRow("TAB") << QByteArray("\t") << QStringLiteral("\t");
        QTest::newRow("NUL") << QByteArray(1, '\0') << QString(QChar(0));
        QTest::newRow("digit") << QByteArray("7") << QStringLiteral("7");
        QTest::newRow("DEL") << QByteArray("\x7f") << QString(QChar(0x7F));
        QTest::newRow("0xFD") << QByteArray("\xfd") << QString(QChar(0xF8F1));
    }
    void leadBeforeNonTrailStandsAlone() {
        QFETCH(QByteArray, next);
        QFETCH(QString, nextText);
        for (const char lead : {'\x81', '\x9f', '\xe0', '\xfc'}) {
            const QByteArray bytes = QByteArray("a") + lead + next + "b";
            QCOMPARE(AnsiCodec::decode(bytes),
                     QStringLiteral("a") + QChar(0xFFFD) + nextText + QStringLiteral("b"));
        }
        const Record record(AnsiCodec::decode(QByteArray("x\x88\ty\tz")));
        QCOMPARE(record.columnCount(), 3);
        QCOMPARE(record.text(1), QStringLiteral("y"));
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
