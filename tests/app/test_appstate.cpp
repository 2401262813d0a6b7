/*
 * Tests loading and saving of the application's small state files inside a TempAppFolder:
 * PageTemplates reading four HTML templates, StockpileSelection reading Data\Checked.txt, and
 * PharmacyDetails reading and writing Data\Name.txt. Data-driven rows feed raw bytes, including
 * Windows-31J text made with AnsiCodec::encode, and compare the decoded results. Several tests
 * seed objects with values such as kUnchanged or "stale" before loading, so a result left
 * untouched can be told apart from one the load produced.
 */
#include "app/PageTemplates.h"
#include "app/PharmacyDetails.h"
#include "selection/StockpileSelection.h"
#include "store/AnsiCodec.h"
#include "store/FileError.h"
#include "support/TempAppFolder.h"
#include "support/WriteBlock.h"

#include <QDir>
#include <QFile>
#include <QTest>

namespace {
// Preset into PharmacyDetails fields, so a row can expect a field to stay as it was rather than be
// cleared.
const QString kUnchanged = QStringLiteral("(unchanged)");
}

class TestAppState : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The rows pin the line rules: CR LF and a lone CR end a line and are dropped, a lone LF is
    // not a line end and stays, and no final line end is needed.
    void templatesJoinLinesWithoutBreaks_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("expected");
        QTest::newRow("CR LF lines run together")
            << QByteArray("<html>\r\n<body>\r\n<table>\r\n") << QStringLiteral("<html><body><table>");
        QTest::newRow("no final line end")
            << QByteArray("<html>\r\n<table>") << QStringLiteral("<html><table>");
        QTest::newRow("LF-only file is one line and keeps its LFs")
            << QByteArray("<html>\n<body>\n<table>\n") << QStringLiteral("<html>\n<body>\n<table>\n");
        // Traced: the bytes split into "<a>" and "<b>", which are joined as "<a><b>".
        QTest::newRow("lone CR ends a line") << QByteArray("<a>\r<b>\r\n") << QStringLiteral("<a><b>");
        QTest::newRow("Windows-31J text") << AnsiCodec::encode(QStringLiteral("<td>\r\n一般名</td>\r\n"))
                                          << QStringLiteral("<td>一般名</td>");
        QTest::newRow("empty file") << QByteArray() << QString();
    }
    // The row's bytes go to Detail_MainTop.html and are read back through detailTop.
    void templatesJoinLinesWithoutBreaks() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, expected);
        TempAppFolder app;
        // Listed in the order of listTop, listBottom, detailTop and detailBottom checked below.
        const char* const names[] = {"\\HTML\\List_MainTop.html", "\\HTML\\List_MainBot.html",
                                     "\\HTML\\Detail_MainTop.html", "\\HTML\\Detail_MainBot.html"};
        // Each template lands in its own variable: mark the others so a mix-up shows.
        for (int i = 0; i < 4; ++i)
            app.writeBytes(QLatin1String(names[i]),
                           i == 2 ? bytes : QByteArray("<x") + QByteArray::number(i) + ">");
        const PageTemplates templates = PageTemplates::load(app.folder());
        QCOMPARE(templates.listTop(), QStringLiteral("<x0>"));
        QCOMPARE(templates.listBottom(), QStringLiteral("<x1>"));
        QCOMPARE(templates.detailTop(), expected);
        QCOMPARE(templates.detailBottom(), QStringLiteral("<x3>"));
    }

    // Nothing is written here, so load reads the templates the TempAppFolder already holds.
    void shippedTemplatesFrameTheirTables() {
        TempAppFolder app;
        const PageTemplates templates = PageTemplates::load(app.folder());
        // Rows go between top and bottom: the tops end inside an open table, the bottoms close it.
        QVERIFY(templates.listTop().trimmed().endsWith(QLatin1String("</colgroup>")));
        QVERIFY(templates.listTop().contains(QLatin1String("<table")));
        QVERIFY(templates.listBottom().startsWith(QLatin1String("</table>")));
        QVERIFY(templates.detailTop().contains(QLatin1String("<form name=\"regform\">")));
        QVERIFY(templates.detailBottom().startsWith(QLatin1String("</table></form>")));
        // Six columns in the result list, fourteen in the detail tables.
        QCOMPARE(templates.listTop().count(QLatin1String("<col ")), 6);
        QCOMPARE(templates.detailTop().count(QLatin1String("<col ")), 14);
        // Each of the four templates must be a single joined line with no "<script" in any letter
        // case and no "//".
        for (const QString* t : {&templates.listTop(), &templates.listBottom(), &templates.detailTop(),
                                 &templates.detailBottom()}) {
            QVERIFY(!t->contains(QLatin1Char('\n')));
            QVERIFY(!t->contains(QLatin1String("<script"), Qt::CaseInsensitive));
            QVERIFY(!t->contains(QLatin1String("//")));
        }
    }

    void missingTemplateNamesTheFile() {
        TempAppFolder app;
        QVERIFY(QFile::remove(app.path(QStringLiteral("\\HTML\\Detail_MainBot.html"))));
        // A load that succeeds hits QFAIL. Only a FileError whose path ends with the removed name,
        // compared case-insensitively, passes.
        try {
            PageTemplates::load(app.folder());
            QFAIL("a missing template must not pass unnoticed");
        } catch (const FileError& e) {
            QVERIFY2(e.path().endsWith(QLatin1String("Detail_MainBot.html"), Qt::CaseInsensitive),
                     qPrintable(e.path()));
        }
    }

    // The expected text ends every line with CR LF, adding one where the file lacks it, while the
    // file's bytes stay as they were. For example, "/1/a/\r/1/b/\r\r\r" is four lines, two of them
    // empty, each ending in CR LF.
    void checkedListEndsEveryLineWithCrLf_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("expected");
        QTest::newRow("two lines") << QByteArray("/112/a/b/\r\n/112/a/c/\r\n")
                                   << QStringLiteral("/112/a/b/\r\n/112/a/c/\r\n");
        QTest::newRow("missing final CR LF")
            << QByteArray("/112/a/b/\r\n/112/a/c/") << QStringLiteral("/112/a/b/\r\n/112/a/c/\r\n");
        QTest::newRow("empty file") << QByteArray() << QString();
        // A lone LF is not a line end, so it stays inside the line before the final CR LF.
        QTest::newRow("lone LF stays in the line")
            << QByteArray("/1/a\nb/c/\r\n") << QStringLiteral("/1/a\nb/c/\r\n");
        // Each lone CR becomes two units: the text outgrows one unit per byte.
        QTest::newRow("lone CRs end lines")
            << QByteArray("/1/a/\r/1/b/\r\r\r") << QStringLiteral("/1/a/\r\n/1/b/\r\n\r\n\r\n");
        // The lone 0x81 is read as U+DC81, which is 0xDC00 plus the byte, and the rest of the line
        // still decodes.
        QTest::newRow("byte that forms no character, after a line")
            << QByteArray("/1/a/\r\n/1/\x81/\r\n")
            << (QStringLiteral("/1/a/\r\n/1/") + QChar(0xDC81) + QStringLiteral("/\r\n"));
        QTest::newRow("Windows-31J") << AnsiCodec::encode(
                                            QStringLiteral("/114/アスピリン/バイアスピリン錠/\r\n"))
                                     << QStringLiteral("/114/アスピリン/バイアスピリン錠/\r\n");
    }
    // The selection starts with the text "stale", so a load that kept it would fail the
    // comparison.
    void checkedListEndsEveryLineWithCrLf() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, expected);
        TempAppFolder app;
        app.writeBytes(QStringLiteral("\\Data\\Checked.txt"), bytes);
        StockpileSelection selection(QStringLiteral("stale"));
        selection.load(app.folder());
        QCOMPARE(selection.text(), expected);
        QCOMPARE(app.readBytes(QStringLiteral("\\Data\\Checked.txt")), bytes); // reading changes nothing
    }

    // A missing Checked.txt is created with no bytes, and the text "stale" is replaced by an empty
    // one.
    void missingCheckedFileIsCreatedEmpty() {
        TempAppFolder app;
        StockpileSelection selection(QStringLiteral("stale"));
        selection.load(app.folder());
        QCOMPARE(selection.text(), QString());
        QVERIFY(QFile::exists(app.path(QStringLiteral("\\Data\\Checked.txt"))));
        QCOMPARE(app.readBytes(QStringLiteral("\\Data\\Checked.txt")), QByteArray());
    }

    // Without a selection file in a folder that takes none, nothing is stockpiled: reading goes on,
    // and the caller is told once that ticks cannot be saved.
    void uncreatableCheckedFileReadsAsEmpty_data() {
        QTest::addColumn<bool>("readOnlyFolder");
        QTest::newRow("read-only folder") << true;
        // The name leads into a folder that does not exist: no one can create the file.
        QTest::newRow("creation fails") << false;
    }
    // Both rows make creating Checked.txt fail. One leaves the Data folder only readable and
    // searchable by its owner; the other puts a symbolic link named Checked.txt there that points
    // into a folder that does not exist.
    void uncreatableCheckedFileReadsAsEmpty() {
        QFETCH(bool, readOnlyFolder);
        TempAppFolder app;
        const QString data = app.path(QStringLiteral("\\Data"));
        const QString checked = app.path(QStringLiteral("\\Data\\Checked.txt"));
        const QFile::Permissions permissions = QFile(data).permissions();
        if (readOnlyFolder) {
            QFile(data).setPermissions(QFile::ReadOwner | QFile::ExeOwner);
            QFile probe(data + QStringLiteral("/probe"));
            // A write that succeeds means the permissions are not enforced for this user; the
            // folder is restored before skipping.
            if (probe.open(QIODevice::WriteOnly)) {
                probe.remove();
                QFile(data).setPermissions(permissions);
                QSKIP("the superuser writes into read-only folders");
            }
        } else {
            // QFile::link makes checked a link to Data/gone/Checked.txt. Opening through it cannot
            // create the file because gone is missing.
            QVERIFY(QFile::link(app.path(QStringLiteral("\\Data")) + QStringLiteral("/gone/Checked.txt"),
                                checked));
        }
        StockpileSelection selection(QStringLiteral("stale"));
        selection.load(app.folder());
        QCOMPARE(selection.text(), QString());
        QVERIFY(selection.unsaveable());
        // The notice is handed out once: a second take returns false.
        QVERIFY(selection.takeUnsaveableNotice());
        QVERIFY(!selection.takeUnsaveableNotice());
        selection.load(app.folder());
        QVERIFY(selection.unsaveable());
        QVERIFY(!selection.takeUnsaveableNotice()); // once per run

        // Once the folder takes the file again, it is created and read as before.
        if (readOnlyFolder)
            QFile(data).setPermissions(permissions);
        else
            QVERIFY(QFile::remove(checked));
        // With the permissions restored or the dangling link removed, load creates the file,
        // clears unsaveable and queues no new notice.
        selection.load(app.folder());
        QVERIFY(!selection.unsaveable());
        QVERIFY(QFile::exists(checked));
        QVERIFY(!selection.takeUnsaveableNotice());
    }

    // An existing file that cannot be read is an error, not an empty selection.
    void unreadableCheckedFileIsAnError() {
        TempAppFolder app;
        // A folder in the place of Checked.txt exists but cannot be read as a file.
        QVERIFY(QDir().mkdir(app.path(QStringLiteral("\\Data")) + QStringLiteral("/Checked.txt")));
        StockpileSelection selection(QStringLiteral("/1/kept/a/b/\r\n"));
        // The failed load leaves the constructor's text and its index in place and hands out no
        // unsaveable notice.
        QVERIFY_THROWS_EXCEPTION(FileError, selection.load(app.folder()));
        QVERIFY(!selection.takeUnsaveableNotice());
        QCOMPARE(selection.text(), QStringLiteral("/1/kept/a/b/\r\n"));
        QVERIFY(selection.index().contains(u"/kept/a/b/"));
    }

    // The index is the selection's own: it answers for the text just read or saved, and an unchanged
    // file read again keeps the index already built.
    void selectionIndexFollowsTheSelection() {
        TempAppFolder app;
        const QString aspirin = QStringLiteral("/114/アスピリン/バイアスピリン錠/");
        const QString zolpidem = QStringLiteral("/112/ゾルピデム/マイスリー錠５ｍｇ/");
        app.writeBytes(QStringLiteral("\\Data\\Checked.txt"),
                       AnsiCodec::encode(QString(aspirin + QStringLiteral("\r\n"))));
        // A default-constructed selection starts with an index that holds neither entry.
        StockpileSelection selection;
        QVERIFY(!selection.index().contains(aspirin));
        selection.load(app.folder());
        QVERIFY(selection.index().contains(aspirin));
        QVERIFY(!selection.index().contains(zolpidem));

        // The index has the same address after reloading the unchanged file, so it was not
        // rebuilt.
        const SelectionIndex* built = &selection.index();
        selection.load(app.folder());
        QCOMPARE(&selection.index(), built);

        // A registration saves a new text.
        selection.replace(QString(zolpidem + QStringLiteral("\r\n")));
        QVERIFY(selection.index().contains(zolpidem));
        QVERIFY(!selection.index().contains(aspirin));

        // Read again, the file (changed by no one) brings the first text back.
        selection.load(app.folder());
        QVERIFY(selection.index().contains(aspirin));
        QVERIFY(!selection.index().contains(zolpidem));

        // Changed outside the program: both entries, and the index with them.
        app.writeBytes(
            QStringLiteral("\\Data\\Checked.txt"),
            AnsiCodec::encode(QString(aspirin + QStringLiteral("\r\n") + zolpidem + QStringLiteral("\r\n"))));
        // The file now has two lines, and both appear in the rebuilt index.
        selection.load(app.folder());
        QVERIFY(selection.index().contains(aspirin));
        QVERIFY(selection.index().contains(zolpidem));
    }

    // Lines fill name, address and tel in that order. One line clears address but keeps tel, two
    // lines clear tel, lines after the third are ignored, and an empty file changes no field.
    void pharmacyFileFillsAsManyValuesAsItHas_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("tel");
        QTest::newRow("three lines") << AnsiCodec::encode(
                                            QStringLiteral("みどり薬局\r\n東京都\r\n03-1234-5678\r\n"))
                                     << QStringLiteral("みどり薬局") << QStringLiteral("東京都")
                                     << QStringLiteral("03-1234-5678");
        QTest::newRow("one line: address empty, tel kept")
            << QByteArray("Name\r\n") << QStringLiteral("Name") << QString() << kUnchanged;
        QTest::newRow("two lines: tel empty") << QByteArray("Name\r\nAddr\r\n") << QStringLiteral("Name")
                                              << QStringLiteral("Addr") << QString();
        QTest::newRow("two lines, no final line end")
            << QByteArray("Name\r\nAddr") << QStringLiteral("Name") << QStringLiteral("Addr") << QString();
        QTest::newRow("empty file changes nothing") << QByteArray() << kUnchanged << kUnchanged << kUnchanged;
        QTest::newRow("further lines ignored")
            << QByteArray("N\r\nA\r\nT\r\nextra\r\n") << QStringLiteral("N") << QStringLiteral("A")
            << QStringLiteral("T");
        QTest::newRow("three empty lines")
            << QByteArray("\r\n\r\n\r\n") << QString() << QString() << QString();
    }
    void pharmacyFileFillsAsManyValuesAsItHas() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, name);
        QFETCH(QString, address);
        QFETCH(QString, tel);
        TempAppFolder app;
        app.writeBytes(QStringLiteral("\\Data\\Name.txt"), bytes);
        // Each field starts as kUnchanged, the value rows expect for fields the file must leave
        // alone.
        PharmacyDetails pharmacy{kUnchanged, kUnchanged, kUnchanged};
        pharmacy.load(app.folder());
        QCOMPARE(pharmacy.name, name);
        QCOMPARE(pharmacy.address, address);
        QCOMPARE(pharmacy.tel, tel);
    }

    // A missing Name.txt is created, and the name set before load stays.
    void missingPharmacyFileIsCreatedEmpty() {
        TempAppFolder app;
        PharmacyDetails pharmacy{QStringLiteral("kept"), {}, {}};
        pharmacy.load(app.folder());
        QCOMPARE(pharmacy.name, QStringLiteral("kept"));
        QVERIFY(QFile::exists(app.path(QStringLiteral("\\Data\\Name.txt"))));
    }

    // save writes each value on its own CR LF-terminated line in Windows-31J, keeping spaces,
    // quotes, ampersands and backslashes as they are. Three empty values give three bare CR LFs.
    void pharmacyValuesRoundTrip_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("tel");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("Japanese")
            << QStringLiteral("たんぽぽ調剤薬局　本店") << QStringLiteral("大阪府大阪市北区１－２－３")
            << QStringLiteral("06-0000-1111")
            << AnsiCodec::encode(QStringLiteral(
                   "たんぽぽ調剤薬局　本店\r\n大阪府大阪市北区１－２－３\r\n06-0000-1111\r\n"));
        QTest::newRow("all empty") << QString() << QString() << QString() << QByteArray("\r\n\r\n\r\n");
        QTest::newRow("spaces and signs kept")
            << QStringLiteral("  A&B \"薬局\" ") << QStringLiteral("a/b\\c") << QStringLiteral(" 0120 ")
            << AnsiCodec::encode(QStringLiteral("  A&B \"薬局\" \r\na/b\\c\r\n 0120 \r\n"));
    }
    void pharmacyValuesRoundTrip() {
        QFETCH(QString, name);
        QFETCH(QString, address);
        QFETCH(QString, tel);
        QFETCH(QByteArray, bytes);
        TempAppFolder app;
        // The three old lines must be replaced by exactly the new bytes.
        app.writeBytes(QStringLiteral("\\Data\\Name.txt"), "old\r\nold\r\nold\r\n");
        const PharmacyDetails written{name, address, tel};
        written.save(app.folder());
        QCOMPARE(app.readBytes(QStringLiteral("\\Data\\Name.txt")), bytes);
        PharmacyDetails read;
        read.load(app.folder());
        QCOMPARE(read.name, name);
        QCOMPARE(read.address, address);
        QCOMPARE(read.tel, tel);
    }

    // save must throw FileError while the WriteBlock on Data is in scope, and afterwards Name.txt
    // must still hold its old bytes unchanged.
    void failedSaveKeepsOldFile() {
        TempAppFolder app;
        const QByteArray old("old name\r\nold address\r\nold tel\r\n");
        app.writeBytes(QStringLiteral("\\Data\\Name.txt"), old);
        const PharmacyDetails entered{QStringLiteral("new name that does not fit"), {}, {}};
        {
            WriteBlock block(app.path(QStringLiteral("\\Data")));
            QVERIFY_THROWS_EXCEPTION(FileError, entered.save(app.folder()));
        }
        QCOMPARE(app.readBytes(QStringLiteral("\\Data\\Name.txt")), old);
    }
};

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication. The moc include is needed because
// the Q_OBJECT class is defined in this .cpp file.
QTEST_GUILESS_MAIN(TestAppState)
#include "test_appstate.moc"
