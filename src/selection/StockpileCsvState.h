#pragma once

#include "store/RecordFile.h"

#include <QByteArray>
#include <QString>

class DataStore;

// Keeps Bichiku.csv in step with what it is made from. Beside it, BichikuSource.txt holds the
// fingerprints of the selection and of data1.txt the CSV was last made from, written after the
// CSV. Whatever stops a writer between the selection and its CSV (a kill, a full disk, an update
// or an import that brought a new database or moved ticks) leaves fingerprints that no longer
// match, and the next check makes the CSV again.
class StockpileCsvState {
public:
    static QString stampFileName() { return QStringLiteral("BichikuSource.txt"); }

    // SHA-256 of the selection text as the program holds it.
    static QByteArray selectionFingerprint(const QString& checkedList);
    // SHA-256 of a database file's bytes. Throws FileError (Database).
    static QByteArray databaseFingerprint(const QString& databasePath);
    // The store's data1.txt, computed once per version of the file the store holds.
    static QByteArray databaseFingerprint(DataStore& store, const std::shared_ptr<const RecordSet>& database);

    // Writes the stamp into dataDir, after its CSV: the two fingerprints, and the size, time and
    // file number the database file has now. Throws FileError (StockpileCsv).
    static void record(const QString& dataDir, const QByteArray& selection, const QByteArray& database,
                       const QString& databasePath);
    // Whether dataDir's stamp names this selection and the database file as it is (a missing or
    // unreadable stamp does not). The file is hashed only when its size, time or number changed.
    // Throws FileError (Database) when it must be hashed and cannot be read.
    static bool matches(const QString& dataDir, const QByteArray& selection, const QString& databasePath);

    // At start-up and after an update or import: makes the folder's CSV again from its
    // Checked.txt and data1.txt when they are not the ones it was made from. Returns whether it
    // did. Throws FileError when the selection or the database cannot be read or the CSV cannot
    // be written; the stamp then stays as it was, so the next check tries again.
    static bool ensureCurrent(DataStore& store);

    // Makes Bichiku.csv and its stamp in dataDir (a Data folder, or an update's staging folder
    // whose files are moved into place together) from the selection text and the database read
    // from databasePath. The stamp is computed from databasePath's bytes, so a staged data1.txt
    // moved into place keeps it valid. Returns the number of preparations written. Throws
    // FileError.
    static int rebuild(const QString& dataDir, const QString& checkedList, const QString& databasePath);
};
