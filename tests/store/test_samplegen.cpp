/*
 * Checks that SampleGenerator's output depends only on the record count and seed, looks like real
 * data, and lays out a complete application folder. Most tests parse the generated lines with
 * Record and count features across the whole set against bounds. Data-driven rows drive the
 * generator's reading and old-name helpers directly. The folder test writes two user files first
 * and then runs writeAppFolder. It decodes the scrambled data, compares the data and index files
 * with DatabaseOracle's slowly built expectation, follows every PDF name in the document table to
 * a file whose cross-reference table it checks, and confirms the user files kept their bytes.
 */
#include "SampleGenerator.h"
#include "store/AnsiCodec.h"
#include "store/DataStore.h"
#include "store/LineCodec.h"
#include "store/Record.h"
#include "store/RecordFile.h"
#include "store/TextLines.h"
#include "support/DatabaseOracle.h"
#include "support/TempAppFolder.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSet>
#include <QTest>

namespace {

// True only when every character is ASCII (below 0x80) or lies in the halfwidth katakana block
// U+FF61–U+FF9F. An empty string also passes, so the callers test for emptiness separately.
bool isHalfWidthReading(QStringView s) {
    for (const QChar c : s)
        if (!(c.unicode() < 0x80 || (c.unicode() >= 0xFF61 && c.unicode() <= 0xFF9F)))
            return false;
    return true;
}

// Gives the text of each record in order, so a decoded RecordSet can be compared directly with the
// QStringList that databaseLines returns.
QStringList linesOf(const RecordSet& set) {
    QStringList out;
    for (const Record& r : set.records)
        out.append(r.line().toString());
    return out;
}

} // namespace

class TestSampleGen : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Two separately built generators must agree, so the output cannot depend on instance state.
    // Passing seed 7 instead of the default must change the data, and documentLines must be just
    // as repeatable for the same input.
    void sameSeedSameData() {
        const SampleGenerator a, b;
        const QStringList first = a.databaseLines(300);
        QCOMPARE(b.databaseLines(300), first);
        QVERIFY(a.databaseLines(300, 7) != first);
        QCOMPARE(a.documentLines(first), b.documentLines(first));
    }

    // The records carry what the screens, the index and the print file have to cope with.
    void recordsAreRealistic() {
        const SampleGenerator gen;
        // The count excludes the title line, so 2000 records give 2001 lines; index 0 is that
        // title line, which is checked only for width and encoding.
        const QStringList lines = gen.databaseLines(2000);
        QCOMPARE(lines.size(), 2001);
        int flagged = 0, hydrochlorides = 0, quoted = 0, generics = 0, decimals = 0;
        QSet<QString> preparations, categories;
        QString companies;
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const Record r(lines[i]);
            QCOMPARE(r.columnCount(), 37);
            // Every line, the title line included, must be representable in the ANSI code page.
            QVERIFY2(AnsiCodec::canEncode(lines[i]), qPrintable(lines[i])); // nothing turns into "?"
            if (i == 0)
                continue;
            // Category numbers are exactly three characters and at least 100: "112" passes, while
            // "099" or "1149" would fail.
            QVERIFY2(r.categoryNo().size() == 3 && r.categoryNo().toInt() >= 100, qPrintable(lines[i]));
            QVERIFY(!r.categoryName().isEmpty());
            QVERIFY2(!r.genericNameKana().isEmpty() && isHalfWidthReading(r.genericNameKana()),
                     qPrintable(lines[i]));
            QVERIFY(!r.newGenericNameKana().isEmpty() && isHalfWidthReading(r.newGenericNameKana()));
            QVERIFY(!r.brandName().isEmpty() && !r.brandSortKey().isEmpty());
            QVERIFY(!r.unitPrice().isEmpty());
            // Preparation keys must be unique across the whole sample; the failing key is printed.
            QVERIFY2(!preparations.contains(r.preparationKey()), qPrintable(r.preparationKey()));
            preparations.insert(r.preparationKey());
            categories.insert(r.text(Record::CategoryNo));
            companies += r.companyName();
            // Each bool adds 0 or 1, so these counters tally how many records have the feature.
            flagged += r.col(Record::RecordFlag) == QLatin1String("0");
            quoted += r.content().contains(QLatin1Char('"'));
            generics += !r.genericMark().isEmpty();
            decimals += r.unitPrice().contains(QLatin1Char('.'));
            // A generic name with the 塩酸 prefix must keep the salt in the new-style name and have
            // a reading that starts with ｴﾝｻﾝ, matching the "salt" reading row.
            if (r.genericName().startsWith(QStringLiteral("塩酸"))) {
                ++hydrochlorides;
                QVERIFY(r.newGenericName().contains(QStringLiteral("塩酸")));
                QVERIFY(r.genericNameKana().startsWith(QStringLiteral("ｴﾝｻﾝ")));
            }
        }
        // The bounds are ranges over 2000 records, so a change to the generator's proportions that
        // stays within them still passes.
        QVERIFY(flagged > 10 && flagged < 200);
        QVERIFY(hydrochlorides > 100);
        QVERIFY(quoted > 20);
        QVERIFY(generics > 200);
        QVERIFY(decimals > 500);
        QVERIFY(categories.size() > 50);
        // The concatenated company names must include an enclosed ideograph, a Roman numeral, a
        // wave dash, a fullwidth digit and a fullwidth letter, all of which the code-page check
        // above must accept.
        for (const QString& c : {QStringLiteral("㈱"), QStringLiteral("Ⅱ"), QStringLiteral("～"),
                                 QStringLiteral("２"), QStringLiteral("Ｂ")})
            QVERIFY2(companies.contains(c), qPrintable(c));
    }

    // Each row pairs a name with its halfwidth reading. The last row expects an empty reading, not
    // a partial one, when a kanji is not in the table.
    void readingsFollowTheTable_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("kana");
        QTest::newRow("katakana read as itself")
            << QStringLiteral("アムロジピン") << QStringLiteral("ｱﾑﾛｼﾞﾋﾟﾝ");
        QTest::newRow("salt") << QStringLiteral("塩酸メキシレチン") << QStringLiteral("ｴﾝｻﾝﾒｷｼﾚﾁﾝ");
        // The expected reading treats 塩化物 as one longer table word rather than as shorter matches.
        QTest::newRow("longest word first")
            << QStringLiteral("ベンゼトニウム塩化物") << QStringLiteral("ﾍﾞﾝｾﾞﾄﾆｳﾑｴﾝｶﾌﾞﾂ");
        QTest::newRow("hiragana as katakana") << QStringLiteral("ぶどう糖") << QStringLiteral("ﾌﾞﾄﾞｳﾄｳ");
        // The middle dot and the fullwidth parentheses add nothing to the reading.
        QTest::newRow("signs dropped") << QStringLiteral("ア・イ（ウ）") << QStringLiteral("ｱｲｳ");
        QTest::newRow("unknown kanji") << QStringLiteral("謎アミン") << QString();
    }
    void readingsFollowTheTable() {
        QFETCH(QString, name);
        QFETCH(QString, kana);
        // A default-constructed generator is used, so the reading does not involve the seed.
        QCOMPARE(SampleGenerator().reading(name), kana);
    }

    // Old-style names put the salt before the base: メキシレチン塩酸塩 becomes 塩酸メキシレチン, and a trailing 水和物
    // is dropped. A name without a salt suffix, or the salt alone, comes back unchanged.
    void oldNamesPutTheSaltFirst_data() {
        QTest::addColumn<QString>("newName");
        QTest::addColumn<QString>("oldName");
        QTest::newRow("hydrochloride")
            << QStringLiteral("メキシレチン塩酸塩") << QStringLiteral("塩酸メキシレチン");
        QTest::newRow("hydrate dropped")
            << QStringLiteral("ドネペジル塩酸塩水和物") << QStringLiteral("塩酸ドネペジル");
        QTest::newRow("hydrobromide") << QStringLiteral("デキストロメトルファン臭化水素酸塩")
                                      << QStringLiteral("臭化水素酸デキストロメトルファン");
        QTest::newRow("no salt") << QStringLiteral("アムロジピン") << QStringLiteral("アムロジピン");
        QTest::newRow("salt alone") << QStringLiteral("塩酸塩") << QStringLiteral("塩酸塩");
    }
    void oldNamesPutTheSaltFirst() {
        QFETCH(QString, newName);
        QFETCH(QString, oldName);
        QCOMPARE(SampleGenerator::oldGenericName(newName), oldName);
    }

    // More records than the extract holds: the extract repeats under other categories.
    void largeSamplesRepeatUnderOtherCategories() {
        const SampleGenerator gen;
        int count = 0;
        QSet<QString> keys;
        // Lines are streamed one at a time through the callback rather than returned as a list.
        gen.forEachDatabaseLine(9000, SampleGenerator::kDefaultSeed, [&](const QString& line) {
            // The title line is counted but skipped, so the final count is 9001 for 9000 records.
            if (count++ == 0)
                return;
            const Record r(line);
            QCOMPARE(r.columnCount(), 37);
            keys.insert(r.preparationKey());
        });
        QCOMPARE(count, 9001);
        // 9000 distinct keys show that no repeated record collides with another under its new
        // category.
        QCOMPARE(keys.size(), 9000);
    }

    // The laid-out folder is what the program reads: scrambled files that decode to the lines,
    // indexes in the exchange rule's order, a document table naming real PDFs, and the user's
    // own files left alone.
    void writesAWholeAppFolder() {
        TempAppFolder app;
        // These user files exist before the generator runs and are compared byte for byte at the
        // end.
        app.writeBytes(QStringLiteral("\\Data\\Checked.txt"), "/112/x/y/\r\n");
        app.writeBytes(QStringLiteral("\\Data\\Name.txt"), AnsiCodec::encode(QStringLiteral("薬局\r\n")));
        const SampleGenerator gen;
        gen.writeAppFolder(app.folder().root(), 600);

        // The same count with the default seed regenerates exactly the lines that were written, so
        // they serve as the expectation.
        const QStringList lines = gen.databaseLines(600);
        QCOMPARE(
            linesOf(*DataStore(app.folder()).readScrambled(app.path(QStringLiteral("\\Data\\data1.txt")))),
            lines);

        // byte for byte what each line scrambled with its own key and the literal exchange rule
        // give: the files the update and the importer write for these lines and keys
        QVector<quint8> keys;
        // The keys come from the first two hex characters of each data line, so the oracle
        // rebuilds the files with the writer's own keys. This comparison therefore checks the
        // scrambling and the index order, not the choice of keys.
        const DatabaseOracle::Files got =
            DatabaseOracle::read(app.path(QStringLiteral("\\Data")), nullptr, &keys);
        const DatabaseOracle::Files want = DatabaseOracle::expected(lines, keys);
        QCOMPARE(got.data, want.data);
        QCOMPARE(got.o, want.o);
        QCOMPARE(got.n, want.n);
        QCOMPARE(got.h, want.h);

        // Each category and generic-name pair; every document row must name one of them.
        QSet<QString> groups;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const Record r(lines[i]);
            groups.insert(r.text(Record::CategoryNo) + QLatin1Char('/') + r.text(Record::GenericName));
        }
        const RecordSet docs = RecordFile::readPlain(app.path(QStringLiteral("\\Data\\data2.txt")));
        // The document table must cover more than half of the groups.
        QVERIFY(docs.records.size() > groups.size() / 2);
        int inSubfolder = 0, empty = 0;
        for (const Record& d : docs.records) {
            QVERIFY(groups.contains(d.text(Record::DocCategoryNo) + QLatin1Char('/') +
                                    d.text(Record::DocGenericName)));
            for (const int col : {Record::ButsuriPdf, Record::KyodouPdf, Record::KyokugaiPdf}) {
                const QString name = d.text(col);
                if (name.isEmpty()) {
                    ++empty;
                    continue;
                }
                // A name containing '/' points into a subfolder under \PDF.
                inSubfolder += name.contains(QLatin1Char('/'));
                const QString path = app.folder().pathInside(QStringLiteral("\\PDF"), name);
                QFile pdf(path);
                QVERIFY2(pdf.open(QIODevice::ReadOnly), qPrintable(path));
                const QByteArray bytes = pdf.readAll();
                QVERIFY(bytes.startsWith("%PDF-1.4\n"));
                QVERIFY(bytes.endsWith("%%EOF\n"));
                // the cross-reference table points at the objects
                const qsizetype at = bytes.lastIndexOf("startxref\n") + 10;
                const qsizetype xref = bytes.mid(at, bytes.indexOf('\n', at) - at).toLongLong();
                QVERIFY(xref > 0 && bytes.mid(xref).startsWith("xref\n"));
                // and every object where the table says it is
                const QList<QByteArray> entries = bytes.mid(xref).split('\n').mid(3, 5);
                for (int obj = 0; obj < entries.size(); ++obj)
                    QVERIFY(bytes.mid(entries[obj].left(10).toLongLong())
                                .startsWith(QByteArray(QByteArray::number(obj + 1) + " 0 obj")));
            }
        }
        // At least one PDF must lie in a subfolder and at least one PDF slot must be empty.
        QVERIFY(inSubfolder > 0);
        QVERIFY(empty > 0);

        int documents = 0;
        for (const Record& u :
             RecordFile::readPlain(app.path(QStringLiteral("\\Data\\Update.txt"))).records) {
            const QString path = u.text(Record::DocPath);
            // Only update rows under this 11-character prefix name documents; mid(11) strips it to
            // find the file under \PDF.
            if (!path.startsWith(QStringLiteral("200908/pdf/")))
                continue;
            ++documents;
            QVERIFY(QFile::exists(app.folder().pathInside(QStringLiteral("\\PDF"), path.mid(11))));
            QVERIFY(!u.text(Record::DocTime).isEmpty());
        }
        QVERIFY(documents > 0);

        // The user's own files must be left exactly as they were.
        QCOMPARE(app.readBytes(QStringLiteral("\\Data\\Checked.txt")), QByteArray("/112/x/y/\r\n"));
        QCOMPARE(app.readBytes(QStringLiteral("\\Data\\Name.txt")),
                 AnsiCodec::encode(QStringLiteral("薬局\r\n")));
    }
};

QTEST_APPLESS_MAIN(TestSampleGen)
#include "test_samplegen.moc"
