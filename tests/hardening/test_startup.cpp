// Start-up on a folder that another copy holds, or that an interrupted update left half replaced.
#include "shell/gui/AppWindows.h"
#include "shell/gui/MainMenuScreen.h"
#include "shell/gui/Startup.h"
#include "support/GuiTest.h"
#include "support/TempAppFolder.h"
#include "update/UpdateFixture.h"
#include "update/UpdateJournal.h"

#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>

class TestStartup : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { MessageBoxes::clear(); }

    // A second copy on the same folder says so in Japanese and does not start; the lock of a copy
    // that was killed is stale and no obstacle.
    void secondCopy_data() {
        QTest::addColumn<bool>("ownerAlive");
        QTest::addColumn<bool>("garbled"); // the file's text overwritten while its owner runs
        QTest::newRow("held by a running copy") << true << false;
        QTest::newRow("held by a running copy, its file garbled") << true << true;
        QTest::newRow("left by a killed copy") << false << false;
    }
    void secondCopy() {
        QFETCH(bool, ownerAlive);
        QFETCH(bool, garbled);
        TempAppFolder app;
        const QString lockPath = Startup::lockPath(app.folder());
        QProcess owner;
        owner.start(QStringLiteral(TANSY_CRASH_CHILD),
                    {QStringLiteral("lock"), app.folder().root(), lockPath});
        QVERIFY(owner.waitForReadyRead(10000));
        QCOMPARE(owner.readAllStandardOutput().trimmed(), QByteArray("locked"));
        if (garbled) {
            QFile file(lockPath);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write("\x01\xfe garbage");
        }
        if (!ownerAlive) {
            owner.kill(); // SIGKILL: the lock file stays behind
            QVERIFY(owner.waitForFinished(10000));
            QVERIFY(QFileInfo::exists(lockPath));
        }

        AppWindows context(app.folder());
        QLockFile lock(lockPath);
        const bool started = Startup::run(context, &lock);
        QCOMPARE(started, !ownerAlive);
        if (ownerAlive) {
            const auto shown = MessageBoxes::shown();
            QCOMPARE(shown.size(), 1);
            QVERIFY2(shown[0].text.contains(QStringLiteral("タンジーはすでに起動しています")),
                     qPrintable(shown[0].text));
            QVERIFY(!lock.isLocked());
            owner.kill();
            owner.waitForFinished(10000);
        } else {
            QVERIFY(lock.isLocked());
            QVERIFY(context.mainWindow()->isVisible());
            QVERIFY(MessageBoxes::shown().isEmpty());
        }
    }

    // A lock file whose owner cannot be read (empty: a crash while it was written; random bytes:
    // a copy from elsewhere) or who is no longer running is taken over, not refused forever.
    void unreadableLockIsTakenOver_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("random bytes") << QByteArray("\x9c\x01\xff\x00\x7f\x13\xe2\x82\xac\n\r\x80", 12);
        QTest::newRow("owner line garbled") << QByteArray("12ab\ntansy\n");
        QTest::newRow("owner no longer running") << QByteArray("2147483646\ntansy\n\n");
    }
    void unreadableLockIsTakenOver() {
        QFETCH(QByteArray, content);
        TempAppFolder app;
        const QString lockPath = Startup::lockPath(app.folder());
        app.writeBytes(QStringLiteral("\\Data\\tansy.lock"), content);
        QVERIFY(QFileInfo::exists(lockPath));

        AppWindows context(app.folder());
        QLockFile lock(lockPath);
        QVERIFY(Startup::run(context, &lock));
        QVERIFY(lock.isLocked());
        QVERIFY(MessageBoxes::shown().isEmpty());
        // the file now names this process
        qint64 pid = 0;
        QString host, name;
        QVERIFY(lock.getLockInfo(&pid, &host, &name));
        QCOMPARE(pid, QCoreApplication::applicationPid());
    }

    // An update stopped after its point of no return is finished at start-up; when that cannot be
    // done, the program names the file, says what to do, and does not start on mixed data.
    void failedRecoveryStopsStart_data() {
        QTest::addColumn<bool>("lostStagedFile");
        QTest::addColumn<bool>("mixed"); // data2.txt was replaced before data1.txt failed
        QTest::newRow("a database file cannot be replaced") << false << true;
        QTest::newRow("a staged file is lost") << true << false;
    }
    void failedRecoveryStopsStart() {
        QFETCH(bool, lostStagedFile);
        QFETCH(bool, mixed);
        TempAppFolder app;
        UpdateFixture::writePreviousData(app);
        UpdateJournal journal(app.folder());
        journal.begin();
        app.writeBytes(QStringLiteral("\\Data\\.update-staging\\data2.txt"), "new data2");
        app.writeBytes(QStringLiteral("\\Data\\.update-staging\\data1.txt"), "new data1");
        journal.writeJournal(
            {{QStringLiteral("data2.txt"), app.path(QStringLiteral("\\Data\\data2.txt")), false},
             {QStringLiteral("data1.txt"), app.path(QStringLiteral("\\Data\\data1.txt")), false}});
        if (lostStagedFile) {
            QVERIFY(QFile::remove(journal.stagedPath(QStringLiteral("data1.txt"))));
        } else {
            // a folder in the file's place: the rename of data1.txt fails after data2.txt's
            QVERIFY(QFile::remove(app.path(QStringLiteral("\\Data\\data1.txt"))));
            app.writeBytes(QStringLiteral("\\Data\\data1.txt\\inside"), "x");
        }

        AppWindows context(app.folder());
        QLockFile lock(Startup::lockPath(app.folder()));
        QVERIFY(!Startup::run(context, &lock));
        const auto shown = MessageBoxes::shown();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].icon, QMessageBox::Critical);
        QVERIFY2(shown[0].text.contains(QStringLiteral("タンジーを起動できません")),
                 qPrintable(shown[0].text));
        QVERIFY2(shown[0].text.contains(QStringLiteral("data1.txt")), qPrintable(shown[0].text));
        // says whether the data is part old, part new, or still the previous set
        QCOMPARE(shown[0].text.contains(QStringLiteral("混ざった状態")), mixed);
        QCOMPARE(shown[0].text.contains(QStringLiteral("以前のデータがそのまま残っています")), !mixed);
        QVERIFY(QFileInfo::exists(journal.journalPath()));
        for (QWidget* w : QApplication::topLevelWidgets())
            QVERIFY2(!w->isVisible(), qPrintable(w->objectName()));

        // Once the obstacle is gone, the next start finishes the replacement and runs.
        if (!lostStagedFile) {
            lock.unlock();
            QVERIFY(QDir(app.path(QStringLiteral("\\Data\\data1.txt"))).removeRecursively());
            MessageBoxes::clear();
            AppWindows again(app.folder());
            QVERIFY(Startup::run(again, &lock));
            QCOMPARE(app.readBytes(QStringLiteral("\\Data\\data1.txt")), QByteArray("new data1"));
            QCOMPARE(app.readBytes(QStringLiteral("\\Data\\data2.txt")), QByteArray("new data2"));
        }
    }
};

TANSY_GUI_TEST_MAIN(TestStartup)
#include "test_startup.moc"
