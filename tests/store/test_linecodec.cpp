/*
 * Tests the line scrambling codec. EncodeLineWithKey turns text into code-page bytes through
 * AnsiCodec, XORs each byte with a one-byte key, and writes the key and then every byte as two hex
 * digits; DecodeLine reverses this. Round trips are checked for every non-zero key and for
 * lower-case hex, and known encodings are pinned byte for byte. Malformed input must decode the
 * same through LineCodec::decodeToBytes and DecodeLine, and characters the code page cannot hold
 * become '?'.
 */
#include "store/AnsiCodec.h"
#include "store/LineCodec.h"

#include <QTest>

class TestLineCodec : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void emptyTextIsKeyOnly() {
        const QString enc = EncodeLine(QString());
        // An empty text still carries its key: two hex digits and nothing after.
        QCOMPARE(enc.size(), 2);
        // EncodeLine picks a key other than 0, which would leave the bytes unchanged.
        QVERIFY(enc != QLatin1String("00"));
        QCOMPARE(DecodeLine(enc), QString());
    }

    void roundTripEveryKey() {
        const QString text =
            QStringLiteral("112\tアスピリン\tｱｽﾋﾟﾘﾝ\t㈱テスト製薬\tⅡ～\t\"10mg\"\t１２３ＡＢＣ");
        // Key 0 is left out; every other key must give back the text, also when the hex digits are
        // lower case.
        for (int key = 1; key <= 255; ++key) {
            const QString enc = EncodeLineWithKey(text, static_cast<quint8>(key));
            QCOMPARE(DecodeLine(enc), text);
            QCOMPARE(DecodeLine(enc.toLower()), text);
        }
    }

    void knownBytes_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("encoded");
        // After the key 01, each byte is XORed with it: 0x41^0x01 = 0x40, 0x42^0x01 = 0x43,
        // 0x43^0x01 = 0x42.
        QTest::newRow("ascii") << QStringLiteral("ABC") << 0x01 << QStringLiteral("01404342");
        // One character yields two pairs after the key, so AnsiCodec gives it two bytes.
        QTest::newRow("double byte") << QStringLiteral("ア") << 0xFF << QStringLiteral("FF7CBE");
        // A key equal to the byte gives 0, still written as the two digits "00".
        QTest::newRow("leading zero") << QStringLiteral("A") << 0x41 << QStringLiteral("4100");
    }
    void knownBytes() {
        QFETCH(QString, text);
        QFETCH(int, key);
        QFETCH(QString, encoded);
        QCOMPARE(EncodeLineWithKey(text, static_cast<quint8>(key)), encoded);
        QCOMPARE(DecodeLine(encoded), text);
    }

    void malformed_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QByteArray>("bytes");
        // Fewer than two characters hold no complete key, so no bytes come out.
        QTest::newRow("empty") << QString() << QByteArray();
        QTest::newRow("one char") << QStringLiteral("4") << QByteArray();
        // key 0x01; "4" alone is 4 -> 4 ^ 1 = 5
        QTest::newRow("odd length") << QStringLiteral("01404") << QByteArray("A\x05", 2);
        // "4G": reads 4 then stops -> 4 ^ 1
        QTest::newRow("non-hex second") << QStringLiteral("014G") << QByteArray("\x05", 1);
        // "G4": no leading digit -> 0 ^ 1
        QTest::newRow("non-hex first") << QStringLiteral("01G4") << QByteArray("\x01", 1);
        // key "Z1" -> 0: pairs pass unchanged
        QTest::newRow("bad key") << QStringLiteral("Z141") << QByteArray("A");
    }
    void malformed() {
        QFETCH(QString, line);
        QFETCH(QByteArray, bytes);
        // decodeToBytes takes raw Latin-1 characters and a length, and DecodeLine must equal
        // AnsiCodec::decode of those same bytes, so both paths read malformed input alike.
        const QByteArray ascii = line.toLatin1();
        QCOMPARE(LineCodec::decodeToBytes(ascii.constData(), ascii.size()), bytes);
        QCOMPARE(DecodeLine(line), AnsiCodec::decode(bytes));
    }

    void unmappableBecomesQuestionMark() {
        // é has no byte in the code page and becomes a single '?'.
        QCOMPARE(AnsiCodec::encode(QStringLiteral("a\u00E9b")), QByteArray("a?b"));
        // The character between x and y becomes a single '?'.
        QCOMPARE(AnsiCodec::encode(QString::fromUtf8("x\xF0\x9F\x98\x80y")), QByteArray("x?y"));
        QCOMPARE(DecodeLine(EncodeLine(QStringLiteral("é"))), QStringLiteral("?"));
    }

    void longLineDecodes() {
        // 40000 copies of one character; a line this long must still round trip whole.
        const QString text(40000, QChar(u'薬'));
        QCOMPARE(DecodeLine(EncodeLine(text)), text);
    }
};

// Creates a core application object without a GUI before running the slots.
QTEST_GUILESS_MAIN(TestLineCodec)
#include "test_linecodec.moc"
