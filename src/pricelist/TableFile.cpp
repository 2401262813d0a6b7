/*
 * Holds the helpers shared by the list readers: spreadsheet column letters, numbers for messages,
 * cell building for a Sheet, and the choice of reader by the file's suffix.
 */
#include "pricelist/TableFile.h"

#include "pricelist/CsvReader.h"
#include "pricelist/XlsxReader.h"

#include <QFileInfo>
#include <QLocale>

QString TableFile::columnName(qsizetype index) {
    QString name;
    // Bijective base 26: index 25 gives "Z". Index 26 gives "AA", since n 27 yields 'A' and then n
    // 1 yields 'A'. Index 27 gives "AB".
    for (qsizetype n = index + 1; n > 0; n = (n - 1) / 26)
        name.prepend(QChar(u'A' + char16_t((n - 1) % 26)));
    return name;
}

QString TableFile::number(qint64 n) {
    return QLocale(QLocale::Japanese).toString(n);
}

void TableFile::Sheet::addCell(QStringView value) {
    addCell(text.size(), value.size());
    text.append(value);
}

void TableFile::Sheet::setCell(qsizetype column, QStringView value) {
    // Columns missing up to the target get empty cells at the text's end. Setting a column the row
    // already holds points that cell at newly appended text, and the old text stays unused in the
    // buffer.
    const qsizetype have = cells.size() - rowStart.back();
    for (qsizetype c = have; c < column; ++c)
        addCell(text.size(), 0);
    if (column < have) {
        cells[rowStart.back() + column] =
            Cell{static_cast<qint32>(text.size()), static_cast<qint32>(value.size())};
        text.append(value);
    } else {
        addCell(value);
    }
}

QVector<TableFile::Sheet> TableFile::read(const QString& path) {
    if (QFileInfo(path).suffix().compare(QLatin1String("xlsx"), Qt::CaseInsensitive) == 0)
        return XlsxReader::read(path);
    return {CsvReader::read(path)};
}
