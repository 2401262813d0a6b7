/*
 * Turns comma-separated text into a header list and data rows: splitRecords walks the text once
 * with a quote state, and parse takes its first record as the column names. readFile decodes the
 * file's bytes through AnsiCodec before parsing.
 */
#include "print/CsvTable.h"

#include "store/AnsiCodec.h"
#include "store/TextLines.h"

namespace {

// Splits text into records of fields. Line ends (CR LF, CR, LF) outside quotes end a record;
// blank lines are no records.
QVector<QStringList> splitRecords(QStringView text) {
    QVector<QStringList> records;
    QStringList fields;
    QString field;
    bool inQuotes = false;
    bool fieldStarted = false; // the record has content, so a line end closes a real record
    const qsizetype n = text.size();
    auto endField = [&] {
        fields.append(field);
        field.clear();
    };
    auto endRecord = [&] {
        // A line with no character and no comma makes no record; a line holding only "" gives
        // [""], and one holding only "," gives ["", ""].
        if (fieldStarted || !fields.isEmpty()) {
            endField();
            records.append(fields);
        }
        fields.clear();
        field.clear();
        fieldStarted = false;
    };
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        // Inside quotes every character, commas and line ends included, goes into the field; an
        // unclosed quote takes the rest of the text into it.
        if (inQuotes) {
            if (c == QLatin1Char('"')) {
                if (i + 1 < n && text[i + 1] == QLatin1Char('"')) {
                    field += QLatin1Char('"');
                    ++i;
                } else {
                    inQuotes = false;
                }
            } else {
                field += c;
            }
            continue;
        }
        // A quote opens quoting only at the start of a field; in the middle of unquoted text it is
        // kept as an ordinary character.
        if (c == QLatin1Char('"') && field.isEmpty()) {
            inQuotes = true;
            fieldStarted = true;
        } else if (c == QLatin1Char(',')) {
            endField();
            fieldStarted = true;
        } else if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            if (c == QLatin1Char('\r') && i + 1 < n && text[i + 1] == QLatin1Char('\n'))
                ++i;
            endRecord();
        } else {
            // Text after a closing quote is kept rather than lost.
            field += c;
            fieldStarted = true;
        }
    }
    // Closes the last record when the text does not end with a line end; after a final line end it
    // adds nothing.
    endRecord();
    return records;
}

} // namespace

CsvTable CsvTable::parse(QStringView text) {
    CsvTable table;
    QVector<QStringList> records = splitRecords(text);
    if (records.isEmpty())
        return table;
    // Empty text gives no columns and no rows; a text with only a header line gives zero rows.
    table.m_columns = records.takeFirst();
    table.m_rows = std::move(records);
    return table;
}

CsvTable CsvTable::readFile(const QString& path) {
    return parse(AnsiCodec::decode(TextLines::readBytes(path)));
}

QString CsvTable::value(qsizetype r, const QString& column) const {
    return value(r, columnIndex(column));
}

QString CsvTable::value(qsizetype r, qsizetype column) const {
    // A column past the header reads as empty even where the row itself holds more fields.
    if (r < 0 || r >= m_rows.size() || column < 0 || column >= m_columns.size())
        return QString();
    const QStringList& fields = m_rows[r];
    return column < fields.size() ? fields[column] : QString();
}
