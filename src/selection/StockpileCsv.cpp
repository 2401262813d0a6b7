/*
 * Builds the CSV text: the header, then one quoted line per record that has at least 25 columns
 * and whose selection entry occurs in the checked list. The text is encoded with AnsiCodec and
 * written atomically. ExportStockpileCsv runs prepareExport, which takes the database, cached
 * entry hashes and fingerprint from the store, and then writeExport, which writes the records and
 * afterwards the state stamp. writeCsv works without cached hashes.
 */
#include "selection/StockpileCsv.h"

#include "selection/EntryHashes.h"
#include "selection/SelectionIndex.h"
#include "selection/StockpileCsvState.h"
#include "store/AnsiCodec.h"
#include "store/AtomicFile.h"
#include "store/DataStore.h"
#include "store/FileError.h"

#include <QFileInfo>

namespace {

// The bar counts the database file in steps of 128 bytes.
qint64 maximumFor(qint64 fileSize) {
    // Example: a 1000-byte file gives 1000 / 128 + 1 = 8. The +1 keeps the maximum at least 1 for
    // an empty file.
    return fileSize / 128 + 1;
}

QStringView cutBefore(QStringView value, QChar bracket) {
    const qsizetype at = value.indexOf(bracket);
    // When the bracket is absent the value is returned whole.
    return at < 0 ? value : value.left(at);
}

} // namespace

bool StockpileCsv::isPlainNumber(QStringView value) {
    // Example: "-12.50" passes. "-", ".5" and "12." fail on an empty digit run, and "1e3" fails
    // because characters are left over.
    qsizetype i = value.startsWith(QLatin1Char('-')) ? 1 : 0;
    const qsizetype digitsFrom = i;
    while (i < value.size() && value[i].unicode() >= '0' && value[i].unicode() <= '9')
        ++i;
    if (i == digitsFrom)
        return false;
    if (i < value.size() && value[i] == QLatin1Char('.')) {
        const qsizetype fractionFrom = ++i;
        while (i < value.size() && value[i].unicode() >= '0' && value[i].unicode() <= '9')
            ++i;
        if (i == fractionFrom)
            return false;
    }
    return i == value.size();
}

bool StockpileCsv::startsLikeFormula(QStringView value) {
    if (value.isEmpty() || isPlainNumber(value))
        return false;
    switch (value.front().unicode()) {
    case '=':
    case '+':
    case '-':
    case '@':
    case '\t':
    case '\r':
        return true;
    default:
        return false;
    }
}

QString StockpileCsv::field(QStringView value) {
    QString out;
    out.reserve(value.size() + 3);
    out += QLatin1Char('"');
    // The apostrophe goes inside the opening quote, so =A1 becomes "'=A1".
    if (startsLikeFormula(value))
        out += QLatin1Char('\'');
    for (const QChar c : value) {
        // Each quote is doubled, so a"b becomes "a""b".
        if (c == QLatin1Char('"'))
            out += QLatin1Char('"');
        out += c;
    }
    out += QLatin1Char('"');
    return out;
}

QString StockpileCsv::makerName(QStringView value) {
    return cutBefore(cutBefore(value, QChar(0xFF08)), QLatin1Char('(')).toString();
}

QString StockpileCsv::headerLine() {
    return QStringLiteral(
        "\"薬効群\",\"有効成分\",\"含量\",\"販売名\",\"製造販売\",\"現行薬価\",\"後発品\",\"規格\"\r\n");
}

QString StockpileCsv::recordLine(const Record& r) {
    QString content = r.text(Record::Content);
    // Quotes are removed from the content column outright, while the other fields keep theirs
    // doubled.
    content.remove(QLatin1Char('"'));
    QString line;
    line.reserve(r.line().size() / 2);
    line += field(r.categoryNo());
    line += QLatin1Char(',');
    line += field(r.genericName());
    line += QLatin1Char(',');
    line += field(content);
    line += QLatin1Char(',');
    line += field(r.brandName());
    line += QLatin1Char(',');
    line += field(makerName(r.marketingCompany()));
    line += QLatin1Char(',');
    line += field(r.unitPrice());
    line += QLatin1Char(',');
    line += field(r.genericMark());
    line += QLatin1Char(',');
    line += field(r.strength());
    line += QLatin1String("\r\n");
    return line;
}

qint64 StockpileCsv::progressMaximum(const DataStore& store) {
    return maximumFor(QFileInfo(store.databasePath()).size());
}

int StockpileCsv::ExportStockpileCsv(DataStore& store, const QString& checkedList, const Progress& progress) {
    return writeExport(prepareExport(store, checkedList), progress);
}

StockpileCsv::Export StockpileCsv::prepareExport(DataStore& store, const QString& checkedList) {
    Export job;
    job.checkedList = checkedList;
    job.databasePath = store.databasePath();
    job.database = store.database();
    job.databaseFingerprint = StockpileCsvState::databaseFingerprint(store, job.database);
    job.keys = EntryHashes::of(store, job.database);
    job.fileSize = QFileInfo(job.databasePath).size();
    job.csvPath = store.folder().path(QStringLiteral("\\Data\\Bichiku.csv"));
    job.dataFolder = store.folder().path(QStringLiteral("\\Data"));
    return job;
}

int StockpileCsv::writeExport(const Export& job, const Progress& progress) {
    const int written =
        writeRecords(job.csvPath, job.checkedList, *job.database, *job.keys, job.fileSize, progress);
    // The stamp is written only after writeRecords returns. A FileError from the CSV write leaves
    // the earlier stamp in place.
    StockpileCsvState::record(job.dataFolder, StockpileCsvState::selectionFingerprint(job.checkedList),
                              job.databaseFingerprint, job.databasePath);
    return written;
}

int StockpileCsv::exportRecords(DataStore& store, const QString& checkedList,
                                const std::shared_ptr<const RecordSet>& database, qint64 fileSize,
                                const Progress& progress) {
    // Same CSV path as prepareExport, but no stamp is written.
    return writeRecords(store.folder().path(QStringLiteral("\\Data\\Bichiku.csv")), checkedList, *database,
                        *EntryHashes::of(store, database), fileSize, progress);
}

int StockpileCsv::writeRecords(const QString& csvPath, const QString& checkedList, const RecordSet& database,
                               const EntryHashes::Keys& keys, qint64 fileSize, const Progress& progress) {
    // Built once per call from the list text and then queried for every record.
    const SelectionIndex selection(checkedList);
    const QVector<Record>& records = database.records;
    // The store keeps the database decoded, so the file's read position is taken as the share
    // of records read.
    const qint64 maximum = maximumFor(fileSize);
    const qsizetype total = records.size();

    QString out = headerLine();
    int written = 0;
    qsizetype counter = 0;
    for (qsizetype i = 0; i < total; ++i) {
        ++counter;
        // Progress is estimated from the share of records passed. Example: fileSize 1,280,000,
        // total 10,000 and counter 300 give 1,280,000 * 299 / 10,000 / 128 = 299.
        if (progress && counter % kProgressEvery == 0)
            progress(total > 0 ? fileSize * (counter - 1) / total / 128 : 0, maximum);
        // A shaped entry whose filter bit is clear cannot be in the list, so the record is skipped
        // on the cached hash alone. Unshaped entries always reach contains().
        if (keys.shaped[i] && !selection.mayContainShaped(keys.hashes[i]))
            continue;
        const Record& r = records[i];
        // The cached hash is passed so contains() does not hash the entry again.
        if (!selection.contains(r.selectionEntry(), keys.hashes[i]))
            continue;
        // A short record cannot form its line.
        if (r.columnCount() < 25)
            continue;
        out += recordLine(r);
        ++written;
    }
    // All lines are built in memory first, so the file is replaced by a single atomic write. A
    // failure raises FileError with the StockpileCsv subject.
    FileError::about(FileError::Subject::StockpileCsv,
                     [&] { AtomicFile::write(csvPath, AnsiCodec::encode(out)); });
    return written;
}

int StockpileCsv::writeCsv(const QString& path, const QString& checkedList, const RecordSet& database) {
    const SelectionIndex selection(checkedList);
    QString out = headerLine();
    int written = 0;
    for (const Record& r : database.records) {
        // Without cached hashes, contains() hashes each entry itself.
        if (r.columnCount() < 25 || !selection.contains(r.selectionEntry()))
            continue;
        out += recordLine(r);
        ++written;
    }
    FileError::about(FileError::Subject::StockpileCsv,
                     [&] { AtomicFile::write(path, AnsiCodec::encode(out)); });
    return written;
}
