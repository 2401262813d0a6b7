#include "store/AnsiCodec.h"
#include "store/AtomicFile.h"
#include "store/DataStore.h"
#include "store/FileError.h"
#include "store/LineCodec.h"
#include "store/RecordFile.h"
#include "store/TextLines.h"
#include "support/TempAppFolder.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTest>

namespace {

QStringList linesOf(const RecordSet& set) {
    QStringList out;
    for (const Record& r : set.records)
        out.append(r.line().toString());
    return out;
}

QStringList sampleLines(int count, const QString& tag) {
    QStringList lines;
    for (int i = 0; i < count; ++i)
        lines.append(TempAppFolder::databaseLine({{0, QString::number(i % 3)},
                                                  {3, QStringLiteral("11%1").arg(i % 10)},
                                                  {6, tag + QStringLiteral("塩酸ﾃｽﾄ") + QString::number(i)},
                                                  {9, QStringLiteral("\"10mg\"")},
                                                  {15, QStringLiteral("㈱Ⅱ～１Ａ")}}));
    return lines;
}

} // namespace

class TestRecordFile : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void scrambledReadsEveryLine() {
        TempAppFolder app;
        const QStringList lines = sampleLines(50, QStringLiteral("A"));
        app.writeScrambled(QStringLiteral("\\Data\\data1.txt"), lines);
        DataStore store(app.folder());
        const auto set = store.readScrambled(app.path(QStringLiteral("\\data\\DATA1.TXT")));
        QCOMPARE(linesOf(*set), lines);
        QCOMPARE(set->records[7].genericName().toString(), QStringLiteral("A塩酸ﾃｽﾄ7"));
        QCOMPARE(set->records[7].columnCount(), 37);
    }

    // Scrambled lines as real files hold them: lower-case digits, a last line without CR LF, a
    // lone CR, malformed pairs. Cached, uncached and line-by-line decoding agree.
    void cachedEqualsFreshDecode() {
        TempAppFolder app;
        QByteArray bytes;
        QStringList expected;
        const QStringList lines = sampleLines(20, QStringLiteral("B"));
        for (int i = 0; i < lines.size(); ++i) {
            QByteArray enc = EncodeLineWithKey(lines[i], static_cast<quint8>(i * 13 + 1)).toLatin1();
            if (i % 4 == 1)
                enc = enc.toLower();
            bytes += enc + (i % 5 == 2 ? "\r" : "\r\n");
        }
        bytes += "7G41"; // malformed last line without an end
        app.writeBytes(QStringLiteral("\\Data\\data1o.txt"), bytes);
        for (const QByteArray& l : TextLines::split(bytes))
            expected.append(DecodeLine(QString::fromLatin1(l)));

        const QString path = app.path(QStringLiteral("\\Data\\data1o.txt"));
        DataStore store(app.folder());
        const auto first = store.readScrambled(path);
        const auto again = store.readScrambled(path);
        const auto fresh = DataStore(app.folder()).readScrambled(path);
        QCOMPARE(linesOf(*first), expected);
        QCOMPARE(linesOf(*fresh), expected);
        QCOMPARE(linesOf(*again), expected);
        QCOMPARE(again.get(), first.get());  // served from memory
        QVERIFY(fresh.get() != first.get()); // every store decodes for itself
        QCOMPARE(expected.size(), 21);
        QCOMPARE(expected.mid(0, 20), lines);
    }

    // A file replaced on disk is read again at once through the same store, with nothing to
    // forget by hand; the records handed out before stay valid.
    void changedFileIsReadAgain() {
        TempAppFolder app;
        DataStore store(app.folder());
        const QString path = app.path(QStringLiteral("\\Data\\data1h.txt"));
        const QStringList before = sampleLines(5, QStringLiteral("old"));
        app.writeScrambled(QStringLiteral("\\Data\\data1h.txt"), before);
        const auto first = store.readScrambled(path);
        QCOMPARE(store.readScrambled(path).get(), first.get());

        // replaced the way the update replaces it, right away, same line count
        QByteArray bytes;
        const QStringList after = sampleLines(5, QStringLiteral("new"));
        for (const QString& l : after)
            bytes += EncodeLine(l).toLatin1() + "\r\n";
        AtomicFile::write(path, bytes);
        const auto second = store.readScrambled(path);
        QCOMPARE(linesOf(*second), after);
        QCOMPARE(linesOf(*first), before);

        // rewritten in place with another length
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(EncodeLine(QStringLiteral("x")).toLatin1() + "\r\n");
        f.close();
        QCOMPARE(linesOf(*store.readScrambled(path)), QStringList{QStringLiteral("x")});
    }

    // What a feature derives from a decoded file is kept while the store hands out that file and
    // made again once the file is replaced.
    void derivedValueFollowsItsFile() {
        TempAppFolder app;
        DataStore store(app.folder());
        app.writeScrambled(QStringLiteral("\\Data\\data1.txt"), sampleLines(3, QStringLiteral("a")));
        int made = 0;
        auto countOf = [&](const std::shared_ptr<const RecordSet>& set) {
            return store.derived<qsizetype>(QStringLiteral("count"), set, [&] {
                ++made;
                return std::make_shared<const qsizetype>(set->records.size());
            });
        };
        QCOMPARE(*countOf(store.database()), 3);
        QCOMPARE(*countOf(store.database()), 3);
        QCOMPARE(made, 1);
        app.writeScrambled(QStringLiteral("\\Data\\data1.txt"), sampleLines(4, QStringLiteral("a")));
        QCOMPARE(*countOf(store.database()), 4);
        QCOMPARE(made, 2);
        // a set the store did not hand out gets its own value
        QCOMPARE(*countOf(DataStore(app.folder()).database()), 4);
        QCOMPARE(made, 3);
    }

    // The record reader's one-pass decoding of well-formed lines gives exactly what DecodeLine and
    // a split give, for any bytes: lead bytes without a valid trail, a lead byte at the end, TABs,
    // bytes the code page leaves undefined, runs of lead-range bytes across the reader's 64-byte
    // blocks; malformed lines, lone CRs, LFs inside a line and a last line without an end go the
    // general way or end lines as the text rules say.
    void fastPathEqualsDecodeLine() {
        QRandomGenerator rng(4242u);
        static const QByteArray pool =
            QByteArray("\t\tAz09\\~ \x80\xa0\xa1\xb1\xdf\xfd\xff\x88\x9f\xe0\xfc") +
            AnsiCodec::encode(QStringLiteral("塩酸㈱Ⅱ～１Ａｱﾞ"));
        QByteArray file;
        QList<QByteArray> scrambled;
        for (int i = 0; i < 3000; ++i) {
            QByteArray plain;
            const int len = static_cast<int>(rng.bounded(2) == 0 ? rng.bounded(40) : rng.bounded(400));
            for (int k = 0; k < len; ++k)
                plain += rng.bounded(4) == 0 ? static_cast<char>(rng.bounded(256))
                                             : pool.at(static_cast<int>(rng.bounded(pool.size())));
            plain.replace('\r', ' '); // a CR always ends a line
            QByteArray line = LineCodec::encodeBytes(plain, static_cast<quint8>(rng.bounded(256)));
            switch (rng.bounded(10)) {
            case 0:
                line = line.toLower();
                break;
            case 1:
                line.chop(1); // odd length
                break;
            case 2:
                if (line.size() > 4)
                    line[static_cast<int>(rng.bounded(line.size()))] = 'g';
                break;
            case 3: // stays in the line (at its start it would join a lone CR before it)
                line.insert(1 + static_cast<int>(rng.bounded(line.size())), '\n');
                break;
            case 4:
                line.clear();
                break;
            default:
                break;
            }
            scrambled.append(line);
            file += line + (rng.bounded(3) == 0 ? "\r" : "\r\n");
        }
        if (!scrambled.last().isEmpty()) // the last line has no end (an empty one would be no line)
            file.chop(file.endsWith("\r\n") ? 2 : 1);
        TempAppFolder app;
        app.writeBytes(QStringLiteral("\\Data\\data1.txt"), file);
        const auto set = DataStore(app.folder()).readScrambled(app.path(QStringLiteral("\\Data\\data1.txt")));
        QCOMPARE(set->records.size(), scrambled.size());
        for (int i = 0; i < scrambled.size(); ++i) {
            const Record expected(DecodeLine(QString::fromLatin1(scrambled[i])));
            const Record& got = set->records[i];
            QCOMPARE(got.line(), expected.line());
            QCOMPARE(got.columnCount(), expected.columnCount());
            for (int c = 0; c < expected.columnCount(); ++c)
                QCOMPARE(got.col(c), expected.col(c));
        }
    }

    // Records share their file's decoded text; a record kept after its set is gone still reads.
    void recordOutlivesItsSet() {
        TempAppFolder app;
        const QStringList lines = sampleLines(30, QStringLiteral("K"));
        app.writeScrambled(QStringLiteral("\\Data\\data1.txt"), lines);
        Record kept;
        {
            const auto set =
                DataStore(app.folder()).readScrambled(app.path(QStringLiteral("\\Data\\data1.txt")));
            kept = set->records[29];
        }
        QCOMPARE(kept.line(), QStringView(lines[29]));
        QCOMPARE(kept.genericName(), QStringView(u"K塩酸ﾃｽﾄ29"));
        QCOMPARE(kept.columnCount(), 37);
    }

    void missingFileIsReported() {
        TempAppFolder app;
        DataStore store(app.folder());
        const QString path = app.path(QStringLiteral("\\Data\\data1n.txt"));
        QVERIFY_THROWS_EXCEPTION(FileError, store.readScrambled(path));
        // a file that disappears after being cached is not served from memory
        app.writeScrambled(QStringLiteral("\\Data\\data1n.txt"), sampleLines(2, QString()));
        QCOMPARE(store.readScrambled(path)->records.size(), 2);
        QVERIFY(QFile::remove(path));
        try {
            store.readScrambled(path);
            QFAIL("a removed file was served from memory");
        } catch (const FileError& e) {
            QCOMPARE(e.kind(), FileError::Kind::Missing);
        }
    }

    void plainFileKeepsItsText() {
        TempAppFolder app;
        QByteArray bytes = AnsiCodec::encode(QStringLiteral("a\tｶﾅ\t\t塩酸\r\n"));
        bytes += "\r\n"; // empty line is a record
        bytes += AnsiCodec::encode(QStringLiteral("200908/pdf/x.pdf\t2009/08/01 10:00:00\nx"));
        app.writeBytes(QStringLiteral("\\Data\\data2.txt"), bytes);
        const RecordSet set = RecordFile::readPlain(app.path(QStringLiteral("\\Data\\data2.txt")));
        QCOMPARE(set.records.size(), 3);
        QCOMPARE(set.records[0].columnCount(), 4);
        QCOMPARE(set.records[0].text(3), QStringLiteral("塩酸"));
        QCOMPARE(set.records[1].line(), QString());
        QCOMPARE(set.records[2].text(Record::DocTime), QStringLiteral("2009/08/01 10:00:00\nx"));
        QVERIFY_THROWS_EXCEPTION(FileError,
                                 RecordFile::readPlain(app.path(QStringLiteral("\\Data\\none.txt"))));
    }
};

QTEST_APPLESS_MAIN(TestRecordFile)
#include "test_recordfile.moc"
