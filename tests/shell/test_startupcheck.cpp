/*
 * Runs the built program with --startup-check against a scratch folder and checks what it prints
 * and what it leaves on disk. Two data rows are used: a folder that does not exist yet, and one
 * already holding the data files copied from the shipped application folder plus its own
 * HTML/Topic.html. Each run must exit with code 0 and print only the folder's native path and a
 * newline on standard output. Standard error must not contain the web engine's start-up report.
 * List_MainTop.html must appear, and a Topic.html already present must keep its exact bytes.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// exitCode stays -1 when the process times out or does not exit normally, so the test's exitCode
// == 0 check fails in both cases.
struct Run {
    int exitCode = -1;
    QString out;
    QString err;
};

// Waits up to 120000 ms (two minutes); on a timeout it returns the default Run with empty output.
Run startupCheck(const QString& folder) {
    QProcess process;
    process.start(QStringLiteral(TANSY_PROGRAM),
                  {QStringLiteral("--startup-check"), QStringLiteral("--app-folder"), folder});
    Run run;
    if (!process.waitForFinished(120000))
        return run;
    // A crash maps to -1 rather than to whatever exitCode() reports, so it cannot pass as exit
    // code 0.
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = QString::fromLocal8Bit(process.readAllStandardOutput());
    run.err = QString::fromLocal8Bit(process.readAllStandardError());
    return run;
}

bool copyFile(const QString& from, const QString& to) {
    // QFile::copy does not create parent directories, so Data/ is made first; the copy also fails
    // if the target already exists.
    QDir().mkpath(QFileInfo(to).absolutePath());
    return QFile::copy(from, to);
}

} // namespace

// The real program, started as an installation check: one line naming its folder, nothing else
// of note, on a new folder and on one tansy-data built (data and news only).
class TestStartupCheck : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void printsTheFolderAndNothingElse_data() {
        QTest::addColumn<bool>("built");
        QTest::newRow("new folder") << false;
        QTest::newRow("folder tansy-data built") << true;
    }
    void printsTheFolderAndNothingElse() {
        QFETCH(bool, built);
        QTemporaryDir scratch;
        const QString folder = scratch.filePath(QStringLiteral("pharmacy"));
        const QString shipped = QStringLiteral(TANSY_APP_DIR);
        QByteArray ownTopic;
        if (built) {
            for (const char* rel : {"Data/data1.txt", "Data/data1o.txt", "Data/data1n.txt", "Data/data1h.txt",
                                    "Data/data2.txt"})
                QVERIFY(copyFile(shipped + QLatin1Char('/') + QLatin1String(rel),
                                 folder + QLatin1Char('/') + QLatin1String(rel)));
            // The test writes Topic.html before the check so it can confirm afterwards that the
            // check left this page unchanged.
            ownTopic = "<html><head><title>built</title></head><body>built</body></html>";
            QDir().mkpath(folder + QStringLiteral("/HTML"));
            QFile topic(folder + QStringLiteral("/HTML/Topic.html"));
            QVERIFY(topic.open(QIODevice::WriteOnly));
            // topic is closed when the block ends, so its bytes are on disk before the program
            // starts.
            topic.write(ownTopic);
        }
        const Run run = startupCheck(folder);
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        // Standard output is compared with native separators, so the expected line uses
        // backslashes on Windows.
        QCOMPARE(run.out, QDir::toNativeSeparators(folder) + QLatin1Char('\n'));
        // The web engine's start-up report (GL type, surface, switches) stays out of it.
        for (const char* noise : {"qt.webenginecontext", "GL Type", "Surface Type", "Init Parameters"})
            QVERIFY2(!run.err.contains(QLatin1String(noise)), qPrintable(run.err));
        // The check must produce this page both in a new folder and in a built one.
        QVERIFY(QFileInfo::exists(folder + QStringLiteral("/HTML/List_MainTop.html")));
        if (built) {
            QFile topic(folder + QStringLiteral("/HTML/Topic.html"));
            QVERIFY(topic.open(QIODevice::ReadOnly));
            QCOMPARE(topic.readAll(), ownTopic);
        }
    }
};

QTEST_GUILESS_MAIN(TestStartupCheck)
#include "test_startupcheck.moc"
