// A new edition from the ministry's files, read in the program: the set replaced whole or not at
// all, the ticks moved with it, an older edition only when the user says so.
#include "UpdateFixture.h"

#include "pricelist/ImportFiles.h"
#include "pricelist/PriceListError.h"
#include "store/AnsiCodec.h"
#include "store/DataStore.h"
#include "store/EditionDate.h"
#include "store/EditionSummary.h"
#include "support/TempAppFolder.h"
#include "update/EditionImport.h"
#include "update/UpdateJournal.h"

#include <QDir>
#include <QDirIterator>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using Outcome = EditionImport::Outcome;

namespace {

// The header row of each list; the "missing column" row renames one of these names and expects the
// error to name it.
const QString kHeader =
    QStringLiteral("区分,薬価基準収載医薬品コード,成分名,規格,日本薬局方,麻薬,業者名追記,品名,メーカー名,"
                   "診療報酬において加算等の算定対象となる後発医薬品,先発医薬品,"
                   "同一剤形・規格の後発医薬品がある先発医薬品,薬価,経過措置による使用期限,備考");

// April: three preparations; July renames one brand, puts a transitional expiry on another and
// drops the third.
const QStringList kApril = {
    kHeader,
    QStringLiteral("内用薬,2189017F1022,ピオグリタゾン塩酸塩,１５ｍｇ１錠,局,,,アクトス錠１５,武田薬品工業,,"
                   "先発品,○,67.2,,"),
    QStringLiteral("内用薬,1149019F1560,ロキソプロフェンナトリウム水和物,６０ｍｇ１錠,局,,,"
                   "ロキソニン錠６０ｍｇ,第一三共,,先発品,,10.1,,"),
    QStringLiteral(
        "注射薬,3334400A1031,ヘパリンナトリウム,１０００単位１ｍＬ,局,,,ヘパリンＮａ注,持田製薬,,,,102.5,,"),
};
// Against April, the first row changes its price (67.2 to 60.2) as well as its brand name, which
// makes the one repriced row; the second keeps its price; the third row is absent, which makes the
// one removed row.
const QStringList kJuly = {
    kHeader,
    QStringLiteral("内用薬,2189017F1022,ピオグリタゾン塩酸塩,１５ｍｇ１錠,局,,,アクトス錠１５ｍｇ,"
                   "武田薬品工業,,先発品,○,60.2,,"),
    QStringLiteral("内用薬,1149019F1560,ロキソプロフェンナトリウム水和物,６０ｍｇ１錠,局,,,"
                   "ロキソニン錠６０ｍｇ,第一三共,,先発品,,"
                   "10.1,2026年3月31日,"),
};

// Owns the temporary folder, so every path it returns stays valid until the test ends.
class Lists {
public:
    // Lines are joined with CR LF and the file ends with one; subfolders are created first so
    // names like "r7/sub/..." work; a short write stops the whole run, since every later step
    // needs the file.
    QString csv(const QString& name, const QStringList& lines) {
        const QString path = m_dir.filePath(name);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        const QByteArray bytes = lines.join(QStringLiteral("\r\n")).toUtf8() + "\r\n";
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            qFatal("cannot write fixture");
        return path;
    }
    // Only builds the path and writes nothing; the workbook is copied there instead.
    QString path(const QString& name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
};

// Defaults to Failed and not ended, so a run stopped by the timeout reads as a failure.
struct Result {
    Outcome outcome = Outcome::Failed;
    bool ended = false;
    QStringList statuses;
};

// Connects to both signals before start so none is lost, then runs whileRunning after start
// returns.
Result run(EditionImport& import, const QStringList& paths, const std::function<void()>& whileRunning = {}) {
    Result r;
    QEventLoop loop;
    // The loop is the context object, so the connections are cut once the loop goes out of scope.
    QObject::connect(&import, &EditionImport::status, &loop, [&](const QString& s) { r.statuses.append(s); });
    QObject::connect(&import, &EditionImport::finished, &loop, [&](Outcome o) {
        r.outcome = o;
        r.ended = true;
        loop.quit();
    });
    // After 120 s the loop quits; ended stays false and the outcome stays Failed.
    QTimer::singleShot(120000, &loop, &QEventLoop::quit);
    import.start(paths);
    if (whileRunning)
        whileRunning();
    // If finished already came during start or whileRunning, quit ran before exec and has no
    // effect on a later exec, so exec would only end at the timeout; it is skipped instead.
    if (!r.ended)
        loop.exec();
    return r;
}

// Every file of the folder with its bytes.
QMap<QString, QByteArray> snapshot(const TempAppFolder& app) {
    QMap<QString, QByteArray> files;
    // Subfolders and hidden files are included, and keys are relative to the root, so comparing
    // two snapshots catches a changed, added or removed file anywhere in the folder.
    QDirIterator it(app.folder().root(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        files.insert(QDir(app.folder().root()).relativeFilePath(path), f.readAll());
    }
    return files;
}

// The selection line of each code in the folder's database.
QMap<QString, QString> entriesByCode(const TempAppFolder& app) {
    QMap<QString, QString> entries;
    // Record 0 is skipped; each record is keyed by its text(2), which the tests look up by the
    // codes in kCodes.
    const auto database = DataStore::load(app.path(QStringLiteral("\\Data\\data1.txt"))).set;
    for (qsizetype i = 1; i < database->records.size(); ++i)
        entries.insert(database->records[i].text(2), database->records[i].selectionEntry());
    return entries;
}

// In the order of kApril's rows, so line i of the tick file written by installApril belongs to
// code i.
const QStringList kCodes = {QStringLiteral("2189017F1022"), QStringLiteral("1149019F1560"),
                            QStringLiteral("3334400A1031")};

// The April set, imported, with ticks on all three preparations.
void installApril(TempAppFolder& app, Lists& lists) {
    // Any outcome other than Completed stops the run, since every test builds on April being
    // installed.
    EditionImport first(app.folder());
    const Result r = run(first, {lists.csv(QStringLiteral("tp20250401-01.csv"), kApril)});
    if (r.outcome != Outcome::Completed)
        qFatal("April did not install: %s", qPrintable(first.error()));
    const QMap<QString, QString> april = entriesByCode(app);
    // One line per code, each ending in CR LF, encoded with AnsiCodec before it is written.
    QString ticks;
    for (const QString& code : kCodes)
        ticks += april.value(code) + QStringLiteral("\r\n");
    app.writeBytes(QStringLiteral("\\Data\\Checked.txt"), AnsiCodec::encode(ticks));
}

} // namespace

class TestEditionImport : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void newEditionReplacesTheSetAndMovesTicks() {
        TempAppFolder app;
        Lists lists;
        installApril(app, lists);
        QCOMPARE(EditionDate::of(app.folder()), QDate(2025, 4, 1));
        // Kept to compare the ticks before and after the July import.
        const QByteArray before = app.readBytes(QStringLiteral("\\Data\\Checked.txt"));
        EditionImport import(app.folder());
        const Result r = run(import, {lists.csv(QStringLiteral("tp20250716-01.csv"), kJuly)});
        QVERIFY2(r.outcome == Outcome::Completed, qPrintable(import.error()));
        // Progress runs from step 0 to step kSteps.
        QCOMPARE(r.statuses.first(), EditionImport::stepText(0));
        QCOMPARE(r.statuses.last(), EditionImport::stepText(EditionImport::kSteps));

        const QMap<QString, QString> july = entriesByCode(app);
        const QStringList was = AnsiCodec::decode(before).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        QVERIFY(july.value(kCodes[0]).contains(QStringLiteral("アクトス錠１５ｍｇ")));
        // The first two ticks now carry July's lines (the first with its new name); the third has
        // no July record and keeps April's line unchanged.
        QCOMPARE(AnsiCodec::decode(app.readBytes(QStringLiteral("\\Data\\Checked.txt"))),
                 july.value(kCodes[0]) + QStringLiteral("\r\n") + july.value(kCodes[1]) +
                     QStringLiteral("\r\n") + was[2] + QStringLiteral("\r\n"));
        QCOMPARE(import.ticks().moved, 1);
        // The dropped tick's line with one character cut from each end by mid(1, size − 2).
        QCOMPARE(import.ticks().left, QStringList{was[2].mid(1, was[2].size() - 2)});
        // One expiring notice, for the row that gained a transitional expiry date; its text begins
        // with the brand name and a full-width parenthesis.
        QCOMPARE(import.ticks().expiring.size(), 1);
        QVERIFY(import.ticks().expiring.first().startsWith(QStringLiteral("ロキソニン錠６０ｍｇ（")));
        // the news page counts against April; the edition and the summary of April come along
        QCOMPARE(import.summary().edition, QDate(2025, 7, 16));
        QCOMPARE(import.summary().changes->removed, 1);
        QCOMPARE(import.summary().changes->repriced, 1);
        const QString topic = AnsiCodec::decode(app.readBytes(QStringLiteral("\\HTML\\Topic.html")));
        QVERIFY2(topic.contains(QStringLiteral("2025年7月16日")), qPrintable(topic));
        QCOMPARE(EditionDate::of(app.folder()), QDate(2025, 7, 16));
        // The April summary is kept: its edition is April 1 and it lists all 3 preparations.
        const EditionSummary april =
            EditionSummary::parse(app.readBytes(QStringLiteral("\\Data\\PreviousEdition.txt")), QString());
        QCOMPARE(april.edition(), QDate(2025, 4, 1));
        QCOMPARE(april.entries().size(), 3);
        const QString csv = AnsiCodec::decode(app.readBytes(QStringLiteral("\\Data\\Bichiku.csv")));
        // The renamed brand is present and the dropped preparation is absent, so this file follows
        // July.
        QVERIFY2(csv.contains(QStringLiteral("アクトス錠１５ｍｇ")) &&
                     !csv.contains(QStringLiteral("ヘパリン")),
                 qPrintable(csv));
        // The staging folder is gone once the import completes.
        QVERIFY(!QFileInfo::exists(UpdateJournal(app.folder()).stagingDir()));
    }

    // Faults in the files get the builder's message naming the file, row and column; an older
    // edition asks; a cancel stops. None of them changes a byte.
    void nothingChanges_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("lines");
        // 1 would mean yes; no row here uses it.
        QTest::addColumn<int>("answer"); // to the older-edition question: -1 not asked, 0 no
        QTest::addColumn<bool>("cancel");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QString>("message");
        QStringList badPrice = kJuly;
        badPrice[2].replace(QStringLiteral(",10.1,"), QStringLiteral(",十円,"));
        QTest::newRow("price that is no number")
            << QStringLiteral("tp20250716-01.csv") << badPrice << -1 << false << int(Outcome::Failed)
            << QStringLiteral("3 行目 列「薬価」");
        QStringList noCode = kJuly;
        // The code column no longer exists by name, so the builder names the missing column.
        noCode[0].replace(QStringLiteral("薬価基準収載医薬品コード"), QStringLiteral("コード"));
        QTest::newRow("missing column") << QStringLiteral("tp20250716-01.csv") << noCode << -1 << false
                                        << int(Outcome::Failed) << QStringLiteral("薬価基準収載医薬品コード");
        // The file name dates it 2025-03-01, before the installed April 1, so the question is
        // asked and answered no.
        QTest::newRow("older edition, declined") << QStringLiteral("tp20250301-01.csv") << kJuly << 0 << false
                                                 << int(Outcome::Cancelled) << QString();
        // Cancelled just after start returns, with nothing else wrong in the file.
        QTest::newRow("cancelled") << QStringLiteral("tp20250716-01.csv") << kJuly << -1 << true
                                   << int(Outcome::Cancelled) << QString();
    }
    void nothingChanges() {
        QFETCH(QString, name);
        QFETCH(QStringList, lines);
        QFETCH(int, answer);
        QFETCH(bool, cancel);
        QFETCH(int, outcome);
        QFETCH(QString, message);
        TempAppFolder app;
        Lists lists;
        installApril(app, lists);
        const auto before = snapshot(app);
        EditionImport import(app.folder());
        int asked = 0;
        import.setConfirmOlder([&](const QDate& installed, const QDate& incoming) {
            ++asked;
        return installed == QDate(2025, 4, 1) && incoming == QDate(2025, 3, 1) && answer == 1;
    });
    const QString file = lists.csv(name, lines);
    const Result r = run(import, {file}, [&] {
        if (cancel)
            import.cancel();
    });
    QCOMPARE(int(r.outcome), outcome);
    // Asked exactly once for the older-edition row and never for a same or newer edition.
    QCOMPARE(asked, answer < 0 ? 0 : 1);
    if (!message.isEmpty()) {
        QVERIFY2(import.error().contains(message), qPrintable(import.error()));
        // The error must also name the file, not only the row and column.
        QVERIFY2(import.error().contains(QFileInfo(file).fileName()), qPrintable(import.error()));
    }
    // Whether the import failed, was declined or was cancelled, no byte of the folder differs.
    QCOMPARE(snapshot(app), before);
}

    // Without the reading dictionary the import stops before it changes anything, and says which
    // part of the program is missing in Japanese.
    void missingReadingDictionaryStopsTheImport() {
    TempAppFolder app;
    Lists lists;
    installApril(app, lists);
    const auto before = snapshot(app);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QFile rc(dir.filePath(QStringLiteral("mecabrc")));
    QVERIFY(rc.open(QIODevice::WriteOnly));
    // Points the dictionary folder at a path that does not exist.
    rc.write("dicdir = " + dir.filePath(QStringLiteral("no-dictionary")).toUtf8() + "\n");
    rc.close();
    // Restores MECABRC to its old value, or unsets it if it was unset, when the test returns,
    // including an early return from a failed check, so later tests see the original environment.
    struct EnvGuard {
        QByteArray saved = qgetenv("MECABRC");
        bool had = qEnvironmentVariableIsSet("MECABRC");
        ~EnvGuard() { had ? qputenv("MECABRC", saved) : qunsetenv("MECABRC"); }
    } guard;
    // Set before the import is built and started, so the import meets the broken dictionary
    // setting.
    qputenv("MECABRC", rc.fileName().toLocal8Bit());
    EditionImport import(app.folder());
    const Result r = run(import, {lists.csv(QStringLiteral("tp20250716-01.csv"), kJuly)});
    QCOMPARE(r.outcome, Outcome::Failed);
    // The message starts with the fixed Japanese text and a full-width parenthesis and ends with
    // the Japanese full stop.
    QVERIFY2(import.error().startsWith(QStringLiteral("読み仮名の辞書を開けませんでした（")) &&
                 import.error().endsWith(QStringLiteral("。")),
             qPrintable(import.error()));
    QCOMPARE(snapshot(app), before);
}

void olderEditionWhenConfirmed() {
    TempAppFolder app;
    Lists lists;
    installApril(app, lists);
    EditionImport import(app.folder());
        import.setConfirmOlder([](const QDate&, const QDate&) { return true;
});
QCOMPARE(run(import, {lists.csv(QStringLiteral("tp20250301-01.csv"), kJuly)}).outcome, Outcome::Completed);
// The installed date comes from the file name (tp20250301), not from the rows, which are July's.
QCOMPARE(EditionDate::of(app.folder()), QDate(2025, 3, 1));
}

// Files as the user hands them over: the generic-information list found by its header, a
// folder's workbooks, the edition from a name.
void filesAreSorted() {
    Lists lists;
    // Its name says nothing of its role; sort finds it by its header.
    const QString info =
        lists.csv(QStringLiteral("r7/一覧.csv"),
                  {QStringLiteral("薬価基準収載医薬品コード,成分名,品名,"
                                  "各先発医薬品の後発医薬品の有無に関する情報,収載年月日"),
                   QStringLiteral("2189017F1022,ピオグリタゾン塩酸塩,アクトス錠１５ｍｇ,2,")});
    const QString july = lists.csv(QStringLiteral("r7/tp20250716-01_01.csv"), kJuly);
    QFile::copy(QStringLiteral(TANSY_SOURCE_DIR "/tests/pricelist/fixtures/list-basic.xlsx"),
                lists.path(QStringLiteral("r7/tp20250716-01_02.xlsx")));
    // In a subfolder, and absent from the result below, so sort does not look into subfolders.
    lists.csv(QStringLiteral("r7/sub/tp20250716-01_03.csv"), kJuly);
    const DataBuilder::Options fromFolder = ImportFiles::sort({lists.path(QStringLiteral("r7"))});
    QCOMPARE(fromFolder.genericInfo, QFileInfo(info).absoluteFilePath());
    // Only the two price lists directly in r7, the CSV first and then the workbook.
    QCOMPARE(fromFolder.priceLists, (QStringList{QFileInfo(july).absoluteFilePath(),
                                                 lists.path(QStringLiteral("r7/tp20250716-01_02.xlsx"))}));
    // The edition comes from the tp20250716 part of the names.
    QCOMPARE(fromFolder.edition, QDate(2025, 7, 16));

    const QString undated = lists.csv(QStringLiteral("list.csv"), kJuly);
    // Returns "(no error)" when sort does not throw, so a missing error fails the contains checks.
    const auto messageOf = [](const QStringList& paths) {
        try {
            ImportFiles::sort(paths);
        } catch (const PriceListError& e) {
            return e.message();
        }
        return QStringLiteral("(no error)");
    };
    QVERIFY(messageOf({undated}).contains(QStringLiteral("版の日付")));
    // An information list alone is refused because no price list was given.
    QVERIFY(messageOf({info}).contains(QStringLiteral("薬価基準収載品目リスト")));
    // info + "x" names a file that does not exist.
    QVERIFY(
        messageOf({info, info + QStringLiteral("x"), july}).contains(QStringLiteral("ファイルがありません")));
    const QString info2 =
        lists.csv(QStringLiteral("info2.csv"),
                  {QStringLiteral("薬価基準収載医薬品コード,各先発医薬品の後発医薬品の有無に関する情報")});
    // Two files with the generic-information header are refused as a pair.
    QVERIFY(messageOf({info, info2, july}).contains(QStringLiteral("2 つあります")));
}
}
;

// An application object without a GUI, enough for run's event loop and the import's signals.
QTEST_GUILESS_MAIN(TestEditionImport)
#include "test_editionimport.moc"
