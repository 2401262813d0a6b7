#include "store/DatabaseHealth.h"

#include "store/DataStore.h"
#include "store/RecordFile.h"

#include <QSet>

namespace {

// What a check needs of data1.txt, worked out once per decoded file and kept by the store.
struct Summary {
    // Zero-based. The error message adds one.
    qsizetype shortRecord = -1; // first line with too few columns, -1 when none
    // Only hashes are kept, so a lookup compares hashes and not the lines themselves.
    QSet<size_t> lines;         // hashes of lines 1.. (the records the index files hold)
};

const QString kSummaryKey = QStringLiteral("health summary");

std::shared_ptr<const Summary> summarize(const RecordSet& database) {
    auto summary = std::make_shared<Summary>();
    const QVector<Record>& records = database.records;
    summary->lines.reserve(records.size());
    for (qsizetype i = 0; i < records.size(); ++i) {
        if (summary->shortRecord < 0 && records[i].columnCount() < DatabaseHealth::kColumns)
            summary->shortRecord = i;
        if (i > 0)
            summary->lines.insert(qHash(records[i].line()));
    }
    return summary;
}

std::shared_ptr<const Summary> summaryOf(DataStore& store, const std::shared_ptr<const RecordSet>& database) {
    // The store returns the kept summary while `database` is the set it hands out. For any other
    // set, summarize runs again.
    return store.derived<Summary>(kSummaryKey, database, [&] { return summarize(*database); });
}

} // namespace

DatabaseHealth::Damaged::Damaged(Fault fault, const QString& path, const QString& detail)
    : FileError(FileError::Kind::Malformed, path, detail), m_fault(fault) {}

void DatabaseHealth::checkIndex(DataStore& store, const QString& indexRelative) {
    const QString databasePath = store.databasePath();
    const QString indexPath = store.folder().path(indexRelative);
    const auto database = store.database();
    const auto index =
        FileError::about(FileError::Subject::Index, [&] { return store.readScrambled(indexPath); });
    check(store, database, databasePath, index, indexPath);
}

DataStore::Prepared DatabaseHealth::prepareDatabase(const QString& path) {
    try {
        DataStore::Prepared prepared = DataStore::load(path);
        // Under the same key that summaryOf uses, so takePrepared files it where derived() finds
        // it.
        prepared.derived.append({kSummaryKey, summarize(*prepared.set)});
        return prepared;
    } catch (const FileError&) {
        // takePrepared drops a Prepared with no set, and readScrambled then decodes the file
        // itself, so the error comes from the check's own read.
        return DataStore::Prepared{path, {}, nullptr, {}}; // the check reads it again and reports
    }
}

void DatabaseHealth::check(DataStore& store, const std::shared_ptr<const RecordSet>& database,
                           const QString& databasePath, const std::shared_ptr<const RecordSet>& index,
                           const QString& indexPath) {
    const qsizetype lines = database->records.size();
    // Checked first: with no line, the expected index size lines - 1 below would be -1.
    if (lines == 0)
        throw Damaged(Fault::Empty, databasePath, QStringLiteral("no line"));
    const auto summary = summaryOf(store, database);
    if (summary->shortRecord >= 0)
        throw Damaged(
            Fault::Undecodable, databasePath,
            QStringLiteral("line %1 has fewer than %2 columns").arg(summary->shortRecord + 1).arg(kColumns));

    const QVector<Record>& records = index->records;
    const qsizetype n = records.size();
    // A data1.txt of 1001 lines needs an index of exactly 1000 records.
    if (n != lines - 1)
        throw Damaged(Fault::OutOfStep, indexPath,
                      QStringLiteral("%1 records where data1.txt holds %2").arg(n).arg(lines - 1));
    const qsizetype samples = qMin<qsizetype>(kSamples, n);
    for (qsizetype k = 0; k < samples; ++k) {
        // For n = 1000 and 64 samples: k = 0 gives 0, k = 1 gives 999 / 63 = 15, k = 63 gives 999.
        // A single record takes index 0 without dividing by zero. With n = 0 the loop does not
        // run.
        const qsizetype i = samples == 1 ? 0 : k * (n - 1) / (samples - 1);
        if (!summary->lines.contains(qHash(records[i].line())))
            throw Damaged(Fault::OutOfStep, indexPath,
                          QStringLiteral("line %1 is no record of data1.txt").arg(i + 1));
    }
}
