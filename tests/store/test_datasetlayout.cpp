/*
 * Tests pin down where each file of the data set lives locally and on the server, the order in
 * which an update replaces files, and how the integrity list is written and read back.
 * DataSetLayout maps each File to a bare name, a rooted backslash folder path and a slash relative
 * path, and gives the index files in a fixed order. ServerTree derives every request path from one
 * server directory. IntegrityList writes and parses the size-and-hash list and throws FileError on
 * a line it cannot read.
 */
#include "store/DataSetLayout.h"
#include "store/FileError.h"
#include "store/IntegrityList.h"
#include "store/ServerTree.h"

#include <QCryptographicHash>
#include <QTest>

using File = DataSetLayout::File;

// QtTest runs each private slot as a test case, and a slot named X_data feeds its rows to the slot
// X, whose QFETCH names must match the column names.
class TestDataSetLayout : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each index ordering starts from the one before, so the order is part of the files' content.
    void indexOrder() {
        // indexOrder() returns a reference to a fixed list whose size() is size_t, so the expected
        // count is cast to the same type for QCOMPARE.
        const auto& order = DataSetLayout::indexOrder();
        QCOMPARE(order.size(), size_t(3));
        QCOMPARE(order[0].index, DatabaseWriter::Index::O);
        QCOMPARE(order[1].index, DatabaseWriter::Index::N);
        QCOMPARE(order[2].index, DatabaseWriter::Index::H);
        // Each entry's file must agree with the indexFile() lookup, so the ordered list and the
        // lookup cannot drift apart.
        for (const DataSetLayout::IndexFile& i : order)
            QCOMPARE(DataSetLayout::indexFile(i.index), i.file);
        // folderPath is rooted at a backslash and separates with backslashes, unlike the
        // relativePath checked in places().
        QCOMPARE(DataSetLayout::folderPath(DataSetLayout::indexFile(DatabaseWriter::Index::H)),
                 QStringLiteral("\\Data\\data1h.txt"));
    }

    // The journal puts the database in place last; only the online update brings Update.txt.
    void replacedFiles_data() {
        QTest::addColumn<bool>("withDocumentList");
        QTest::addColumn<QStringList>("names");
        // With the document list, Update.txt comes right after Topic.html. In both rows the
        // indexes follow indexOrder(), and data1.txt comes last.
        QTest::newRow("update") << true
                                << QStringList{QStringLiteral("Topic.html"), QStringLiteral("Update.txt"),
                                               QStringLiteral("data2.txt"),  QStringLiteral("data1o.txt"),
                                               QStringLiteral("data1n.txt"), QStringLiteral("data1h.txt"),
                                               QStringLiteral("data1.txt")};
        QTest::newRow("import") << false
                                << QStringList{QStringLiteral("Topic.html"), QStringLiteral("data2.txt"),
                                               QStringLiteral("data1o.txt"), QStringLiteral("data1n.txt"),
                                               QStringLiteral("data1h.txt"), QStringLiteral("data1.txt")};
    }
    void replacedFiles() {
        QFETCH(bool, withDocumentList);
        QFETCH(QStringList, names);
        QStringList got;
        // Each File is turned back into its bare file name, so the row compares names in order and
        // a reordering fails.
        for (const File file : DataSetLayout::replacedFiles(withDocumentList))
            got.append(DataSetLayout::fileName(file));
        QCOMPARE(got, names);
    }

    void places_data() {
        QTest::addColumn<File>("file");
        QTest::addColumn<QString>("folderPath");
        QTest::addColumn<QString>("relativePath");
        // Plain literals go through QtTest's const char* overload, which turns them into QString
        // to match the columns; each "\\" is one backslash.
        QTest::newRow("database") << File::Database << "\\Data\\data1.txt"
                                  << "Data/data1.txt";
        QTest::newRow("documents") << File::DocumentTable << "\\Data\\data2.txt"
                                   << "Data/data2.txt";
        QTest::newRow("news") << File::News << "\\HTML\\Topic.html"
                              << "HTML/Topic.html";
        QTest::newRow("list") << File::DocumentList << "\\Data\\Update.txt"
                              << "Data/Update.txt";
        QTest::newRow("edition") << File::Edition << "\\Data\\Edition.txt"
                                 << "Data/Edition.txt";
        QTest::newRow("previous") << File::PreviousEdition << "\\Data\\PreviousEdition.txt"
                                  << "Data/PreviousEdition.txt";
    }
    void places() {
        QFETCH(File, file);
        QFETCH(QString, folderPath);
        QFETCH(QString, relativePath);
        QCOMPARE(DataSetLayout::folderPath(file), folderPath);
        // Both forms are checked for the same File, so the two mappings stay in step.
        QCOMPARE(DataSetLayout::relativePath(file), relativePath);
    }

    // What the update asks the server for, and what the data tool publishes, in each directory.
    void serverPaths_data() {
        QTest::addColumn<ServerTree::Directory>("directory");
        QTest::addColumn<QStringList>("paths");
        // Only the directory prefix differs between the rows. The document-list query repeats the
        // document folder after dir=, and the request puts the CGI name and a ? in front of that
        // query.
        QTest::newRow("normal") << ServerTree::Directory::Normal
                                << QStringList{QStringLiteral("200908/"),
                                               QStringLiteral("200908/data1.txt"),
                                               QStringLiteral("200908/data2.txt"),
                                               QStringLiteral("200908/topic.html"),
                                               QStringLiteral("200908/integrity.txt"),
                                               QStringLiteral("200908/integrity.txt.sig"),
                                               QStringLiteral("200908/pdf"),
                                               QStringLiteral("v=kirune&dir=200908/pdf"),
                                               QStringLiteral("update.cgi?v=kirune&dir=200908/pdf")};
        QTest::newRow("operation check")
            << ServerTree::Directory::OperationCheck
            << QStringList{QStringLiteral("testdir/"),
                           QStringLiteral("testdir/data1.txt"),
                           QStringLiteral("testdir/data2.txt"),
                           QStringLiteral("testdir/topic.html"),
                           QStringLiteral("testdir/integrity.txt"),
                           QStringLiteral("testdir/integrity.txt.sig"),
                           QStringLiteral("testdir/pdf"),
                           QStringLiteral("v=kirune&dir=testdir/pdf"),
                           QStringLiteral("update.cgi?v=kirune&dir=testdir/pdf")};
    }
    void serverPaths() {
        QFETCH(ServerTree::Directory, directory);
        QFETCH(QStringList, paths);
        // The tree is built from the directory alone, and every path below is derived from it.
        const ServerTree tree(directory);
        // The inner parentheses stop the braced list's commas from splitting the macro arguments,
        // and the list's order must match the nine strings of each row.
        QCOMPARE((QStringList{tree.dir(), tree.path(File::Database), tree.path(File::DocumentTable),
                              tree.path(File::News), tree.integrityListPath(), tree.signaturePath(),
                              tree.documentFolder(), tree.documentListQuery(), tree.documentListRequest()}),
                 paths);
    }

    void everyDirectoryPublished() {
        QStringList dirs;
        // all() must yield one tree per directory, Normal before OperationCheck, with the same
        // dir() values that serverPaths expects.
        for (const ServerTree& tree : ServerTree::all())
            dirs.append(tree.dir());
        QCOMPARE(dirs, (QStringList{QStringLiteral("200908/"), QStringLiteral("testdir/")}));
    }

    // The list the data tool writes is the list the update reads: every file with its size and
    // hash, the edition, Windows-31J names.
    void integrityListRoundTrip() {
        // Five bytes including the CRLF, so the list must record size 5 for every entry written
        // from it.
        const QByteArray data = "abc\r\n";
        // A zero-byte payload checks that an entry of size 0 is written and found again.
        const QByteArray empty;
        // A path with non-ASCII characters checks that the name encoding survives write and parse.
        const QString japanese = QStringLiteral("200908/pdf/添付文書.pdf");
        // write() takes an edition and pairs of path and content, and works out each size and
        // SHA-256 itself.
        const QByteArray bytes = IntegrityList::write(
            QDate(2025, 7, 16), {{QStringLiteral("200908/data1.txt"), data},
                                 {QStringLiteral("update.cgi?v=kirune&dir=200908/pdf"), empty},
                                 {japanese, data}});
        // The list opens with a comment line naming the columns, then the edition in ISO form, and
        // every line ends in CRLF.
        QVERIFY(bytes.startsWith("# sha256\tsize\tpath\r\n#edition\t2025-07-16\r\n"));
        QVERIFY(bytes.endsWith("\r\n"));
        const IntegrityList list = IntegrityList::parse(bytes);
        QCOMPARE(list.size(), 3);
        QCOMPARE(list.edition(), QDate(2025, 7, 16));
        const auto entry = list.find(QStringLiteral("200908/data1.txt"));
        QVERIFY(entry.has_value());
        QCOMPARE(entry->size, qint64(5));
        // The stored hash is compared as raw digest bytes, the same form QCryptographicHash::hash
        // returns.
        QCOMPARE(entry->sha256, QCryptographicHash::hash(data, QCryptographicHash::Sha256));
        // The query-string path is looked up verbatim, with its ? and & intact.
        QCOMPARE(list.find(QStringLiteral("update.cgi?v=kirune&dir=200908/pdf"))->size, qint64(0));
        QVERIFY(list.find(japanese).has_value());
        // A path that was never written is not found, even though it shares its folder and name
        // stem with a listed one, so lookup is by the whole path.
        QVERIFY(!list.find(QStringLiteral("200908/data2.txt")).has_value());
        // without an edition the list names none
        QVERIFY(!IntegrityList::parse(IntegrityList::write(QDate(), {{QStringLiteral("a"), data}}))
                     .edition()
                     .isValid());
    }

    // A broken list names its line; the update shows the detail as it stands.
    void integrityListFault() {
        // A valid list with no edition and one entry, followed by a line that has no tab-separated
        // fields.
        const QByteArray bytes =
            IntegrityList::write(QDate(), {{QStringLiteral("a"), QByteArray("x")}}) + "broken\r\n";
        try {
            // parse() must throw; reaching QFAIL means the broken line was accepted.
            IntegrityList::parse(bytes);
            QFAIL("a broken line was taken");
        } catch (const FileError& e) {
            QCOMPARE(e.kind(), FileError::Kind::Malformed);
            // line() and the number in the detail text are one apart for the same broken line, so
            // the stored value and the shown number use different bases.
            QCOMPARE(e.line(), qsizetype(2));
            QVERIFY2(e.detail().contains(QStringLiteral("3 行目")), qPrintable(e.detail()));
        }
    }
};

// QTEST_GUILESS_MAIN creates a QCoreApplication without a GUI. The .moc include is needed because
// the Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestDataSetLayout)
#include "test_datasetlayout.moc"
