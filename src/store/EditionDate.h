#pragma once

#include "store/AppFolder.h"

#include <QByteArray>
#include <QDate>

// Data\Edition.txt: the date of the price-list edition the data set was built from, one line
// "yyyy-MM-dd" with CR LF; an empty file when the edition is not known. Written by the data
// builder and carried by the update and the import with the rest of the set.
class EditionDate {
public:
    static constexpr const char* kFileName = "Edition.txt";

    static QByteArray toBytes(const QDate& edition);
    // Invalid when the text holds no date.
    static QDate parse(const QByteArray& bytes);
    // The edition of a folder's data set; invalid when the file is missing or holds no date.
    static QDate of(const AppFolder& folder);
};
