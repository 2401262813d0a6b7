#pragma once

#include "store/RecordFile.h"

class DataStore;

#include <QVector>
#include <memory>

// The selection entry ("/" + preparation key + "/") of every record, as SelectionIndex hashes,
// kept beside the decoded database: the export then reads only the records whose entry may be in
// the selection, instead of every record of the file.
class EntryHashes {
public:
    struct Keys {
        QVector<size_t> hashes; // SelectionIndex::hashOf of the entry
        QVector<bool> shaped;   // SelectionIndex::isShaped: the quick rejection applies
    };
    // Computed once per decoded database and kept by the store while it hands out that database.
    static std::shared_ptr<const Keys> of(DataStore& store, const std::shared_ptr<const RecordSet>& database);
};
