/*
 * Keeps a three-line stamp of what the CSV was built from: the selection's SHA-256, the database's
 * SHA-256, and the database's size, time and file number. record writes the stamp after an export.
 * matches compares it, trying the file line before rehashing the database. ensureCurrent and
 * rebuild regenerate the CSV when the stamp does not match.
 */
#include "selection/StockpileCsvState.h"

#include "selection/SelectionFile.h"
#include "selection/StockpileCsv.h"
#include "store/AtomicFile.h"
#include "store/DataStore.h"
#include "store/FileError.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

namespace {

const QLatin1String kSelectionWord("selection ");
const QLatin1String kDatabaseWord("database ");

QString stampPath(const QString& dataDir) {
    return QDir(dataDir).filePath(StockpileCsvState::stampFileName());
}

// Size, modification time and file number of the database: while they stand, the file is the one
// hashed, and the check need not read it again (a start-up reads only the stamp).
QByteArray fileLine(const QString& databasePath) {
    const DataStore::Stamp s = DataStore::stampOf(databasePath);
    return "file " + QByteArray::number(s.size) + ' ' + QByteArray::number(s.modified) + ' ' +
           QByteArray::number(s.device) + ' ' + QByteArray::number(s.inode);
}

QByteArray selectionLine(const QByteArray& selection) {
    return QByteArray(kSelectionWord.data()) + selection.toHex();
}

QByteArray databaseLine(const QByteArray& database) {
    return QByteArray(kDatabaseWord.data()) + database.toHex();
}

// Holds the fingerprint beside the decoded database.
struct DatabaseFingerprint {
    QByteArray sha256;
};

} // namespace

QByteArray StockpileCsvState::selectionFingerprint(const QString& checkedList) {
    // The hash covers the in-memory UTF-16 units of the decoded text, not the bytes of the
    // selection file.
    return QCryptographicHash::hash(QByteArrayView(reinterpret_cast<const char*>(checkedList.utf16()),
                                                   checkedList.size() * qsizetype(sizeof(char16_t))),
                                    QCryptographicHash::Sha256);
}

QByteArray StockpileCsvState::databaseFingerprint(const QString& databasePath) {
    return FileError::about(FileError::Subject::Database, [&] {
        QFile file(databasePath);
        // A failed open is reported as Missing or Unreadable, depending on whether the file
        // exists.
        if (!file.open(QIODevice::ReadOnly))
            throw FileError(file.exists() ? FileError::Kind::Unreadable : FileError::Kind::Missing,
                            databasePath, file.errorString());
        QCryptographicHash hash(QCryptographicHash::Sha256);
        // A false result from addData, or a device error, means the file was not read to its end.
        if (!hash.addData(&file) || file.error() != QFileDevice::NoError)
            throw FileError(FileError::Kind::Unreadable, databasePath, file.errorString());
        return hash.result();
    });
}

QByteArray StockpileCsvState::databaseFingerprint(DataStore& store,
                                                  const std::shared_ptr<const RecordSet>& database) {
    const auto kept =
        store.derived<DatabaseFingerprint>(QStringLiteral("database fingerprint"), database, [&] {
            return std::make_shared<const DatabaseFingerprint>(
                DatabaseFingerprint{databaseFingerprint(store.databasePath())});
        });
    return kept->sha256;
}

void StockpileCsvState::record(const QString& dataDir, const QByteArray& selection,
                               const QByteArray& database, const QString& databasePath) {
    // Example: "selection <hex>", "database <hex>" and "file <size> <modified> <device> <inode>",
    // each followed by CR LF.
    const QByteArray text =
        selectionLine(selection) + "\r\n" + databaseLine(database) + "\r\n" + fileLine(databasePath) + "\r\n";
    FileError::about(FileError::Subject::StockpileCsv, [&] { AtomicFile::write(stampPath(dataDir), text); });
}

bool StockpileCsvState::matches(const QString& dataDir, const QByteArray& selection,
                                const QString& databasePath) {
    QFile file(stampPath(dataDir));
    // An absent or unreadable stamp counts as out of date.
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // 4096 bytes is enough for the three lines. trimmed() drops the CR left after splitting at LF.
    const QList<QByteArray> lines = file.read(4096).split('\n');
    auto line = [&](int i) { return lines.value(i).trimmed(); };
    if (lines.size() < 3 || line(0) != selectionLine(selection))
        return false;
    // When size, time and file number are unchanged, the database is not read. Otherwise the whole
    // file is hashed, so a touched but identical file still matches.
    return line(2) == fileLine(databasePath) || line(1) == databaseLine(databaseFingerprint(databasePath));
}

bool StockpileCsvState::ensureCurrent(DataStore& store) {
    const QString dataDir = store.folder().path(QStringLiteral("\\Data"));
    const QString checkedList = SelectionFile::load(store.folder()).text;
    // When the stamp matches, nothing is exported and false is returned.
    if (matches(dataDir, selectionFingerprint(checkedList), store.databasePath()))
        return false;
    StockpileCsv::ExportStockpileCsv(store, checkedList);
    return true;
}

int StockpileCsvState::rebuild(const QString& dataDir, const QString& checkedList,
                               const QString& databasePath) {
    // Hashing first means an unreadable database throws before any CSV is written.
    const QByteArray database = databaseFingerprint(databasePath);
    // Loaded apart from the store, so writeCsv gets records without cached hashes.
    const DataStore::Prepared prepared = DataStore::load(databasePath);
    const int written = StockpileCsv::writeCsv(QDir(dataDir).filePath(QStringLiteral("Bichiku.csv")),
                                               checkedList, *prepared.set);
    record(dataDir, selectionFingerprint(checkedList), database, databasePath);
    return written;
}
