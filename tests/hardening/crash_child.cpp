// The writer the crash-safety test stops: runs one file-writing routine of the program on an
// application folder and exits 0 when it reports success, 2 when it reports a failure.
//   tansy_crash_child pharmacy <app folder> <name> <address> <tel>
//   tansy_crash_child update <app folder>
//   tansy_crash_child import <app folder> <file>...   (a new edition from the ministry's files)
//   tansy_crash_child inplace <app folder> <name> <address> <tel>   (Name.txt rewritten in place:
//     the careless writer the test must catch)
//   tansy_crash_child register <app folder> <selection entry>...
//   tansy_crash_child export <app folder>
//   tansy_crash_child registerexport <app folder> <selection entry>...   (the detail screen's
//     registration: Checked.txt, then Bichiku.csv from it)
//   tansy_crash_child startup <app folder>   (the start-up's check that the CSV is in step)
//   tansy_crash_child lock <app folder> <lock file>   (takes the lock as the program does, says
//     "locked" and holds it until killed: a running copy, or a stale lock once killed)
// TANSY_FSIZE=<bytes> makes every write past that file size fail (instead of a kill).
#include "app/PharmacyDetails.h"
#include "selection/StockpileCsv.h"
#include "selection/StockpileCsvState.h"
#include "selection/StockpileRegistration.h"
#include "selection/StockpileSelection.h"
#include "store/AppFolder.h"
#include "store/DataStore.h"
#include "store/FileError.h"
#include "update/EditionImport.h"
#include "update/UpdateProcedure.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QLockFile>
#include <QTimer>
#include <csignal>
#include <cstdio>
#include <sys/resource.h>
#include <unistd.h>

namespace {

void limitFileSize() {
    const QByteArray limit = qgetenv("TANSY_FSIZE");
    if (limit.isEmpty())
        return;
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit r{};
    getrlimit(RLIMIT_FSIZE, &r);
    r.rlim_cur = limit.toULongLong();
    setrlimit(RLIMIT_FSIZE, &r);
}

int savePharmacy(const AppFolder& folder, const QStringList& values) {
    const PharmacyDetails pharmacy{values.value(0), values.value(1), values.value(2)};
    try {
        pharmacy.save(folder);
    } catch (const FileError&) {
        return 2;
    }
    return 0;
}

int rewriteInPlace(const AppFolder& folder, const QStringList& values) {
    QFile f(folder.path(QStringLiteral("\\Data\\Name.txt")));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 2;
    for (const QString& v : values) {
        f.write(v.toUtf8() + "\r\n");
        f.flush();
    }
    return 0;
}

int runUpdate(const AppFolder& folder) {
    UpdateProcedure procedure(folder, false);
    QEventLoop loop;
    UpdateProcedure::Outcome outcome = UpdateProcedure::Outcome::Failed;
    QObject::connect(&procedure, &UpdateProcedure::finished, &loop, [&](UpdateProcedure::Outcome o) {
        outcome = o;
        if (procedure.error())
            std::fprintf(stderr, "%s\n", qPrintable(procedure.error()->detail()));
        loop.quit();
    });
    QTimer::singleShot(120000, &loop, &QEventLoop::quit);
    procedure.start();
    loop.exec();
    return outcome == UpdateProcedure::Outcome::Completed ? 0 : 2;
}

int runImport(const AppFolder& folder, const QStringList& files) {
    EditionImport import(folder);
    QEventLoop loop;
    EditionImport::Outcome outcome = EditionImport::Outcome::Failed;
    QObject::connect(&import, &EditionImport::finished, &loop, [&](EditionImport::Outcome o) {
        outcome = o;
        if (!import.error().isEmpty())
            std::fprintf(stderr, "%s\n", qPrintable(import.error()));
        loop.quit();
    });
    QTimer::singleShot(120000, &loop, &QEventLoop::quit);
    import.start(files);
    loop.exec();
    return outcome == EditionImport::Outcome::Completed ? 0 : 2;
}

int registerEntries(const AppFolder& folder, const QStringList& entries) {
    QString text;
    for (const QString& e : entries)
        text += e + QStringLiteral("\r\n");
    try {
        StockpileRegistration::save(folder, text);
    } catch (const FileError&) {
        return 2;
    }
    return 0;
}

int exportCsv(const AppFolder& folder) {
    StockpileSelection selection;
    DataStore store(folder);
    try {
        selection.load(folder);
        StockpileCsv::ExportStockpileCsv(store, selection.text());
    } catch (const FileError&) {
        return 2;
    }
    return 0;
}

int registerAndExport(const AppFolder& folder, const QStringList& entries) {
    if (registerEntries(folder, entries) != 0)
        return 2;
    return exportCsv(folder);
}

int startupCheck(const AppFolder& folder) {
    DataStore store(folder);
    try {
        StockpileCsvState::ensureCurrent(store);
    } catch (const FileError&) {
        return 2;
    }
    return 0;
}

int holdLock(const QString& path) {
    QLockFile lock(path);
    lock.setStaleLockTime(0);
    if (!lock.tryLock(0))
        return 2;
    std::printf("locked\n");
    std::fflush(stdout);
    for (;;)
        ::pause();
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3)
        return 64;
    const AppFolder folder(args[2]);
    limitFileSize();
    if (args[1] == QLatin1String("pharmacy"))
        return savePharmacy(folder, args.mid(3));
    if (args[1] == QLatin1String("inplace"))
        return rewriteInPlace(folder, args.mid(3));
    if (args[1] == QLatin1String("update"))
        return runUpdate(folder);
    if (args[1] == QLatin1String("import"))
        return runImport(folder, args.mid(3));
    if (args[1] == QLatin1String("register"))
        return registerEntries(folder, args.mid(3));
    if (args[1] == QLatin1String("export"))
        return exportCsv(folder);
    if (args[1] == QLatin1String("registerexport"))
        return registerAndExport(folder, args.mid(3));
    if (args[1] == QLatin1String("startup"))
        return startupCheck(folder);
    if (args[1] == QLatin1String("lock") && args.size() > 3)
        return holdLock(args[3]);
    return 64;
}
