// Installs the built Debian package into a temporary root and starts the installed program as a
// new user would: the per-user folder is created from the installed defaults, the user's
// registration is kept there, and an upgrade refreshes what the package ships and nothing else.
#include "app/PharmacyDetails.h"
#include "app/ProductInfo.h"
#include "selection/StockpileCsv.h"
#include "settings/ServerSetting.h"
#include "store/AnsiCodec.h"
#include "store/AppFolder.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Outcome of one run of the installed program: exitCode stays -1 when the run timed out and is -2
// when it did not exit normally, so neither can be mistaken for a real exit code.
struct Run {
    int exitCode = -1;
    QString out;
    QString err;
};

// A file that cannot be opened reads as a visible marker, so a failed QCOMPARE prints that marker
// instead of an empty array.
QByteArray bytesOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Used to confirm that an upgrade copied a newer default into the user's folder.
QDateTime timeOf(const QString& path) {
    return QFileInfo(path).fileTime(QFileDevice::FileModificationTime);
}

// QFile::setFileTime needs an open file. qFatal is used rather than QVERIFY because a failed
// QVERIFY would only return from this helper, and the caller would carry on with the wrong time.
void setTime(const QString& path, const QDateTime& time) {
    QFile f(path);
    if (!f.open(QIODevice::ReadWrite) || !f.setFileTime(time, QFileDevice::FileModificationTime))
        qFatal("cannot set the time of %s", qPrintable(path));
}

// The file is closed before its time is set, so buffered bytes written on close cannot move the
// modification time past the one given.
void rewrite(const QString& path, const QByteArray& bytes, const QDateTime& time) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    f.close();
    setTime(path, time);
}

} // namespace

// m_scratch owns the extracted package root, the fake home folders and the runtime folder, and
// removes them all when the object is destroyed. initTestCase fills m_deb and m_root before any
// test slot runs, and QtTest runs the slots in the order they are declared.
class TestPackage : public QObject {
    Q_OBJECT

    QTemporaryDir m_scratch;
    QString m_deb;
    QString m_root;

    // Maps a path inside the package to its place under the extracted root.
    QString installed(const QString& rel) const { return m_root + QLatin1Char('/') + rel; }

    // dpkg-deb -x unpacks only the file tree, into m_root. Running it a second time writes the
    // package's files over the ones already there, which is how the upgrade below starts from
    // clean defaults.
    void extract() {
        QProcess p;
        p.start(QStringLiteral("dpkg-deb"), {QStringLiteral("-x"), m_deb, m_root});
        QVERIFY(p.waitForFinished(120000));
        QCOMPARE(p.exitCode(), 0);
    }

    // The installed program with a fresh environment: HOME and the data folder are the test's,
    // and only what is given here reaches it (no display unless `offscreen`).
    Run tansy(const QStringList& args, const QString& home, bool offscreen,
              const QString& xdgDataHome = QString()) {
        // LANG is C.UTF-8 so that the program's Japanese output matches the UTF-8 decoding at 255
        // and the text compared at 312.
        QProcessEnvironment env;
        env.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin"));
        env.insert(QStringLiteral("HOME"), home);
        env.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
        if (!xdgDataHome.isEmpty())
            env.insert(QStringLiteral("XDG_DATA_HOME"), xdgDataHome);
        // With the offscreen platform plugin the program and its web engine can start without a
        // display. XDG_RUNTIME_DIR points at a folder that is created under the scratch area.
        if (offscreen) {
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
            env.insert(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), QStringLiteral("1"));
            env.insert(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS"),
                       QStringLiteral("--disable-gpu --no-sandbox"));
            env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_scratch.filePath(QStringLiteral("runtime")));
            QDir().mkpath(m_scratch.filePath(QStringLiteral("runtime")));
        }
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(installed(QStringLiteral("usr/bin/tansy")), args);
        Run r;
        // After three minutes the child is killed and reaped, so it does not outlive the test. The
        // result keeps exitCode -1, and err says why, for QVERIFY2 to print.
        if (!p.waitForFinished(180000)) {
            p.kill();
            p.waitForFinished();
            r.err = QStringLiteral("timed out");
            return r;
        }
        // A crash or kill maps to -2, apart from any exit code the program chooses.
        r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;
        r.out = QString::fromUtf8(p.readAllStandardOutput());
        r.err = QString::fromUtf8(p.readAllStandardError());
        return r;
    }

private Q_SLOTS:
    // Exactly one package of the current version must be in the package folder; the trailing
    // wildcard takes the architecture part of the name. It is extracted once, and the following
    // tests share that tree.
    void initTestCase() {
        QVERIFY(m_scratch.isValid());
        const QDir dir(QStringLiteral(TANSY_PACKAGE_DIR));
        const QStringList debs = dir.entryList(
            {QStringLiteral("tansy_") + ProductInfo::versionNumber() + QStringLiteral("_*.deb")},
            QDir::Files);
        QCOMPARE(debs.size(), 1);
        m_deb = dir.filePath(debs.first());
        m_root = m_scratch.filePath(QStringLiteral("root"));
        extract();
    }

    void declaresWhatItNeedsAtRunTime() {
        QProcess p;
        // Prints only the Depends field of the package's control data.
        p.start(QStringLiteral("dpkg-deb"), {QStringLiteral("-f"), m_deb, QStringLiteral("Depends")});
        QVERIFY(p.waitForFinished(30000));
        const QString depends = QString::fromUtf8(p.readAllStandardOutput());
        // Linked libraries come from dpkg-shlibdeps, the rest is declared by hand.
        for (const char* need : {"libqt6webenginewidgets6", "libqt6widgets6", "fonts-ipafont-gothic",
                                 "qt6-translations-l10n", "libqt6pdf6", "libqt6webenginecore6-bin"})
            QVERIFY2(depends.contains(QLatin1String(need)),
                     qPrintable(need + QStringLiteral(" in ") + depends));
    }

    void shipsTheDefaultsWithoutUserFiles() {
        const QString defaults = installed(QStringLiteral("usr/share/tansy"));
        for (const char* rel :
             {"Data/data1.txt", "Data/data1o.txt", "Data/data1n.txt", "Data/data1h.txt", "Data/data2.txt",
              "Data/UpdateServer.txt", "HTML/List_MainTop.html", "HTML/Topic.html"})
            QVERIFY2(QFileInfo(defaults + QLatin1Char('/') + QLatin1String(rel)).size() > 0, rel);
        // QDir::Hidden is needed for dot-files to be listed at all, so that the check at 294 can
        // catch them.
        QDirIterator it(defaults, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString name = QFileInfo(it.next()).fileName();
            QVERIFY2(!name.startsWith(QLatin1Char('.')), qPrintable(it.filePath()));
            for (const char* own : {"Checked.txt", "Name.txt", "Bichiku.csv", "Print.txt"})
                QVERIFY2(name.compare(QLatin1String(own), Qt::CaseInsensitive) != 0,
                         qPrintable(it.filePath()));
        }
        for (const char* rel :
             {"usr/share/applications/jp.tansy.Tansy.desktop",
              "usr/share/metainfo/jp.tansy.Tansy.metainfo.xml",
              "usr/share/icons/hicolor/scalable/apps/jp.tansy.Tansy.svg", "usr/share/doc/tansy/copyright",
              "usr/share/man/man1/tansy.1.gz", "usr/share/man/man1/tansy-data.1.gz"})
            QVERIFY2(QFileInfo::exists(installed(QLatin1String(rel))), rel);
    }

    // Runs with offscreen false, so no display is available; each of these must still answer. A
    // misspelt option exits with 2 and names the option on stderr.
    void versionAndHelpNeedNoDisplay() {
        const QString home = m_scratch.filePath(QStringLiteral("home-nodisplay"));
        QDir().mkpath(home);
        const Run version = tansy({QStringLiteral("--version")}, home, false);
        QCOMPARE(version.exitCode, 0);
        QCOMPARE(version.out,
                 QStringLiteral("タンジー (tansy) ") + ProductInfo::versionNumber() + QLatin1Char('\n'));
        const Run help = tansy({QStringLiteral("--help")}, home, false);
        QCOMPARE(help.exitCode, 0);
        QVERIFY2(help.out.contains(QLatin1String("--app-folder DIR")), qPrintable(help.out));
        const Run wrong = tansy({QStringLiteral("--app-foldr"), home}, home, false);
        QCOMPARE(wrong.exitCode, 2);
        QVERIFY(wrong.err.contains(QLatin1String("--app-foldr")));
        // Nothing was set up for a run that only answered.
        QVERIFY(!QFileInfo::exists(home + QStringLiteral("/.local/share/tansy")));
    }

    void firstStartRegistrationAndUpgrade() {
        const QString home = m_scratch.filePath(QStringLiteral("home"));
        QDir().mkpath(home);
        const QString user = home + QStringLiteral("/.local/share/tansy");
        const QString defaults = installed(QStringLiteral("usr/share/tansy"));

        // --startup-check prints the folder the program settled on. Without XDG_DATA_HOME that is
        // the default under HOME, filled with copies of the installed defaults.
        const Run first = tansy({QStringLiteral("--startup-check")}, home, true);
        QVERIFY2(first.exitCode == 0, qPrintable(first.err));
        QCOMPARE(first.out.trimmed(), user);
        for (const char* rel :
             {"Data/data1.txt", "Data/data1o.txt", "Data/UpdateServer.txt", "HTML/Topic.html"}) {
            const QString r = QLatin1String(rel);
            QCOMPARE(bytesOf(user + QLatin1Char('/') + r), bytesOf(defaults + QLatin1Char('/') + r));
        }

        // The pharmacy registers its name and its own update server in the folder the program reported.
        const AppFolder folder(first.out.trimmed());
        const PharmacyDetails pharmacy{QStringLiteral("みどり調剤薬局"),
                                       QStringLiteral("東京都千代田区１－１"),
                                       QStringLiteral("03-0000-0000")};
        pharmacy.save(folder);
        // The mirror folder is created first; the setting is saved only after the check accepts
        // it.
        const QString source = m_scratch.filePath(QStringLiteral("mirror/bookdata/tansy"));
        QDir().mkpath(source);
        const ServerSetting::Checked server = ServerSetting::check(source);
        QVERIFY2(server.ok, qPrintable(server.problem));
        ServerSetting::save(folder, server);
        const QByteArray name = bytesOf(user + QStringLiteral("/Data/Name.txt"));
        const QByteArray setting = bytesOf(user + QStringLiteral("/Data/UpdateServer.txt"));
        QVERIFY(name.startsWith(QByteArray("\x82\xdd\x82\xc7\x82\xe8"))); // みどり in Windows-31J
        // Written with the current time as the user's own files; the upgrade must keep Checked.txt
        // as it is.
        rewrite(user + QStringLiteral("/Data/Checked.txt"), "/114/X/Y/\r\n", QDateTime::currentDateTimeUtc());
        rewrite(user + QStringLiteral("/Data/Bichiku.csv"), "a,b\r\n", QDateTime::currentDateTimeUtc());

        // The same program starts on it again and leaves it alone.
        const Run second = tansy({QStringLiteral("--startup-check")}, home, true);
        QVERIFY2(second.exitCode == 0, qPrintable(second.err));
        QCOMPARE(bytesOf(user + QStringLiteral("/Data/Name.txt")), name);

        // An upgrade: the package is installed again with a newer news page, database and setting.
        extract();
        const QDateTime newer = QDateTime::currentDateTimeUtc().addDays(1);
        rewrite(defaults + QStringLiteral("/HTML/Topic.html"), "<html>upgraded</html>", newer);
        rewrite(defaults + QStringLiteral("/Data/UpdateServer.txt"),
                "https://other.example/bookdata/tansy/\r\n", newer);
        for (const char* rel :
             {"Data/data1.txt", "Data/data1o.txt", "Data/data1n.txt", "Data/data1h.txt", "Data/data2.txt"})
            setTime(defaults + QLatin1Char('/') + QLatin1String(rel), newer);
        const Run upgraded = tansy({QStringLiteral("--startup-check")}, home, true);
        QVERIFY2(upgraded.exitCode == 0, qPrintable(upgraded.err));
        // Expected after the upgrade: the news page and the database are refreshed from the
        // defaults. Name.txt, Checked.txt and UpdateServer.txt keep the user's bytes, even though
        // a newer UpdateServer.txt ships in the package.
        QCOMPARE(bytesOf(user + QStringLiteral("/HTML/Topic.html")), QByteArray("<html>upgraded</html>"));
        QCOMPARE(timeOf(user + QStringLiteral("/Data/data1.txt")), newer);
        QCOMPARE(bytesOf(user + QStringLiteral("/Data/Name.txt")), name);
        QCOMPARE(bytesOf(user + QStringLiteral("/Data/UpdateServer.txt")), setting);
        QCOMPARE(bytesOf(user + QStringLiteral("/Data/Checked.txt")), QByteArray("/114/X/Y/\r\n"));
        // The CSV is the selection's, made again from it and the new data: "/114/X/Y/" names no
        // preparation, so only its header is left of what was there.
        QCOMPARE(bytesOf(user + QStringLiteral("/Data/Bichiku.csv")),
                 AnsiCodec::encode(StockpileCsv::headerLine()));
        // Loading the details again shows that the kept Name.txt still parses to the registered
        // name.
        PharmacyDetails reread;
        reread.load(folder);
        QCOMPARE(reread.name, QStringLiteral("みどり調剤薬局"));
    }

    // With XDG_DATA_HOME set, the folder is its tansy subfolder. --app-folder overrides that as
    // well, and neither run creates the folder under HOME.
    void dataHomeAndExplicitFolder() {
        const QString home = m_scratch.filePath(QStringLiteral("home2"));
        const QString xdg = m_scratch.filePath(QStringLiteral("xdg"));
        QDir().mkpath(home);
        const Run inXdg = tansy({QStringLiteral("--startup-check")}, home, true, xdg);
        QVERIFY2(inXdg.exitCode == 0, qPrintable(inXdg.err));
        QCOMPARE(inXdg.out.trimmed(), xdg + QStringLiteral("/tansy"));
        QVERIFY(QFileInfo::exists(xdg + QStringLiteral("/tansy/Data/data1.txt")));

        const QString portable = m_scratch.filePath(QStringLiteral("usb/tansy"));
        const Run explicitFolder = tansy(
            {QStringLiteral("--app-folder"), portable, QStringLiteral("--startup-check")}, home, true, xdg);
        QVERIFY2(explicitFolder.exitCode == 0, qPrintable(explicitFolder.err));
        QCOMPARE(explicitFolder.out.trimmed(), portable);
        QVERIFY(QFileInfo::exists(portable + QStringLiteral("/Data/data1.txt")));
        QVERIFY(!QFileInfo::exists(home + QStringLiteral("/.local/share/tansy")));
    }
};

// The test process itself needs no GUI; only the child program, when it runs offscreen, creates
// windows.
QTEST_GUILESS_MAIN(TestPackage)
#include "test_package.moc"
