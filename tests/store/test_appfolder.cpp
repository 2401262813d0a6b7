#include "store/AppFolder.h"
#include "support/TempAppFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

class TestAppFolder : public QObject {
    Q_OBJECT
private Q_SLOTS:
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
        app.writeBytes(QStringLiteral("\\HTML\\Topic.html"), "<html></html>");
        app.writeBytes(QStringLiteral("\\Data\\Checked.txt"), "");
        QDir(app.folder().root()).mkpath(QStringLiteral("PDF/Sub"));
        QFile f(app.folder().root() + QStringLiteral("/PDF/Sub/a.pdf"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();

        const QString pa = app.folder().path(a), pb = app.folder().path(b);
        QCOMPARE(pa, pb);
        QVERIFY2(QFileInfo::exists(pa), qPrintable(pa));
        QVERIFY(pa.startsWith(app.folder().root() + QLatin1Char('/')));
    }

    // A file that does not exist yet is created under the folder's usual spelling, so that the
    // next lookup in another case finds it.
    void newFileGetsTheUsualFolder() {
        TempAppFolder app;
        QDir(app.folder().root()).rename(QStringLiteral("Data"), QStringLiteral("data"));
        const QString p = app.folder().path(QStringLiteral("\\Data\\Name.txt"));
        QCOMPARE(p, app.folder().root() + QStringLiteral("/data/Name.txt"));
        const QString q =
            AppFolder(app.folder().root() + QStringLiteral("/none")).path(QStringLiteral("\\data\\x.txt"));
        QVERIFY(q.endsWith(QStringLiteral("/none/Data/x.txt")));
    }

    void pathInsideConfinesNames_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected"); // relative to PDF, empty when refused
        QTest::newRow("plain") << QStringLiteral("a.pdf") << QStringLiteral("a.pdf");
        QTest::newRow("subfolder") << QStringLiteral("kyodou/b.pdf") << QStringLiteral("kyodou/b.pdf");
        QTest::newRow("backslash subfolder")
            << QStringLiteral("kyodou\\b.pdf") << QStringLiteral("kyodou/b.pdf");
        QTest::newRow("doubled separator")
            << QStringLiteral("kyodou//b.pdf") << QStringLiteral("kyodou/b.pdf");
        QTest::newRow("dots in a name") << QStringLiteral("v1..2.pdf") << QStringLiteral("v1..2.pdf");
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("climb") << QStringLiteral("../Data/Checked.txt") << QString();
        QTest::newRow("climb after a folder") << QStringLiteral("a/../../x.pdf") << QString();
        QTest::newRow("climb with backslashes") << QStringLiteral("..\\..\\x.pdf") << QString();
        QTest::newRow("mixed separators") << QStringLiteral("a\\..//../x.pdf") << QString();
        QTest::newRow("absolute") << QStringLiteral("/etc/passwd") << QString();
        QTest::newRow("absolute backslash") << QStringLiteral("\\Windows\\x.pdf") << QString();
        QTest::newRow("network path") << QStringLiteral("\\\\server\\share\\x.pdf") << QString();
        QTest::newRow("drive letter") << QStringLiteral("C:\\x.pdf") << QString();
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
        if (expected.isEmpty()) {
            QCOMPARE(got, QString());
        } else {
            QCOMPARE(got, app.folder().root() + QStringLiteral("/PDF/") + expected);
        }
    }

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
};

QTEST_APPLESS_MAIN(TestAppFolder)
#include "test_appfolder.moc"
