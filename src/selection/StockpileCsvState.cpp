#include "selection/StockpileCsvState.h"

#include "selection/SelectionFile.h"
#include "selection/StockpileCsv.h"
#include "store/AnsiCodec.h"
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

QByteArray stampText(const QByteArray& selection, const QByteArray& database) {
    return QByteArray(kSelectionWord.data()) + selection.toHex() + "\r\n" + QByteArray(kDatabaseWord.data()) +
           database.toHex() + "\r\n";
}

// Holds the fingerprint beside the decoded database.
struct DatabaseFingerprint {
    QByteArray sha256;
};

} // namespace

QByteArray StockpileCsvState::selectionFingerprint(const QString& checkedList) {
    return QCryptographicHash::hash(QByteArrayView(reinterpret_cast<const char*>(checkedList.utf16()),
                                                   checkedList.size() * qsizetype(sizeof(char16_t))),
                                    QCryptographicHash::Sha256);
}

QByteArray StockpileCsvState::databaseFingerprint(const QString& databasePath) {
    return FileError::about(FileError::Subject::Database, [&] {
        QFile file(databasePath);
        if (!file.open(QIODevice::ReadOnly))
            throw FileError(file.exists() ? FileError::Kind::Unreadable : FileError::Kind::Missing,
                            databasePath, file.errorString());
        QCryptographicHash hash(QCryptographicHash::Sha256);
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
                               const QByteArray& database) {
    FileError::about(FileError::Subject::StockpileCsv,
                     [&] { AtomicFile::write(stampPath(dataDir), stampText(selection, database)); });
}

bool StockpileCsvState::matches(const QString& dataDir, const QByteArray& selection,
                                const QByteArray& database) {
    QFile file(stampPath(dataDir));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    return file.read(4096) == stampText(selection, database);
}

bool StockpileCsvState::ensureCurrent(DataStore& store) {
    const QString dataDir = store.folder().path(QStringLiteral("\\Data"));
    const QString checkedList = SelectionFile::load(store.folder()).text;
    const QByteArray selection = selectionFingerprint(checkedList);
    const QByteArray database = databaseFingerprint(store.databasePath());
    if (matches(dataDir, selection, database))
        return false;
    StockpileCsv::ExportStockpileCsv(store, checkedList);
    return true;
}

int StockpileCsvState::rebuild(const QString& dataDir, const QString& checkedList,
                               const QString& databasePath) {
    const QByteArray database = databaseFingerprint(databasePath);
    const DataStore::Prepared prepared = DataStore::load(databasePath);
    const int written = StockpileCsv::writeCsv(QDir(dataDir).filePath(QStringLiteral("Bichiku.csv")),
                                               checkedList, *prepared.set);
    record(dataDir, selectionFingerprint(checkedList), database);
    return written;
}
