// The program's file writers stopped at every step: a child process runs the routine and is
// killed just before its N-th file-system call (open for writing, write, sync, rename, link,
// unlink...), for every N the routine takes; or every write past a byte count fails. Afterwards
// each file the user owns or the update replaces holds its old or its new bytes, never a mix.
#include "support/TempAppFolder.h"
#include "update/UpdateFixture.h"
#include "update/UpdateJournal.h"

#include "pricelist/DataBuilder.h"
#include "reading/NameReader.h"
#include "selection/StockpileCsvState.h"
#include "store/AnsiCodec.h"
#include "store/DataStore.h"
#include "store/LineCodec.h"
#include "store/Record.h"
#include "store/TextLines.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <csignal>
#include <functional>

namespace {

struct Run {
    bool killed = false;
    bool crashed = false;
    int exitCode = -1;
    QString output;
};

Run runChild(const QStringList& args, const QMap<QString, QString>& env) {
    QProcess p;
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(TANSY_KILLSWITCH));
    // The sanitizer runtime must otherwise come first; leaks of a killed process mean nothing.
    e.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("verify_asan_link_order=0:detect_leaks=0"));
    for (auto it = env.cbegin(); it != env.cend(); ++it)
        e.insert(it.key(), it.value());
    p.setProcessEnvironment(e);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral(TANSY_CRASH_CHILD), args);
    if (!p.waitForFinished(180000))
        p.kill();
    p.waitForFinished();
    Run r;
    // Only the injected SIGKILL counts as a kill; a crash of the routine itself (a sanitizer's
    // abort, say) is a failure of its own.
    r.killed = p.exitStatus() == QProcess::CrashExit && p.exitCode() == SIGKILL;
    r.crashed = p.exitStatus() == QProcess::CrashExit && !r.killed;
    r.exitCode = p.exitCode();
    r.output = QString::fromLocal8Bit(p.readAll());
    return r;
}

using Files = QMap<QString, QByteArray>;

// The guarded files of a folder, by relative name; a missing file reads as absent. Each write of
// a scrambled database file draws new keys, so those compare by their unscrambled lines (a torn
// file loses or cuts a line either way); every other file compares byte for byte.
Files read(const TempAppFolder& app, const QStringList& names) {
    Files files;
    for (const QString& name : names) {
        QFile f(app.path(name));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        QByteArray bytes = f.readAll();
        if (name.contains(QLatin1String("\\data1"))) {
            QByteArray plain;
            for (const QByteArray& line : TextLines::split(bytes))
                plain += LineCodec::decodeToBytes(line.constData(), line.size()) + "\r\n";
            // the line ends too: a file cut after a line's end differs from the whole one
            bytes = plain + "|" + QByteArray::number(bytes.count("\r\n")) + "|" +
                    QByteArray::number(bytes.endsWith("\r\n"));
        }
        files.insert(name, bytes);
    }
    return files;
}

// One writer: how to lay out the old state, the child's arguments, the guarded files, and what the
// program does at its next start before reading them.
struct Writer {
    std::function<void(TempAppFolder&)> prepare;
    std::function<QStringList(const TempAppFolder&)> args;
    QStringList guarded;
    // The guarded files change together (one update): all old or all new.
    bool together = false;
    std::function<void(const TempAppFolder&)> restart;
};

QString describe(const Files& f) {
    QStringList parts;
    for (auto it = f.cbegin(); it != f.cend(); ++it)
        parts.append(it.key() + QLatin1Char('=') + QString::number(it.value().size()));
    return parts.join(QLatin1Char(' '));
}

} // namespace

class TestCrashSafety : public QObject {
    Q_OBJECT

    QTemporaryDir m_stick;
    int m_killPoints = 0;
    int m_limits = 0;

    Writer pharmacy() {
        Writer w;
        w.prepare = [](TempAppFolder& app) {
            app.writeBytes(QStringLiteral("\\Data\\Name.txt"),
                           AnsiCodec::encode(QStringLiteral("旧薬局\r\n旧住所\r\n00-0000\r\n")));
        };
        w.args = [](const TempAppFolder& app) {
            return QStringList{QStringLiteral("pharmacy"), app.folder().root(),
                               QStringLiteral("タンジー薬局 本店"),
                               QStringLiteral("東京都千代田区丸の内1-1-1 ") + QString(300, QChar(u'長')),
                               QStringLiteral("03-1234-5678")};
        };
        w.guarded = {QStringLiteral("\\Data\\Name.txt")};
        w.restart = [](const TempAppFolder&) {};
        return w;
    }

    Writer update() {
        Writer w;
        const QString server =
            QUrl::fromLocalFile(m_stick.path() + QStringLiteral("/bookdata/tansy/")).toString();
        w.prepare = [server](TempAppFolder& app) {
            UpdateFixture::writePreviousData(app);
            UpdateFixture::setUpdateServer(app, server);
            // ticks that follow their renamed preparations, and one that left
            app.writeLines(QStringLiteral("\\Data\\Checked.txt"),
                           {QStringLiteral("/114/アスピリン/旧バファリン/"),
                            QStringLiteral("/112/エスタゾラム/旧ユーロジン/"),
                            QStringLiteral("/999/廃止/廃止錠/")});
        };
        w.args = [](const TempAppFolder& app) {
            return QStringList{QStringLiteral("update"), app.folder().root()};
        };
        w.guarded = {QStringLiteral("\\Data\\data1.txt"),          QStringLiteral("\\Data\\data1o.txt"),
                     QStringLiteral("\\Data\\data1n.txt"),         QStringLiteral("\\Data\\data1h.txt"),
                     QStringLiteral("\\Data\\data2.txt"),          QStringLiteral("\\Data\\Update.txt"),
                     QStringLiteral("\\HTML\\Topic.html"),         QStringLiteral("\\Data\\Checked.txt"),
                     QStringLiteral("\\Data\\Bichiku.csv"),        QStringLiteral("\\Data\\Edition.txt"),
                     QStringLiteral("\\Data\\PreviousEdition.txt")};
        w.together = true;
        // Start-up completes or throws away what an interrupted update left.
        w.restart = [](const TempAppFolder& app) { UpdateJournal::recover(app.folder()); };
        return w;
    }

    // An edition built from a small list, its preparations ticked; the next edition renames one
    // and drops another.
    Writer import() {
        Writer w;
        const QString stick = m_stick.path();
        w.prepare = [stick](TempAppFolder& app) {
            for (const char* name :
                 {"data1.txt", "data1o.txt", "data1n.txt", "data1h.txt", "data2.txt", "Edition.txt"}) {
                QFile f(stick + QStringLiteral("/april/Data/") + QLatin1String(name));
                if (!f.open(QIODevice::ReadOnly))
                    qFatal("no April data");
                app.writeBytes(QStringLiteral("\\Data\\") + QLatin1String(name), f.readAll());
            }
            app.writeLines(QStringLiteral("\\Data\\Checked.txt"),
                           {QStringLiteral("/2189/ピオグリタゾン塩酸塩/アクトス錠１５/"),
                            QStringLiteral("/3334/ヘパリンナトリウム/ヘパリンＮａ注/")});
        };
        w.args = [stick](const TempAppFolder& app) {
            return QStringList{QStringLiteral("import"), app.folder().root(),
                               stick + QStringLiteral("/tp20250716.csv")};
        };
        w.guarded = {QStringLiteral("\\Data\\data1.txt"),   QStringLiteral("\\Data\\data1o.txt"),
                     QStringLiteral("\\Data\\data1n.txt"),  QStringLiteral("\\Data\\data1h.txt"),
                     QStringLiteral("\\Data\\data2.txt"),   QStringLiteral("\\HTML\\Topic.html"),
                     QStringLiteral("\\Data\\Checked.txt"), QStringLiteral("\\Data\\Bichiku.csv"),
                     QStringLiteral("\\Data\\Edition.txt"), QStringLiteral("\\Data\\PreviousEdition.txt")};
        w.together = true;
        w.restart = [](const TempAppFolder& app) { UpdateJournal::recover(app.folder()); };
        return w;
    }

    // A database of a few records, two of them stockpiled, and an earlier export.
    static void prepareSelection(TempAppFolder& app) {
        QStringList lines = {TempAppFolder::databaseLine({{0, QStringLiteral("区分")}})};
        for (int i = 0; i < 40; ++i)
            lines.append(TempAppFolder::databaseLine({{0, QStringLiteral("1")},
                                                      {3, QStringLiteral("11%1").arg(i % 7)},
                                                      {6, QStringLiteral("一般名%1").arg(i)},
                                                      {13, QStringLiteral("販売名%1 \"錠\"").arg(i)},
                                                      {15, QStringLiteral("製薬（株）")},
                                                      {18, QStringLiteral("%1.5").arg(i)}}));
        app.writeScrambled(QStringLiteral("\\Data\\data1.txt"), lines);
        QStringList checked;
        for (int i = 1; i < lines.size(); i += 3)
            checked.append(Record(lines[i]).selectionEntry());
        app.writeLines(QStringLiteral("\\Data\\Checked.txt"), checked);
        app.writeBytes(QStringLiteral("\\Data\\Bichiku.csv"),
                       AnsiCodec::encode(QStringLiteral("\"旧\"\r\n")));
    }

    Writer registration() {
        Writer w;
        w.prepare = &prepareSelection;
        w.args = [](const TempAppFolder& app) {
            QStringList args = {QStringLiteral("register"), app.folder().root()};
            for (int i = 0; i < 60; ++i)
                args.append(QStringLiteral("/11%1/一般名%2/販売名%2 \"錠\"/").arg(i % 7).arg(i));
            return args;
        };
        w.guarded = {QStringLiteral("\\Data\\Checked.txt")};
        w.restart = [](const TempAppFolder&) {};
        return w;
    }

    Writer csvExport() {
        Writer w;
        w.prepare = &prepareSelection;
        w.args = [](const TempAppFolder& app) {
            return QStringList{QStringLiteral("export"), app.folder().root()};
        };
        w.guarded = {QStringLiteral("\\Data\\Bichiku.csv"), QStringLiteral("\\Data\\Checked.txt")};
        w.restart = [](const TempAppFolder&) {};
        return w;
    }

    // The registration as the detail screen makes it: the selection, then its CSV. Stopped
    // anywhere, the next start brings the two back in step: both old or both new.
    Writer registrationWithCsv() {
        Writer w = registration();
        const auto registrationArgs = w.args;
        w.args = [registrationArgs](const TempAppFolder& app) {
            QStringList args = registrationArgs(app);
            args[0] = QStringLiteral("registerexport");
            return args;
        };
        // The old pair in step, as an earlier registration left it.
        w.prepare = [](TempAppFolder& app) {
            prepareSelection(app);
            DataStore store(app.folder());
            StockpileCsvState::ensureCurrent(store);
        };
        w.guarded = {QStringLiteral("\\Data\\Checked.txt"), QStringLiteral("\\Data\\Bichiku.csv")};
        w.together = true;
        w.restart = [](const TempAppFolder& app) {
            DataStore store(app.folder());
            StockpileCsvState::ensureCurrent(store);
        };
        return w;
    }

    // The start-up's own rebuild, stopped: the CSV is old or new, and the next start finishes it.
    Writer startupRebuild() {
        Writer w;
        w.prepare = [](TempAppFolder& app) {
            prepareSelection(app);
            app.writeLines(QStringLiteral("\\Data\\Checked.txt"),
                           {QStringLiteral("/110/一般名0/販売名0 \"錠\"/")});
        };
        w.args = [](const TempAppFolder& app) {
            return QStringList{QStringLiteral("startup"), app.folder().root()};
        };
        w.guarded = {QStringLiteral("\\Data\\Bichiku.csv"), QStringLiteral("\\Data\\Checked.txt")};
        w.restart = [](const TempAppFolder& app) {
            DataStore store(app.folder());
            StockpileCsvState::ensureCurrent(store);
        };
        // The next start finishes what a stopped one began, as it does for an update.
        w.together = true;
        return w;
    }

    Writer writer(const QString& name) {
        if (name == QLatin1String("registerexport"))
            return registrationWithCsv();
        if (name == QLatin1String("startup"))
            return startupRebuild();
        if (name == QLatin1String("update"))
            return update();
        if (name == QLatin1String("register"))
            return registration();
        if (name == QLatin1String("import"))
            return import();
        if (name == QLatin1String("export"))
            return csvExport();
        return pharmacy();
    }

    // The old and the new state of the guarded files, from an undisturbed run.
    std::pair<Files, Files> states(const Writer& w, long* steps) {
        TempAppFolder app;
        w.prepare(app);
        const Files before = read(app, w.guarded);
        QTemporaryDir countDir;
        const QString countFile = countDir.filePath(QStringLiteral("count"));
        const Run r = runChild(w.args(app), {{QStringLiteral("TANSY_KILL_COUNT"), countFile}});
        if (r.killed || r.crashed || r.exitCode != 0)
            qWarning("%s", qPrintable(r.output));
        QFile f(countFile);
        f.open(QIODevice::ReadOnly);
        *steps = f.readAll().trimmed().toLong();
        return {before, read(app, w.guarded)};
    }

    void checkState(const Writer& w, const Files& before, const Files& after, const Files& now,
                    const QString& where) {
        int old = 0, fresh = 0;
        for (const QString& name : w.guarded) {
            const bool isOld =
                now.value(name) == before.value(name) && now.contains(name) == before.contains(name);
            const bool isNew =
                now.value(name) == after.value(name) && now.contains(name) == after.contains(name);
            QVERIFY2(isOld || isNew, qPrintable(where + QStringLiteral(": torn ") + name +
                                                QStringLiteral(" (") + describe(now) + QLatin1Char(')')));
            old += isOld && !isNew;
            fresh += isNew && !isOld;
        }
        if (w.together)
            QVERIFY2(old == 0 || fresh == 0,
                     qPrintable(where + QStringLiteral(": a mix of old and new files")));
    }

private Q_SLOTS:
    void initTestCase() {
        UpdateFixture::writeFolder(m_stick.path(), QStringLiteral("200908/"),
                                   UpdateFixture::sampleTree(QStringLiteral("200908/")));
        const QString header = QStringLiteral(
            "区分,薬価基準収載医薬品コード,成分名,規格,日本薬局方,麻薬,業者名追記,品名,メーカー名,"
            "診療報酬において加算等の算定対象となる後発医薬品,先発医薬品,"
            "同一剤形・規格の後発医薬品がある先発医薬品,"
            "薬価,経過措置による使用期限,備考");
        const auto writeList = [this](const QString& name, const QStringList& lines) {
            QFile f(m_stick.filePath(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(lines.join(QStringLiteral("\r\n")).toUtf8() + "\r\n");
        };
        writeList(QStringLiteral("tp20250401.csv"),
                  {header,
                   QStringLiteral("内用薬,2189017F1022,ピオグリタゾン塩酸塩,１５ｍｇ１錠,局,,,アクトス錠１５,"
                                  "武田薬品工業,,先発品,,67.2,,"),
                   QStringLiteral("注射薬,3334400A1031,ヘパリンナトリウム,１０００単位１ｍＬ,局,,,"
                                  "ヘパリンＮａ注,持田製薬,,,,102.5,,")});
        writeList(
            QStringLiteral("tp20250716.csv"),
            {header,
             QStringLiteral("内用薬,2189017F1022,ピオグリタゾン塩酸塩,１５ｍｇ１錠,局,,,アクトス錠１５ｍｇ,"
                            "武田薬品工業,,先発品,,60.2,,")});
        DataBuilder::Options april;
        april.priceLists = {m_stick.filePath(QStringLiteral("tp20250401.csv"))};
        DataBuilder::build(april, NameReader(), m_stick.filePath(QStringLiteral("april")));
    }
    void cleanupTestCase() { qInfo("kill points tried: %d, write limits tried: %d", m_killPoints, m_limits); }

    void killedAtEveryStep_data() {
        QTest::addColumn<QString>("writer");
        QTest::newRow("pharmacy save (Name.txt)") << QStringLiteral("pharmacy");
        QTest::newRow("update (database files)") << QStringLiteral("update");
        QTest::newRow("import (database files)") << QStringLiteral("import");
        QTest::newRow("registration (Checked.txt)") << QStringLiteral("register");
        QTest::newRow("CSV export (Bichiku.csv)") << QStringLiteral("export");
        QTest::newRow("registration with its CSV (Checked.txt, Bichiku.csv)")
            << QStringLiteral("registerexport");
        QTest::newRow("start-up rebuild of the CSV (Bichiku.csv)") << QStringLiteral("startup");
    }
    void killedAtEveryStep() {
        QFETCH(QString, writer);
        const Writer w = this->writer(writer);
        long steps = 0;
        const auto [before, after] = states(w, &steps);
        QVERIFY(before != after);
        QVERIFY2(steps >= 2, qPrintable(QString::number(steps)));
        for (long k = 1; k <= steps; ++k) {
            TempAppFolder app;
            w.prepare(app);
            const Run r = runChild(w.args(app), {{QStringLiteral("TANSY_KILL_AT"), QString::number(k)}});
            QVERIFY2(r.killed,
                     qPrintable(QStringLiteral("step %1 of %2 not reached: ").arg(k).arg(steps) + r.output));
            w.restart(app);
            checkState(w, before, after, read(app, w.guarded),
                       QStringLiteral("killed at step %1 of %2").arg(k).arg(steps));
            if (QTest::currentTestFailed())
                return;
            ++m_killPoints;
        }
        // After the last step the routine has done its work.
        TempAppFolder app;
        w.prepare(app);
        const Run r = runChild(w.args(app), {{QStringLiteral("TANSY_KILL_AT"), QString::number(steps + 1)}});
        QVERIFY(!r.killed && r.exitCode == 0);
        QCOMPARE(read(app, w.guarded), after);
    }

    // The harness tells a careless writer: rewriting Name.txt in place leaves it torn or empty at
    // some step.
    void inPlaceRewriteIsCaught() {
        Writer w = pharmacy();
        const auto pharmacyArgs = w.args;
        w.args = [pharmacyArgs](const TempAppFolder& app) {
            QStringList args = pharmacyArgs(app);
            args[0] = QStringLiteral("inplace");
            return args;
        };
        long steps = 0;
        const auto [before, after] = states(w, &steps);
        QVERIFY(before != after);
        int torn = 0;
        for (long k = 1; k <= steps; ++k) {
            TempAppFolder app;
            w.prepare(app);
            QVERIFY(runChild(w.args(app), {{QStringLiteral("TANSY_KILL_AT"), QString::number(k)}}).killed);
            const Files now = read(app, w.guarded);
            torn += now != before && now != after;
        }
        QVERIFY2(torn > 0, qPrintable(QString::number(steps)));
    }

    // A disk that fills up: every write past N bytes of a file fails. The routine reports the
    // failure and leaves the old files, or reports success with the new ones.
    void writesFailPastEveryLimit_data() { killedAtEveryStep_data(); }
    void writesFailPastEveryLimit() {
        QFETCH(QString, writer);
        const Writer w = this->writer(writer);
        long steps = 0;
        const auto [before, after] = states(w, &steps);
        qsizetype largest = 0;
        for (const QByteArray& b : after)
            largest = qMax(largest, b.size());
        QList<qsizetype> limits = {0, 1, 2};
        for (qsizetype n = 3; n < largest + 2; n = n * 3 / 2 + 1)
            limits.append(n);
        for (const QByteArray& b : after)
            limits << b.size() - 1 << b.size();
        for (const qsizetype n : limits) {
            TempAppFolder app;
            w.prepare(app);
            const Run r = runChild(w.args(app), {{QStringLiteral("TANSY_FSIZE"), QString::number(n)}});
            QVERIFY2(!r.killed && !r.crashed, qPrintable(r.output));
            w.restart(app);
            const Files now = read(app, w.guarded);
            const QString where = QStringLiteral("writes failing past %1 bytes").arg(n);
            checkState(w, before, after, now, where);
            if (r.exitCode == 0)
                QVERIFY2(now == after,
                         qPrintable(where + QStringLiteral(": success reported, files not new")));
            else if (!w.together) // an update failing after its point of no return is completed at start-up
                QVERIFY2(now == before,
                         qPrintable(where + QStringLiteral(": failure reported, files changed")));
            if (QTest::currentTestFailed())
                return;
            ++m_limits;
        }
    }
};

QTEST_GUILESS_MAIN(TestCrashSafety)
#include "test_crashsafety.moc"
