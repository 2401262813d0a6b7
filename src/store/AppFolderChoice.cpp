/*
 * Chooses the application folder at start-up and brings it up to date from a folder of shipped
 * defaults. standardPlaces gathers the candidate locations. choose picks the folder to use and,
 * when there are any, where its defaults come from. resolve runs both and then refresh. refresh
 * copies user files only when missing and the database files as one set. Other files are copied
 * when older or missing. Before replacing the database it moves the user's ticks to the new
 * database's keys. Copies keep the source's modification time, which the next comparison reads.
 */
#include "store/AppFolderChoice.h"

#include "store/AtomicFile.h"
#include "store/DataSetLayout.h"
#include "store/DataStore.h"
#include "store/FileError.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

// A folder holds data when its Data folder exists, found through AppFolder so letter case does not
// matter.
bool holdsData(const QString& folder) {
    return !folder.isEmpty() && QFileInfo(AppFolder(folder).path(QStringLiteral("\\Data"))).isDir();
}

// Paths here use "/" as QDir::relativeFilePath gives them; the user files under Data are not
// database files.
bool isDatabaseFile(const QString& relative) {
    return relative.startsWith(QLatin1String("Data/"), Qt::CaseInsensitive) &&
           !AppFolderChoice::isUserFile(relative);
}

QDateTime modified(const QString& path) {
    return QFileInfo(path).fileTime(QFileDevice::FileModificationTime);
}

// Equal times count as current, so a file that copyKeepingTime copied is not copied again at the
// next start.
bool olderOrMissing(const QString& target, const QString& source) {
    const QFileInfo t(target);
    return !t.exists() || modified(target) < modified(source);
}

// A failed read throws before the target folder is created or anything is written.
void copyKeepingTime(const QString& source, const QString& target) {
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        throw FileError(FileError::Kind::Unreadable, source, in.errorString());
    const QByteArray bytes = in.readAll();
    if (in.error() != QFileDevice::NoError)
        throw FileError(FileError::Kind::Unreadable, source, in.errorString());
    const QDateTime time = modified(source);
    in.close();
    const QString dir = QFileInfo(target).absolutePath();
    if (!QDir().mkpath(dir))
        throw FileError(FileError::Kind::Unwritable, dir);
    AtomicFile::write(target, bytes);
    // The time says which copy is newer at the next upgrade.
    QFile out(target);
    // setFileTime needs an open file; ReadWrite opens it without truncating the bytes just
    // written.
    if (!out.open(QIODevice::ReadWrite) || !out.setFileTime(time, QFileDevice::FileModificationTime))
        throw FileError(FileError::Kind::Unwritable, target, out.errorString());
}

// Moves the user's ticks to the keys of the shipped database before it replaces the user's one. A
// stop after this and before the copies is harmless: ticks already on a shipped key stay.
void migrateTicks(const QDir& source, const AppFolder& target, TickMigration::Result* ticks) {
    const QString selection = target.path(QStringLiteral("\\Data\\Checked.txt"));
    const QString oldDatabase = target.path(DataSetLayout::folderPath(DataSetLayout::File::Database));
    const QString newDatabase = source.filePath(DataSetLayout::relativePath(DataSetLayout::File::Database));
    // There is nothing to move unless the selection, the current database and the shipped database
    // all exist.
    if (!QFileInfo::exists(selection) || !QFileInfo::exists(oldDatabase) || !QFileInfo::exists(newDatabase))
        return;
    QFile in(selection);
    if (!in.open(QIODevice::ReadOnly))
        throw FileError(FileError::Kind::Unreadable, selection, in.errorString());
    const QByteArray bytes = in.readAll();
    in.close();
    // An empty selection has no ticks to move.
    if (bytes.isEmpty())
        return;
    std::shared_ptr<const RecordSet> before, after;
    try {
        before = DataStore::load(oldDatabase).set;
        after = DataStore::load(newDatabase).set;
    } catch (const FileError&) {
        return; // a database that cannot be read names no codes; the ticks stay as they are
    }
    TickMigration::Result result = TickMigration::migrate(bytes, *before, *after);
    // The selection is rewritten only when a tick moved, but the result reaches the caller either
    // way.
    if (result.changed())
        AtomicFile::write(selection, result.bytes);
    if (ticks)
        *ticks = std::move(result);
}

} // namespace

// Separators are normalised and leading slashes dropped, so "\Data\Name.txt" and "data/name.txt"
// both match.
bool AppFolderChoice::isUserFile(const QString& relative) {
    static const char* const kUserFiles[] = {"Data/Checked.txt", "Data/Name.txt", "Data/Bichiku.csv",
                                             "Data/UpdateServer.txt", "Data/Print.txt"};
    QString rel = relative;
    rel.replace(QLatin1Char('\\'), QLatin1Char('/'));
    while (rel.startsWith(QLatin1Char('/')))
        rel.remove(0, 1);
    for (const char* f : kUserFiles)
        if (rel.compare(QLatin1String(f), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

AppFolderChoice::Places AppFolderChoice::standardPlaces(const QString& explicitFolder) {
    Places p;
    p.explicitFolder = explicitFolder.isEmpty() ? QString() : QDir(explicitFolder).absolutePath();
    p.executableFolder = QCoreApplication::applicationDirPath();
    // Both the executable folder and its Data folder must be writable; a missing Data folder
    // counts as not writable.
    p.executableFolderWritable =
        QFileInfo(p.executableFolder).isWritable() &&
        QFileInfo(AppFolder(p.executableFolder).path(QStringLiteral("\\Data"))).isWritable();
    p.installedDefaults =
        QDir::cleanPath(p.executableFolder + QLatin1Char('/') + QLatin1String(TANSY_DEFAULTS_FROM_BINDIR));
    p.userFolder =
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/tansy");
    return p;
}

// An explicit folder always wins. Next comes a writable executable folder holding data, used in
// place. With no defaults anywhere the executable folder is returned as it is. Otherwise the user
// folder is refreshed from the defaults.
AppFolderChoice::Choice AppFolderChoice::choose(const Places& places) {
    const bool besideExecutable = holdsData(places.executableFolder);
    QString defaults;
    if (besideExecutable)
        defaults = places.executableFolder; // a read-only copy (a CD, a locked share)
    else if (holdsData(places.installedDefaults))
        defaults = places.installedDefaults;

    if (!places.explicitFolder.isEmpty()) {
        // A new folder is set up from the defaults; an existing one is nobody's to refresh, but
        // what it lacks is filled in.
        if (defaults.isEmpty())
            return {places.explicitFolder, QString()};
        // fillOnly is true when the folder already has a Data folder, so only missing files are
        // added to it.
        return {places.explicitFolder, defaults, holdsData(places.explicitFolder)};
    }
    if (besideExecutable && places.executableFolderWritable)
        return {places.executableFolder, QString()};
    if (defaults.isEmpty()) // nothing installed: the start-up names the missing folder
        return {places.executableFolder, QString()};
    return {places.userFolder, defaults};
}

QStringList AppFolderChoice::refresh(const QString& defaults, const QString& folder,
                                     TickMigration::Result* ticks, bool fillOnly) {
    const QDir source(defaults);
    const AppFolder target(folder);
    QStringList shipped;
    QDirIterator it(defaults, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        shipped.append(source.relativeFilePath(it.next()));
    shipped.sort();

    // databaseStale means some shipped database file is older or missing in the target;
    // databaseHeld means some such file is present.
    bool databaseStale = false;
    bool databaseHeld = false;
    for (const QString& rel : shipped) {
        if (!isDatabaseFile(rel))
            continue;
        if (olderOrMissing(target.path(rel), source.filePath(rel)))
            databaseStale = true;
        if (QFileInfo::exists(target.path(rel)))
            databaseHeld = true;
    }
    // In fill-only mode the database is copied only when the target has none of its files, so an
    // existing database is never replaced.
    if (fillOnly)
        databaseStale = !databaseHeld;
    // Ticks move before the copies, so they already name keys of the database about to be
    // installed.
    if (databaseStale)
        migrateTicks(source, target, ticks);

    QStringList written;
    for (const QString& rel : shipped) {
        const QString from = source.filePath(rel);
        const QString to = target.path(rel);
        bool copy;
        // A shipped Data/Name.txt is copied only if the user has none; HTML pages follow the time
        // comparison unless fillOnly is set.
        if (isUserFile(rel))
            copy = !QFileInfo::exists(to);
        else if (isDatabaseFile(rel))
            copy = databaseStale;
        else if (fillOnly)
            copy = !QFileInfo::exists(to);
        else
            copy = olderOrMissing(to, from);
        if (copy) {
            copyKeepingTime(from, to);
            written.append(rel);
        }
    }
    // The three folders exist afterwards even when the defaults ship nothing in them.
    for (const char* sub : {"Data", "HTML", "PDF"}) {
        const QString dir = target.path(QLatin1String(sub));
        if (!QDir().mkpath(dir))
            throw FileError(FileError::Kind::Unwritable, dir);
    }
    return written;
}

AppFolder AppFolderChoice::resolve(const QString& explicitFolder, TickMigration::Result* ticks) {
    const Choice choice = choose(standardPlaces(explicitFolder));
    // Without defaults nothing is copied and ticks is left untouched.
    if (!choice.defaults.isEmpty())
        refresh(choice.defaults, choice.folder, ticks, choice.fillOnly);
    return AppFolder(choice.folder);
}
