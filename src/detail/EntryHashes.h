#pragma once

#include "store/RecordFile.h"

#include <QStringView>
#include <QVector>
#include <memory>

// The hash of every record's selection entry ("/" + preparation key + "/"), kept beside the cached
// database: the export then reads only the records whose entry may be in the selection, instead
// of every record of the file.
class EntryHashes {
public:
    // Computed once per decoded database and reused while that database is the cached one.
    static std::shared_ptr<const QVector<size_t>> of(const std::shared_ptr<const RecordSet>& database);
    static size_t hash(QStringView entry);
};
