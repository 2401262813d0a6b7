#pragma once

#include "store/Record.h"

#include <QString>
#include <QVector>
#include <memory>

// The records of one file, in file order.
struct RecordSet {
    QVector<Record> records;
};

// Readers of the two kinds of record file.
class RecordFile {
public:
    // Scrambled database files (data1.txt and the three index files) are read through DataStore,
    // which keeps them decoded.
    // A plain TAB file (data2.txt, Update.txt). Throws FileError when missing or unreadable.
    static RecordSet readPlain(const QString& path);

    // A record whose line lies in a text shared with other records (see Record).
    static Record sharedRecord(const QString& text, const QVector<int>& starts, qsizetype begin,
                               qsizetype size, qsizetype firstStart, qsizetype columns);

private:
    friend class DataStore;
    // Decodes a scrambled file afresh. Throws FileError when it is missing or unreadable.
    static std::shared_ptr<const RecordSet> decodeScrambled(const QString& path);
};
