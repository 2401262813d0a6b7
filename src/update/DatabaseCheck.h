#pragma once

#include "store/DatabaseWriter.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QStringList>

// What the server delivered as the database, checked before anything local is replaced: at least
// one record after line 0, every line of at least 37 columns and at most 16,382 bytes (the longest
// line a scrambled file can hold), and every line text of code page 932.
class DatabaseCheck {
public:
    static constexpr int kMinColumns = DatabaseWriter::kColumns;
    static constexpr qsizetype kMaxLineBytes = DatabaseWriter::kMaxLineBytes;

    struct Lines {
        QList<QByteArrayView> bytes; // views into the checked data
        QStringList text;
    };
    // Throws UpdateError naming the first fault and its line (counted from 1).
    static Lines check(const QByteArray& data);
};
