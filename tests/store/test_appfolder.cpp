/*
 * Tests how an application folder turns Windows-style names into real paths, how the program picks
 * its working folder, and how that folder is filled from installed defaults. The helpers write
 * files with set modification times, so each refresh test can make the user's copy older or newer
 * than the shipped one. The folder tests go through TempAppFolder and AppFolder; the choice tests
 * give AppFolderChoice::choose a Places record of scratch folders and compare the folder and
 * defaults source it picks. The refresh tests call AppFolderChoice::refresh into a new folder,
 * again with nothing changed, or across two shipped editions, and then compare bytes, times and
 * the list of written paths.
 */
#include "store/AppFolder.h"
#include "store/AppFolderChoice.h"
#include "store/FileError.h"
#include "store/LineCodec.h"
#include "store/Record.h"
#include "support/TempAppFolder.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QDateTime kShipped = QDateTime(QDate(2026, 4, 1), QTime(9, 0), Qt::UTC);
// Thirty days either side of kShipped, so a file is plainly older or newer than the shipped one.
const QDateTime kEarlier = kShipped.addDays(-30);
const QDateTime kLater = kShipped.addDays(30);

// Creates the parent folders, writes the bytes and stamps the modification time. Any failed step
// ends the whole run through qFatal, because every later comparison would rest on a broken
// fixture.
void put(const QString& path, const QByteArray& bytes, const QDateTime& time) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size() || !f.flush() ||
        !f.setFileTime(time, QFileDevice::FileModificationTime))
        qFatal("cannot write a test file");
}

// Short form for the data tables; Latin-1 is enough because every argument passed in is plain
// ASCII.
QString S(const char* text) {
    return QString::fromLatin1(text);
}

QByteArray bytesOf(const QString& path) {
    QFile f(path);
    // A missing or unreadable file reads as the marker "<missing>". A comparison against real
    // content then fails visibly instead of matching an empty file.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

QDateTime timeOf(const QString& path) {
    return QFileInfo(path).fileTime(QFileDevice::FileModificationTime);
}

// The six files that refresh treats as one database. databaseIsReplacedWhole expects them to be
// kept or replaced together.
const QStringList kDatabase = {QStringLiteral("Data/data1.txt"),  QStringLiteral("Data/data1o.txt"),
                               QStringLiteral("Data/data1n.txt"), QStringLiteral("Data/data1h.txt"),
                               QStringLiteral("Data/data2.txt"),  QStringLiteral("Data/Update.txt")};

// An installed defaults folder as the package lays it out, every file dated kShipped.
void shipDefaults(const QString& root, const QByteArray& edition) {
    // Each database file's content names the edition and its own path, so tests can tell editions
    // and files apart byte for byte.
    for (const QString& rel : kDatabase)
        put(root + QLatin1Char('/') + rel, "shipped " + edition + " " + rel.toLatin1(), kShipped);
    put(root + QStringLiteral("/Data/UpdateServer.txt"), "https://shipped.example/bookdata/tansy/\r\n",
        kShipped);
    put(root + QStringLiteral("/HTML/List_MainTop.html"), "<table> " + edition, kShipped);
    put(root + QStringLiteral("/HTML/Topic.html"), "news " + edition, kShipped);
    // A single PDF under a subfolder gives the shipped tree a PDF folder; firstStart checks that
    // it appears in the user folder.
    put(root + QStringLiteral("/PDF/kyodou/a.pdf"), "%PDF " + edition, kShipped);
}

} // namespace

// QTest runs each private slot as a test; a slot named X_data fills the table that X then reads
// row by row with QFETCH.
class TestAppFolder : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each row gives two spellings of one file that differ in letter case and separators, and both
    // must resolve to the same existing file.
    void caseFormsNameOneFile_data() {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::newRow("news page") << QStringLiteral("\\html\\topic.html")
                                   << QStringLiteral("\\HTML\\Topic.html");
        QTest::newRow("data folder") << QStringLiteral("\\data\\Checked.txt")
                                     << QStringLiteral("\\Data\\Checked.txt");
        QTest::newRow("pdf folder") << QStringLiteral("\\pdf\\sub\\A.pdf")
                                    << QStringLiteral("\\PDF\\Sub\\a.PDF");
        QTest::newRow("forward slashes")
            << QStringLiteral("/Data/Checked.txt") << QStringLiteral("\\DATA\\checked.TXT");
    }
    void caseFormsNameOneFile() {
        QFETCH(QString, a);
        QFETCH(QString, b);
        TempAppFolder app;
        // The files on disk use a case that differs from at least one spelling in every row.
        app.writeBytes(QStringLiteral("\\HTML\\Topic.html"), "<html></html>");
        app.writeBytes(QStringLiteral("\\Data\\Checked.txt"), "");
        // The PDF subfolder and file are made by hand, in lower case where the rows use other
        // cases, so the lookup has to match case-insensitively on both parts.
        QDir(app.folder().root()).mkpath(QStringLiteral("PDF/Sub"));
        QFile f(app.folder().root() + QStringLiteral("/PDF/Sub/a.pdf"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();

        const QString pa = app.folder().path(a), pb = app.folder().path(b);
        QCOMPARE(pa, pb);
        QVERIFY2(QFileInfo::exists(pa), qPrintable(pa));
        // The result is absolute, under the root, with forward slashes, whatever separators the
        // name used.
        QVERIFY(pa.startsWith(app.folder().root() + QLatin1Char('/')));
    }

    // A file that does not exist yet is created under the folder's usual spelling, so that the
    // next lookup in another case finds it.
    void newFileGetsTheUsualFolder() {
        TempAppFolder app;
        // Renaming Data to lower case leaves only a folder whose spelling differs from the name,
        // so path() must reuse data rather than create Data beside it.
        QDir(app.folder().root()).rename(QStringLiteral("Data"), QStringLiteral("data"));
        const QString p = app.folder().path(QStringLiteral("\\Data\\Name.txt"));
        QCOMPARE(p, app.folder().root() + QStringLiteral("/data/Name.txt"));
        // Under /none nothing exists at all, so the usual spelling Data is used even though the
        // name asked for data.
        const QString q =
            AppFolder(app.folder().root() + QStringLiteral("/none")).path(QStringLiteral("\\data\\x.txt"));
        QVERIFY(q.endsWith(QStringLiteral("/none/Data/x.txt")));
    }

    // pathInside joins a name under a given folder and turns backslashes and doubled separators
    // into single slashes. Per the rows, it returns an empty string for an empty name, one that
    // climbs out, an absolute or drive or network path, or a name with a control character.
    void pathInsideConfinesNames_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected"); // relative to PDF, empty when refused
        QTest::newRow("plain") << QStringLiteral("a.pdf") << QStringLiteral("a.pdf");
        QTest::newRow("subfolder") << QStringLiteral("kyodou/b.pdf") << QStringLiteral("kyodou/b.pdf");
        QTest::newRow("backslash subfolder")
            << QStringLiteral("kyodou\\b.pdf") << QStringLiteral("kyodou/b.pdf");
        QTest::newRow("doubled separator")
            << QStringLiteral("kyodou//b.pdf") << QStringLiteral("kyodou/b.pdf");
        // Two dots inside a name are not a parent step, so the name is kept.
        QTest::newRow("dots in a name") << QStringLiteral("v1..2.pdf") << QStringLiteral("v1..2.pdf");
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("climb") << QStringLiteral("../Data/Checked.txt") << QString();
        // a/.. stays inside PDF, but the second .. would leave it, so the whole name is refused.
        QTest::newRow("climb after a folder") << QStringLiteral("a/../../x.pdf") << QString();
        QTest::newRow("climb with backslashes") << QStringLiteral("..\\..\\x.pdf") << QString();
        QTest::newRow("mixed separators") << QStringLiteral("a\\..//../x.pdf") << QString();
        QTest::newRow("absolute") << QStringLiteral("/etc/passwd") << QString();
        QTest::newRow("absolute backslash") << QStringLiteral("\\Windows\\x.pdf") << QString();
        QTest::newRow("network path") << QStringLiteral("\\\\server\\share\\x.pdf") << QString();
        QTest::newRow("drive letter") << QStringLiteral("C:\\x.pdf") << QString();
        // A drive letter without a separator still names a drive, so it is refused like a full
        // drive path.
        QTest::newRow("drive relative") << QStringLiteral("c:x.pdf") << QString();
        QTest::newRow("only dots") << QStringLiteral("..") << QString();
        QTest::newRow("only separators") << QStringLiteral("//") << QString();
        QTest::newRow("control character") << QStringLiteral("a\nb.pdf") << QString();
    }
    void pathInsideConfinesNames() {
        QFETCH(QString, name);
        QFETCH(QString, expected);
        TempAppFolder app;
        const QString got = app.folder().pathInside(QStringLiteral("\\PDF"), name);
        // An empty expected value marks a refused name, for which pathInside returns an empty
        // string.
        if (expected.isEmpty()) {
            QCOMPARE(got, QString());
        } else {
            QCOMPARE(got, app.folder().root() + QStringLiteral("/PDF/") + expected);
        }
    }

    // The existing case of both folder and file wins: kyodou/doc.pdf under \pdf resolves to the
    // file on disk, PDF/Kyodou/Doc.PDF.
    void pathInsideFindsExistingCase() {
        TempAppFolder app;
        QDir(app.folder().root()).mkpath(QStringLiteral("PDF/Kyodou"));
        QFile f(app.folder().root() + QStringLiteral("/PDF/Kyodou/Doc.PDF"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        const QString got =
            app.folder().pathInside(QStringLiteral("\\pdf"), QStringLiteral("kyodou/doc.pdf"));
        QCOMPARE(got, f.fileName());
    }

    // Which folder the program works in, for each way it can be started.
    void choiceOfFolder_data() {
        QTest::addColumn<QString>("explicitFolder"); // names of folders in the scratch folder
        QTest::addColumn<QString>("executable");
        QTest::addColumn<bool>("writable");
        QTest::addColumn<QString>("installed");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("defaults");
        // build: a folder with Data; bin: one without; shared/new: --app-folder; user: $XDG_DATA_HOME/tansy
        QTest::newRow("build folder") << S("") << S("build") << true << S("share") << S("build") << S("");
        // bin has no Data, so the user folder is used and the installed defaults are copied into
        // it; bin being writable does not change this.
        QTest::newRow("installed") << S("") << S("bin") << true << S("share") << S("user") << S("share");
        QTest::newRow("installed, read-only bin")
            << S("") << S("bin") << false << S("share") << S("user") << S("share");
        // A read-only build folder still holds Data, so with nothing installed its own files
        // become the defaults for the user folder.
        QTest::newRow("read-only copy")
            << S("") << S("build") << false << S("none") << S("user") << S("build");
        // With no installed defaults and no data of its own, the executable folder is used as it
        // is and nothing is copied.
        QTest::newRow("nothing installed") << S("") << S("bin") << false << S("none") << S("bin") << S("");
        // shared holds a lowercase data folder, which still counts as an existing working folder,
        // so nothing is copied into it.
        QTest::newRow("existing explicit folder")
            << S("shared") << S("bin") << false << S("share") << S("shared") << S("");
        QTest::newRow("explicit beats build")
            << S("shared") << S("build") << true << S("share") << S("shared") << S("");
        // new does not exist, so the installed defaults are copied into it; with none installed,
        // nothing is.
        QTest::newRow("new explicit folder")
            << S("new") << S("bin") << false << S("share") << S("new") << S("share");
        QTest::newRow("new explicit, no defaults")
            << S("new") << S("bin") << false << S("none") << S("new") << S("");
    }
    void choiceOfFolder() {
        QFETCH(QString, explicitFolder);
        QFETCH(QString, executable);
        QFETCH(bool, writable);
        QFETCH(QString, installed);
        QFETCH(QString, folder);
        QFETCH(QString, defaults);
        QTemporaryDir scratch;
        const QDir root(scratch.path());
        // share, build and user get Data, shared gets data in lower case, and bin gets nothing;
        // new and none are never created.
        for (const char* withData : {"build/Data", "share/Data", "shared/data", "user/Data"})
            root.mkpath(QLatin1String(withData));
        root.mkpath(QStringLiteral("bin"));
        // An empty cell stays an empty QString, so that place is absent from Places; other names
        // become paths in the scratch folder, whether or not they exist.
        const auto at = [&](const QString& name) { return name.isEmpty() ? QString() : root.filePath(name); };

        AppFolderChoice::Places places;
        places.explicitFolder = at(explicitFolder);
        places.executableFolder = at(executable);
        places.executableFolderWritable = writable;
        places.installedDefaults = at(installed);
        // The user folder is the same in every row; only whether it gets picked changes.
        places.userFolder = at(QStringLiteral("user"));
        const AppFolderChoice::Choice got = AppFolderChoice::choose(places);
        QCOMPARE(got.folder, at(folder));
        QCOMPARE(got.defaults, at(defaults));
    }

    void firstStartCopiesTheDefaultsWithTheirTimes() {
        QTemporaryDir scratch;
        // The user folder is two levels deep and does not exist yet, so refresh has to create it
        // along with its parents.
        const QString shipped = scratch.filePath(QStringLiteral("share")),
                      user = scratch.filePath(QStringLiteral("user/tansy"));
        shipDefaults(shipped, "A");
        // refresh returns the relative paths it wrote.
        const QStringList written = AppFolderChoice::refresh(shipped, user);
        // Six database files plus UpdateServer.txt, the two HTML pages and the one PDF make the
        // count.
        QCOMPARE(written.size(), kDatabase.size() + 4);
        for (const QString& rel : written) {
            QCOMPARE(bytesOf(user + QLatin1Char('/') + rel), bytesOf(shipped + QLatin1Char('/') + rel));
            // The shipped modification times are copied as well; the second refresh below writes
            // nothing once the times and files match.
            QCOMPARE(timeOf(user + QLatin1Char('/') + rel), kShipped);
        }
        // The user files of a working folder are made by the program on first use.
        QVERIFY(!QFileInfo::exists(user + QStringLiteral("/Data/Checked.txt")));
        QVERIFY(QFileInfo(user + QStringLiteral("/PDF")).isDir());
        // A second start with nothing new writes nothing.
        QCOMPARE(AppFolderChoice::refresh(shipped, user), QStringList());
    }

    void upgradeNeverReplacesTheUsersFiles() {
        QTemporaryDir scratch;
        const QString shipped = scratch.filePath(QStringLiteral("share")),
                      user = scratch.filePath(QStringLiteral("user"));
        shipDefaults(shipped, "A");
        AppFolderChoice::refresh(shipped, user);
        // Checked.txt, Name.txt and Bichiku.csv are never shipped, while UpdateServer.txt is. All
        // four are dated older than the shipped files, so age alone would favour replacing them.
        const QStringList own = {QStringLiteral("Data/Checked.txt"), QStringLiteral("Data/Name.txt"),
                                 QStringLiteral("Data/Bichiku.csv"), QStringLiteral("Data/UpdateServer.txt")};
        for (const QString& rel : own)
            put(user + QLatin1Char('/') + rel, "mine " + rel.toLatin1(), kEarlier);
        // The next package ships every file anew, including a user file it should not have.
        QDir(shipped).removeRecursively();
        shipDefaults(shipped, "B");
        // Name.txt and UpdateServer.txt are also shipped newer than the user's copies, which is
        // exactly when a copy by age would overwrite them.
        put(shipped + QStringLiteral("/Data/Name.txt"), "shipped name", kLater);
        put(shipped + QStringLiteral("/Data/UpdateServer.txt"), "https://new.example/bookdata/tansy/",
            kLater);

        const QStringList written = AppFolderChoice::refresh(shipped, user);
        for (const QString& rel : own) {
            QCOMPARE(bytesOf(user + QLatin1Char('/') + rel), "mine " + rel.toLatin1());
            // The user's files must not only keep their bytes but also never appear among the
            // written paths.
            QVERIFY2(!written.contains(rel), qPrintable(rel));
        }
    }

    // The database files go together: a mix of two editions would search one and show another.
    void databaseIsReplacedWhole_data() {
        QTest::addColumn<QString>("odd");      // one database file of the user's that differs
        QTest::addColumn<QString>("oddState"); // "older" or "missing"; "" for none
        QTest::addColumn<bool>("replaced");
        // Every user database file is present and newer than the shipped one, so the user's whole
        // set stays.
        QTest::newRow("online update newer than the package") << S("") << S("") << false;
        // One older file is enough to replace all six with the shipped set.
        QTest::newRow("one file older") << S("Data/data1h.txt") << S("older") << true;
        // One missing file has the same effect as one older file.
        QTest::newRow("one file missing (copy cut short)") << S("Data/data2.txt") << S("missing") << true;
    }
    void databaseIsReplacedWhole() {
        QFETCH(QString, odd);
        QFETCH(QString, oddState);
        QFETCH(bool, replaced);
        QTemporaryDir scratch;
        const QString shipped = scratch.filePath(QStringLiteral("share")),
                      user = scratch.filePath(QStringLiteral("user"));
        shipDefaults(shipped, "B");
        // All six user database files start newer than shipped, so only the odd file in each row
        // decides.
        for (const QString& rel : kDatabase)
            put(user + QLatin1Char('/') + rel, "updated " + rel.toLatin1(), kLater);
        // One template is older and one page newer than shipped, so each is decided on its own
        // age.
        put(user + QStringLiteral("/HTML/List_MainTop.html"), "old template", kEarlier);
        put(user + QStringLiteral("/HTML/Topic.html"), "news from the update", kLater);
        if (oddState == QLatin1String("older"))
            put(user + QLatin1Char('/') + odd, "old", kEarlier);
        else if (oddState == QLatin1String("missing"))
            QFile::remove(user + QLatin1Char('/') + odd);

        AppFolderChoice::refresh(shipped, user);
        for (const QString& rel : kDatabase) {
            const QByteArray expected =
                replaced ? bytesOf(shipped + QLatin1Char('/') + rel) : "updated " + rel.toLatin1();
            QCOMPARE(bytesOf(user + QLatin1Char('/') + rel), expected);
        }
        // Templates and the news page go file by file.
        QCOMPARE(bytesOf(user + QStringLiteral("/HTML/List_MainTop.html")), QByteArray("<table> B"));
        QCOMPARE(bytesOf(user + QStringLiteral("/HTML/Topic.html")), QByteArray("news from the update"));
    }

    // A package whose naming changed the keys: the user's ticks follow their codes, ticks of a
    // preparation the package no longer lists stay.
    void upgradeMovesTicksToTheNewKeys() {
        QTemporaryDir scratch;
        const QString shipped = scratch.filePath(QStringLiteral("share")),
                      user = scratch.filePath(QStringLiteral("user"));
        // Builds a data1.txt with a scrambled titles line first, then one record per brand. Column
        // 2 holds the codes 100, 101 and so on; the category and generic name are the same for
        // all, so records differ only in brand and code.
        const auto database = [](const QStringList& brands) {
            QByteArray bytes = EncodeLine(QStringLiteral("titles")).toLatin1() + "\r\n";
            for (qsizetype i = 0; i < brands.size(); ++i)
                bytes += EncodeLine(TempAppFolder::databaseLine({{2, QString::number(100 + i)},
                                                                 {Record::CategoryNo, QStringLiteral("2149")},
                                                                 {Record::GenericName, QStringLiteral("G")},
                                                                 {Record::BrandName, brands[i]}}))
                             .toLatin1() +
                         "\r\n";
            return bytes;
        };
        shipDefaults(shipped, "B");
        // The package lists code 100 as A-new and code 101 as B, and has no code 102.
        put(shipped + QStringLiteral("/Data/data1.txt"), database({S("A-new"), S("B")}), kShipped);
        shipDefaults(user, "A");
        // The user's older database lists A, B and C under codes 100, 101 and 102.
        put(user + QStringLiteral("/Data/data1.txt"), database({S("A"), S("B"), S("C")}), kEarlier);
        // An older data1h.txt, with data1.txt also older, makes the user's database stale, so
        // refresh replaces the set and migrates the ticks.
        put(user + QStringLiteral("/Data/data1h.txt"), "old", kEarlier);
        // Each tick is category, generic name and brand between slashes. A, at code 100, must
        // become A-new; B is unchanged; C's code 102 is gone from the package.
        const QByteArray ticks = "/2149/G/A/\r\n/2149/G/B/\r\n/2149/G/C/\r\n";
        put(user + QStringLiteral("/Data/Checked.txt"), ticks, kEarlier);

        TickMigration::Result moved;
        AppFolderChoice::refresh(shipped, user, &moved);
        QCOMPARE(bytesOf(user + QStringLiteral("/Data/Checked.txt")),
                 QByteArray("/2149/G/A-new/\r\n/2149/G/B/\r\n/2149/G/C/\r\n"));
        QCOMPARE(bytesOf(user + QStringLiteral("/Data/data1.txt")),
                 bytesOf(shipped + QStringLiteral("/Data/data1.txt")));
        // Only A moved. C is reported as left, but its tick stays in Checked.txt.
        QCOMPARE(moved.moved, 1);
        QCOMPARE(moved.left, QStringList{S("2149/G/C")});
        // Nothing stale at the next start: nothing moves.
        TickMigration::Result again;
        AppFolderChoice::refresh(shipped, user, &again);
        QVERIFY(again.quiet());
        QCOMPARE(bytesOf(user + QStringLiteral("/Data/Checked.txt")),
                 QByteArray("/2149/G/A-new/\r\n/2149/G/B/\r\n/2149/G/C/\r\n"));
    }

    void userFolderThatCannotBeMadeThrows() {
        QTemporaryDir scratch;
        const QString shipped = scratch.filePath(QStringLiteral("share"));
        shipDefaults(shipped, "A");
        // A plain file where the user folder should be means the folder cannot be created, so
        // refresh must throw FileError instead of returning.
        put(scratch.filePath(QStringLiteral("user")), "a file where the folder should be", kShipped);
        QVERIFY_THROWS_EXCEPTION(FileError,
                                 AppFolderChoice::refresh(shipped, scratch.filePath(QStringLiteral("user"))));
    }
};

// QTEST_APPLESS_MAIN builds a main without an application object; these tests only touch files.
QTEST_APPLESS_MAIN(TestAppFolder)
#include "test_appfolder.moc"
