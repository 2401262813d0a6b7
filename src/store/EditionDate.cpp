/*
 * Converts the Edition.txt text to and from a date; an invalid date round-trips as an empty file,
 * and reading takes at most 64 bytes, trimmed of its line end.
 */
#include "store/EditionDate.h"

#include "store/DataSetLayout.h"

#include <QFile>

QByteArray EditionDate::toBytes(const QDate& edition) {
    return edition.isValid() ? edition.toString(Qt::ISODate).toLatin1() + "\r\n" : QByteArray();
}

QDate EditionDate::parse(const QByteArray& bytes) {
    return QDate::fromString(QString::fromLatin1(bytes.trimmed()), Qt::ISODate);
}

// Any open failure, such as a missing file, gives an invalid date, so callers cannot tell a
// missing file from one that names no date.
QDate EditionDate::of(const AppFolder& folder) {
    QFile file(folder.path(DataSetLayout::folderPath(DataSetLayout::File::Edition)));
    if (!file.open(QIODevice::ReadOnly))
        return QDate();
    return parse(file.read(64));
}
