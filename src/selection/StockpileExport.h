#pragma once

#include "store/RecordFile.h"

#include <QByteArray>
#include <QString>

class DataStore;

// The stockpile saved where the user chooses, for spreadsheet programs: the columns of
// Bichiku.csv followed by the preparation's drug price code (薬価基準収載医薬品コード), in
// database order, CR LF. UTF-8 with a byte order mark (what spreadsheet programs recognise as
// UTF-8) or Windows-31J.
class StockpileExport {
public:
    enum class Encoding { Utf8, Windows31J };

    static QString headerLine();
    static QString text(const RecordSet& database, const QString& checkedList, int* written = nullptr);
    static QByteArray encode(const QString& text, Encoding encoding);

    // Writes the file whole and returns the number of preparations. The database is Windows-31J
    // text, so either encoding holds every value. Throws FileError (StockpileCsv) when the file
    // cannot be written, (Database) when the database cannot be read.
    static int write(const QString& path, DataStore& store, const QString& checkedList, Encoding encoding);
};
