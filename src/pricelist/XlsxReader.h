#pragma once

#include "pricelist/TableFile.h"

#include <QString>
#include <QVector>

// Cell texts of every worksheet of an .xlsx workbook, in the workbook's sheet order. Reads shared
// strings (rich text joined, phonetic runs left out), inline strings, formula results and
// numbers; a number reads as its shortest decimal form ("5802.4", "12"), as a spreadsheet shows it.
class XlsxReader {
public:
    // Throws PriceListError when the file is no readable workbook.
    static QVector<TableFile::Sheet> read(const QString& path);
    // "C" -> 2, "AA" -> 26; -1 when the reference has no column letters. Letters beyond any
    // sheet give a large index, never an overflow.
    static int columnIndex(QStringView cellReference);
};
