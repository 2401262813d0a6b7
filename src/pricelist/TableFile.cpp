#include "pricelist/TableFile.h"

#include "pricelist/CsvReader.h"
#include "pricelist/XlsxReader.h"

#include <QFileInfo>

QVector<TableFile::Sheet> TableFile::read(const QString& path) {
    if (QFileInfo(path).suffix().compare(QLatin1String("xlsx"), Qt::CaseInsensitive) == 0)
        return XlsxReader::read(path);
    return {Sheet{QString(), CsvReader::read(path)}};
}
