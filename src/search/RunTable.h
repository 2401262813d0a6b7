#pragma once

#include "store/DataStore.h"
#include "store/RecordFile.h"

#include <QString>
#include <QVector>
#include <memory>

// The runs of one index file under one key column, each with its finished table row. A run is a
// longest sequence of consecutive records (flag "0" aside) sharing the key column value and the
// category number; what a row shows depends on the run alone, so the rows are built once per
// decoded file and every search only filters them.
class RunTable {
public:
    struct Run {
        // The record added last: the run's column values are this record's.
        qsizetype last = 0;
        qsizetype rowBegin = 0;
        qsizetype rowLength = 0;
    };

    // Throws FileError (Malformed, with the line) for a record of fewer than 30 columns; path names
    // the file in it.
    RunTable(std::shared_ptr<const RecordSet> set, int keyColumn, const QString& path);

    // The table of a decoded file, built once and kept by the store while it hands out the same set.
    static std::shared_ptr<const RunTable> of(DataStore& store, const std::shared_ptr<const RecordSet>& set,
                                              int keyColumn, const QString& path);
    // Decodes the file and builds its table away from any store, for DataStore::prepare(): of()
    // then hands out this table. Touches nothing shared, so any thread may call it. A file that
    // cannot be read gives a preparation without records.
    static DataStore::Prepared prepare(const QString& path, int keyColumn);

    const QVector<Run>& runs() const { return m_runs; }
    // Every row, one after the other, in run order.
    const QString& rows() const { return m_rows; }
    const Record& lastRecord(const Run& run) const { return m_set->records[run.last]; }
    // Under the group name (Record::GenericName): the other names the run's preparations go by,
    // their own 成分名 and older names, in KeywordFold's form, one a line; empty otherwise.
    const QString& spellings(qsizetype run) const {
        static const QString none;
        return run < m_spellings.size() ? m_spellings[run] : none;
    }
    int keyColumn() const { return m_keyColumn; }

    static constexpr int kRequiredColumns = 30;

private:
    static QString storeKey(const QString& path, int keyColumn);

    std::shared_ptr<const RecordSet> m_set;
    int m_keyColumn;
    QVector<Run> m_runs;
    QVector<QString> m_spellings;
    QString m_rows;
};
