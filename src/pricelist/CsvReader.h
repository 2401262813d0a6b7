#pragma once

#include "pricelist/TableFile.h"

#include <QByteArray>
#include <QString>

// CSV as spreadsheets and the ministry's converters write it: fields separated by commas, quoted
// with double quotes where needed ("" inside a quoted field is one quote), lines ended by CR LF,
// LF or CR. The text is UTF-8 (with or without a byte order mark) or, when it is no valid UTF-8,
// Shift_JIS (Windows-31J).
class CsvReader {
public:
    // Throws PriceListError when the file cannot be read or a quote is never closed.
    static TableFile::Sheet read(const QString& path);
    static TableFile::Sheet parse(const QByteArray& bytes, const QString& nameForErrors);
    static QString decode(const QByteArray& bytes);
};
