#include "store/AnsiCodec.h"
#include "store/LineCodec.h"
#include "store/LineDecoder.h"
#include "store/Record.h"

#include <QTest>

namespace {

struct Decoded {
    qsizetype units = -1;
    QString text;
    QVector<int> starts;
};

Decoded decodeWhole(LineDecoder& decoder, const QByteArray& line) {
    Decoded d;
    d.text.resize(line.size() / 2 + LineDecoder::kSlack);
    d.units =
        decoder.decode(line.constData(), line.size(), reinterpret_cast<char16_t*>(d.text.data()), d.starts);
    d.text.truncate(std::max<qsizetype>(d.units, 0));
    return d;
}

// What the general reading rule and a split at TAB give.
void compareWithGeneralRule(const Decoded& got, const QByteArray& scrambled) {
    const Record expected(LineCodec::decode(scrambled.constData(), scrambled.size()));
    QCOMPARE(got.text, expected.line());
    QCOMPARE(got.starts.size(), expected.columnCount());
    for (qsizetype c = 0; c < got.starts.size(); ++c)
        QVERIFY(QStringView(got.text).mid(got.starts[c]).startsWith(expected.col(c)));
}

} // namespace

class TestLineDecoder : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The decoder works 64 bytes at a time and carries a lead byte from one block to the next:
    // a double-byte character, a TAB, a run of lead-range bytes and a lone lead byte at the end
    // are read alike wherever they fall.
    void blockBoundaries_data() {
        QTest::addColumn<QByteArray>("piece");
        QTest::newRow("kanji") << AnsiCodec::encode(QStringLiteral("塩"));
        QTest::newRow("kanji then TAB") << AnsiCodec::encode(QStringLiteral("酸\t1"));
        QTest::newRow("half-width kana") << AnsiCodec::encode(QStringLiteral("ｱﾞ\t"));
        // 0x88 0x9F 0x88 0x9F …: every other byte leads, though all are in the lead range
        QTest::newRow("lead-range trails, even run") << QByteArray("\x88\x9f\x88\x9f\x88\x9f");
        QTest::newRow("lead-range trails, odd run") << QByteArray("\x88\x9f\x88\x9f\x88");
        QTest::newRow("lead then TAB") << QByteArray("\x88\t\tx");
        QTest::newRow("lead then a byte below the trail range") << QByteArray("\x88\x1f\x9f\x7f\xe0\xfd");
        QTest::newRow("undefined bytes") << QByteArray("\x80\xa0\xfd\xfe\xff");
    }
    void blockBoundaries() {
        QFETCH(QByteArray, piece);
        LineDecoder decoder;
        for (int offset = 0; offset <= 200; ++offset) {
            for (const char filler : {'a', '\xb1', '\x82'}) {
                const QByteArray plain = QByteArray(offset, filler) + piece;
                for (const QByteArray& tail : {QByteArray(), QByteArray("\tz"), QByteArray("\x82")}) {
                    const QByteArray scrambled = LineCodec::encodeBytes(plain + tail, 0xA5);
                    const Decoded got = decodeWhole(decoder, scrambled);
                    QVERIFY2(got.units >= 0, qPrintable(QStringLiteral("offset %1").arg(offset)));
                    compareWithGeneralRule(got, scrambled);
                    if (QTest::currentTestFailed())
                        QFAIL(qPrintable(
                            QStringLiteral("offset %1, filler %2").arg(offset).arg(int(uchar(filler)))));
                }
            }
        }
    }

    // The single bytes that are neither ASCII nor half-width kana read as the code page's own table
    // has them, in whichever block they fall.
    void singleBytesOfTheCodePage_data() {
        QTest::addColumn<QByteArray>("byte");
        QTest::addColumn<QString>("text");
        QTest::newRow("0x80") << QByteArray("\x80") << QString(QChar(0x0080));
        QTest::newRow("0xA0") << QByteArray("\xa0") << QString(QChar(0xF8F0));
        QTest::newRow("0xFD") << QByteArray("\xfd") << QString(QChar(0xF8F1));
        QTest::newRow("0xFE") << QByteArray("\xfe") << QString(QChar(0xF8F2));
        QTest::newRow("0xFF") << QByteArray("\xff") << QString(QChar(0xF8F3));
    }
    void singleBytesOfTheCodePage() {
        QFETCH(QByteArray, byte);
        QFETCH(QString, text);
        LineDecoder decoder;
        for (const int offset : {0, 1, 62, 63, 64, 127}) {
            const QByteArray plain = QByteArray(offset, 'a') + byte + "\t" + byte;
            const Decoded got = decodeWhole(decoder, LineCodec::encodeBytes(plain, 0x3C));
            QCOMPARE(got.text, QString(offset, QLatin1Char('a')) + text + QLatin1Char('\t') + text);
            QCOMPARE(got.starts, (QVector<int>{0, int(offset) + 2}));
        }
    }

    // A lead byte whose next byte cannot be a trail byte is read alone, wherever it falls: the TAB
    // after it still starts a column.
    void strayLeadBeforeTab() {
        LineDecoder decoder;
        for (const int offset : {0, 1, 62, 63, 64, 127}) {
            const QByteArray plain = QByteArray(offset, 'a') + "\x88\tb\tc";
            const Decoded got = decodeWhole(decoder, LineCodec::encodeBytes(plain, 0x5A));
            QCOMPARE(got.text, QString(offset, QLatin1Char('a')) + QChar(0xFFFD) + QStringLiteral("\tb\tc"));
            QCOMPARE(got.starts, (QVector<int>{0, int(offset) + 2, int(offset) + 4}));
        }
    }

    // Where a line ends and whether the decoder takes it: a line ends at the first CR, a lone LF
    // or any other stray character leaves it to the general rule, lower-case digits do not.
    void readLine_data() {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<qsizetype>("length");
        QTest::addColumn<bool>("wellFormed");
        QTest::addColumn<qsizetype>("bytes");
        const QByteArray abc = LineCodec::encodeBytes("abc", 0x3C);
        const QByteArray longLine = LineCodec::encodeBytes(QByteArray(100, 'x'), 0x11);
        QTest::newRow("CR LF") << abc + "\r\n" + abc << abc.size() << true << qsizetype(3);
        QTest::newRow("lone CR") << abc + "\r" + abc << abc.size() << true << qsizetype(3);
        QTest::newRow("no end") << abc << abc.size() << true << qsizetype(3);
        QTest::newRow("lower case") << abc.toLower() + "\r\n" << abc.size() << true << qsizetype(3);
        QTest::newRow("key only") << QByteArray("7F\r\n") << qsizetype(2) << true << qsizetype(0);
        QTest::newRow("empty") << QByteArray("\r\nAB") << qsizetype(0) << false << qsizetype(0);
        QTest::newRow("odd length") << QByteArray("3C5D5\r\n") << qsizetype(5) << false << qsizetype(0);
        QTest::newRow("lone LF inside")
            << QByteArray("3C5D\n5E\r\n") << qsizetype(7) << false << qsizetype(0);
        QTest::newRow("stray g") << QByteArray("3C5g5E") << qsizetype(6) << false << qsizetype(0);
        QTest::newRow("bad key") << QByteArray("X15D\r\n") << qsizetype(4) << false << qsizetype(0);
        QTest::newRow("one character") << QByteArray("A") << qsizetype(1) << false << qsizetype(0);
        QTest::newRow("long, CR LF") << longLine + "\r\n" << longLine.size() << true << qsizetype(100);
        QByteArray broken = longLine;
        broken[150] = 'z';
        QTest::newRow("long, stray z far in") << broken + "\r\n" << broken.size() << false << qsizetype(0);
        QTest::newRow("long, LF far in") << longLine.left(101) + "\n" + longLine.mid(101) + "\r"
                                         << longLine.size() + 1 << false << qsizetype(0);
    }
    void readLine() {
        QFETCH(QByteArray, data);
        QFETCH(qsizetype, length);
        QFETCH(bool, wellFormed);
        QFETCH(qsizetype, bytes);
        LineDecoder decoder;
        QCOMPARE(decoder.readLine(data.constData(), data.size()), length);
        QCOMPARE(decoder.wellFormed(), wellFormed);
        if (!wellFormed)
            return;
        QCOMPARE(decoder.byteCount(), bytes);
        QString text(bytes + LineDecoder::kSlack, Qt::Uninitialized);
        QVector<int> starts;
        text.truncate(decoder.writeText(reinterpret_cast<char16_t*>(text.data()), starts));
        QCOMPARE(text, LineCodec::decode(data.constData(), length));
    }

    // One decoder serves line after line: scratch space left by a long line never leaks into a
    // shorter one, and a line far beyond any block or buffer size decodes whole.
    void reusedAcrossLines() {
        LineDecoder decoder;
        const QByteArray huge =
            AnsiCodec::encode(QString(QString(40000, QChar(u'漢')) + QStringLiteral("\tend")));
        const QByteArray shortLine = AnsiCodec::encode(QStringLiteral("ｱ\t1"));
        for (const QByteArray& plain : {huge, shortLine, huge.left(777), shortLine}) {
            const QByteArray scrambled = LineCodec::encodeBytes(plain, 0x5A);
            const Decoded got = decodeWhole(decoder, scrambled);
            QVERIFY(got.units >= 0);
            compareWithGeneralRule(got, scrambled);
            if (QTest::currentTestFailed())
                return;
        }
    }
};

QTEST_GUILESS_MAIN(TestLineDecoder)
#include "test_linedecoder.moc"
