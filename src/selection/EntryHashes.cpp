/*
 * Computes every record's selection-entry hash and shaped flag, both in record order, so the
 * export can reject records by index without hashing the entries again.
 */
#include "selection/EntryHashes.h"

#include "selection/SelectionIndex.h"
#include "store/DataStore.h"

std::shared_ptr<const EntryHashes::Keys> EntryHashes::of(DataStore& store,
                                                         const std::shared_ptr<const RecordSet>& database) {
    // Both vectors are indexed like database->records, which writeRecords relies on when it reads
    // keys.hashes[i] beside records[i].
    return store.derived<Keys>(QStringLiteral("entry hashes"), database, [&] {
        auto keys = std::make_shared<Keys>();
        keys->hashes.reserve(database->records.size());
        keys->shaped.reserve(database->records.size());
        for (const Record& r : database->records) {
            const QString entry = r.selectionEntry();
            keys->hashes.append(SelectionIndex::hashOf(entry));
            keys->shaped.append(SelectionIndex::isShaped(entry));
        }
        return std::shared_ptr<const Keys>(std::move(keys));
    });
}
