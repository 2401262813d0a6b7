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
    // A scrambled database file (data1.txt and the three index files). The file is decoded once
    // and kept in memory until it changes on disk; later reads of the same file cost nothing.
    // Throws FileError when the file is missing or unreadable.
    static std::shared_ptr<const RecordSet> readScrambled(const QString& path);
    // Decodes afresh, bypassing the cache (benchmarks compare against this).
    static std::shared_ptr<const RecordSet> readScrambledUncached(const QString& path);
    // A plain TAB file (data2.txt, Update.txt). Throws FileError when missing or unreadable.
    static RecordSet readPlain(const QString& path);
    // Forgets every cached file (tests that rewrite files within one clock tick use it).
    static void clearCache();

    // A record whose line lies in a text shared with other records (see Record).
    static Record sharedRecord(const QString& text, const QVector<int>& starts, qsizetype begin,
                               qsizetype size, qsizetype firstStart, qsizetype columns);

private:
    static std::shared_ptr<const RecordSet> decodeFile(const QString& path);
};
