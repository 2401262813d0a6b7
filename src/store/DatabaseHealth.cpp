#include "store/DatabaseHealth.h"

#include "store/RecordFile.h"

#include <QHash>
#include <QMutex>
#include <QSet>

namespace {

// What a check needs of data1.txt, worked out once per decoded file.
struct Summary {
    std::weak_ptr<const RecordSet> source;
    qsizetype shortRecord = -1; // first line with too few columns, -1 when none
    QSet<size_t> lines;         // hashes of lines 1.. (the records the index files hold)
};

std::shared_ptr<const Summary> summaryOf(const std::shared_ptr<const RecordSet>& database,
                                         const QString& path) {
    static QMutex mutex;
    static QHash<QString, std::shared_ptr<const Summary>> cache;
    {
        QMutexLocker lock(&mutex);
        const auto it = cache.constFind(path);
        if (it != cache.cend() && (*it)->source.lock() == database)
            return *it;
    }
    auto summary = std::make_shared<Summary>();
    summary->source = database;
    const QVector<Record>& records = database->records;
    summary->lines.reserve(records.size());
    for (qsizetype i = 0; i < records.size(); ++i) {
        if (summary->shortRecord < 0 && records[i].columnCount() < DatabaseHealth::kColumns)
            summary->shortRecord = i;
        if (i > 0)
            summary->lines.insert(qHash(records[i].line()));
    }
    QMutexLocker lock(&mutex);
    cache.insert(path, summary);
    return summary;
}

} // namespace

DatabaseHealth::Damaged::Damaged(Fault fault, const QString& path, const QString& detail)
    : FileError(FileError::Kind::Malformed, path, detail), m_fault(fault) {}

void DatabaseHealth::checkIndex(const AppFolder& folder, const QString& indexRelative) {
    const QString databasePath = folder.path(QStringLiteral("\\Data\\data1.txt"));
    const QString indexPath = folder.path(indexRelative);
    const auto database = FileError::about(FileError::Subject::Database,
                                           [&] { return RecordFile::readScrambled(databasePath); });
    const auto index =
        FileError::about(FileError::Subject::Index, [&] { return RecordFile::readScrambled(indexPath); });
    check(database, databasePath, index, indexPath);
}

void DatabaseHealth::check(const std::shared_ptr<const RecordSet>& database, const QString& databasePath,
                           const std::shared_ptr<const RecordSet>& index, const QString& indexPath) {
    const qsizetype lines = database->records.size();
    if (lines == 0)
        throw Damaged(Fault::Empty, databasePath, QStringLiteral("no line"));
    const auto summary = summaryOf(database, databasePath);
    if (summary->shortRecord >= 0)
        throw Damaged(
            Fault::Undecodable, databasePath,
            QStringLiteral("line %1 has fewer than %2 columns").arg(summary->shortRecord + 1).arg(kColumns));

    const QVector<Record>& records = index->records;
    const qsizetype n = records.size();
    if (n != lines - 1)
        throw Damaged(Fault::OutOfStep, indexPath,
                      QStringLiteral("%1 records where data1.txt holds %2").arg(n).arg(lines - 1));
    const qsizetype samples = qMin<qsizetype>(kSamples, n);
    for (qsizetype k = 0; k < samples; ++k) {
        const qsizetype i = samples == 1 ? 0 : k * (n - 1) / (samples - 1);
        if (!summary->lines.contains(qHash(records[i].line())))
            throw Damaged(Fault::OutOfStep, indexPath,
                          QStringLiteral("line %1 is no record of data1.txt").arg(i + 1));
    }
}
