#pragma once

#include "store/AppFolder.h"
#include "store/DataStore.h"
#include "store/DatabaseWriter.h"
#include "store/FileError.h"

#include <QString>
#include <memory>

class DataStore;
struct RecordSet;

// Cheap signs that the database files are not one sound set (an empty or garbled data1.txt, an
// index file cut short or left from another database), so that damage is reported as damage and
// not taken for an empty search result.
class DatabaseHealth {
public:
    enum class Fault {
        Empty,       // data1.txt holds no line
        Undecodable, // data1.txt holds lines that are no database records
        OutOfStep,   // the index file's records are not those of data1.txt
    };

    // A FileError of kind Malformed naming the file at fault, so readers that know only FileError
    // still stop.
    class Damaged : public FileError {
    public:
        Damaged(Fault fault, const QString& path, const QString& detail);
        Fault fault() const { return m_fault; }

    private:
        Fault m_fault;
    };

    // Checks data1.txt against one index file of the folder ("\Data\data1o.txt" and its kin):
    // every data1.txt line a full record, the index one line shorter (it leaves out line 0), and a
    // spread of index records found among the records of data1.txt. Both files are read through
    // the store, so a check after the first costs a few lookups. Throws Damaged, or FileError when
    // a file is missing or unreadable.
    static void checkIndex(DataStore& store, const QString& indexRelative);
    // data1.txt decoded with what the check derives from it, away from any store (any thread):
    // for DataStore::prepare(). A file it cannot read gives no set, for the check to report.
    static DataStore::Prepared prepareDatabase(const QString& path);
    // The same on records already read; the paths name the files in errors.
    static void check(DataStore& store, const std::shared_ptr<const RecordSet>& database,
                      const QString& databasePath, const std::shared_ptr<const RecordSet>& index,
                      const QString& indexPath);

    // Index records looked up in data1.txt per check, spread evenly from the first to the last.
    static constexpr int kSamples = 64;
    // Columns every database line has.
    static constexpr int kColumns = DatabaseWriter::kColumns;
};
