#pragma once

#include "selection/EntryHashes.h"
#include "store/Record.h"
#include "store/RecordFile.h"

#include <QString>
#include <QStringView>
#include <functional>

class DataStore;

// Data\Bichiku.csv: every stockpiled preparation, in database order, for use outside the program.
class StockpileCsv {
public:
    // Receives the progress (read position / 128) every 300 records, with the bar's maximum
    // (file size / 128 + 1); the window updates its bar and lets pending events run.
    using Progress = std::function<void(qint64 value, qint64 maximum)>;
    static constexpr int kProgressEvery = 300;

    // Rewrites Bichiku.csv whole and atomically from the store's data1.txt and the selection
    // text (the selection file's lines), then records what it was made from (StockpileCsvState).
    // Returns the number of preparations written. Throws FileError when data1.txt cannot be read or
    // Bichiku.csv cannot be written; the file is then left as it was.
    static int ExportStockpileCsv(DataStore& store, const QString& checkedList,
                                  const Progress& progress = Progress());

    // The same taken apart for a worker thread: prepareExport() reads from the store what the
    // export needs (on the store's thread; throws FileError when data1.txt cannot be read), and
    // writeExport() then touches neither the store nor a window, so any thread may run it. It
    // throws FileError when Bichiku.csv cannot be written.
    struct Export {
        QString checkedList;
        std::shared_ptr<const RecordSet> database;
        std::shared_ptr<const EntryHashes::Keys> keys;
        qint64 fileSize = 0;
        QString csvPath;
        QString dataFolder;
        QString databasePath;
        QByteArray databaseFingerprint;
    };
    static Export prepareExport(DataStore& store, const QString& checkedList);
    static int writeExport(const Export& job, const Progress& progress = Progress());

    // The same from database records already read, without the record of what the CSV was made
    // from (it may be any folder's); fileSize is the size of the file they come from. Throws
    // FileError when Bichiku.csv cannot be written.
    static int exportRecords(DataStore& store, const QString& checkedList,
                             const std::shared_ptr<const RecordSet>& database, qint64 fileSize,
                             const Progress& progress = Progress());

    // Bichiku.csv at path from a database away from the store (an update's staging folder).
    // Throws FileError (StockpileCsv) when it cannot be written.
    static int writeCsv(const QString& path, const QString& checkedList, const RecordSet& database);

    // The bar's maximum for the store's database.
    static qint64 progressMaximum(const DataStore& store);

    // "薬効群","有効成分",... with CR LF.
    static QString headerLine();
    // The line of one record with at least 25 columns, CR LF included.
    static QString recordLine(const Record& record);
    // The manufacturer without its bracketed part: cut before the first "（", then before "(".
    static QString makerName(QStringView value);
    // A value in double quotes, quotes inside doubled. A spreadsheet would run a value that starts
    // with "=", "+", "-", "@", TAB or CR as a formula: such a value gets a leading "'", unless it is
    // a plain number (a negative price stays a number).
    static QString field(QStringView value);
    static bool startsLikeFormula(QStringView value);
    // Optional "-", digits, optionally "." and digits; nothing else.
    static bool isPlainNumber(QStringView value);

private:
    static int writeRecords(const QString& csvPath, const QString& checkedList, const RecordSet& database,
                            const EntryHashes::Keys& keys, qint64 fileSize, const Progress& progress);
};
