/*
 * Builds the stockpile export. text() walks the database records in order and keeps those with at
 * least 25 columns whose selection entry is in a SelectionIndex built from the checked list. Each
 * kept record reuses StockpileCsv's line for it, with the drug code column added at the end.
 * encode() turns the finished text into bytes. write() reads the database from the store, builds
 * the whole text, and only then writes the file, each step under its own FileError subject.
 */
#include "selection/StockpileExport.h"

#include "selection/SelectionIndex.h"
#include "selection/StockpileCsv.h"
#include "store/AnsiCodec.h"
#include "store/AtomicFile.h"
#include "store/DataStore.h"
#include "store/FileError.h"

namespace {

// The 12-character code of the preparation in the price list.
constexpr int kDrugCodeColumn = 2;

} // namespace

QString StockpileExport::headerLine() {
    QString header = StockpileCsv::headerLine();
    // chop(2) cuts the closing CR LF so the extra column joins the same line; the CR LF is put
    // back after it.
    header.chop(2);
    return header + QStringLiteral(",\"薬価基準収載医薬品コード\"\r\n");
}

QString StockpileExport::text(const RecordSet& database, const QString& checkedList, int* written) {
    const SelectionIndex selection(checkedList);
    QString out = headerLine();
    int count = 0;
    for (const Record& r : database.records) {
        // A record with fewer than 25 columns, or one not selected, is left out and not counted.
        if (r.columnCount() < 25 || !selection.contains(r.selectionEntry()))
            continue;
        QString line = StockpileCsv::recordLine(r);
        // Same as the header: the record's CR LF comes off so the drug code lands on its line.
        line.chop(2);
        out += line;
        out += QLatin1Char(',');
        out += StockpileCsv::field(r.col(kDrugCodeColumn));
        out += QLatin1String("\r\n");
        ++count;
    }
    if (written)
        *written = count;
    return out;
}

QByteArray StockpileExport::encode(const QString& text, Encoding encoding) {
    if (encoding == Encoding::Windows31J)
        return AnsiCodec::encode(text);
    return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
}

int StockpileExport::write(const QString& path, DataStore& store, const QString& checkedList,
                           Encoding encoding) {
    const auto database = FileError::about(FileError::Subject::Database, [&] { return store.database(); });
    int written = 0;
    const QString content = text(*database, checkedList, &written);
    FileError::about(FileError::Subject::StockpileCsv,
                     [&] { AtomicFile::write(path, encode(content, encoding)); });
    return written;
}
