/*
 * Reads an .xlsx workbook into TableFile sheets by unzipping its XML parts with QuaZip and walking
 * them with QXmlStreamReader. read() first reads the shared string table, because cells of type
 * "s" hold only an index into it. It then maps each worksheet name to its part through the
 * workbook's relationships and reads the sheets in workbook order. Workbook is passed to every
 * step: it unpacks each part under the size bound, carries the cell count shared by all sheets,
 * and turns every fault into a PriceListError naming the file and, where known, the sheet, row and
 * column.
 */
#include "pricelist/XlsxReader.h"

#include "pricelist/PriceListError.h"

#include <QFileInfo>
#include <QHash>
#include <QXmlStreamReader>
#include <limits>
#include <quazip.h>
#include <quazipfile.h>

namespace {

class Workbook {
public:
    explicit Workbook(const QString& path) : m_path(path), m_zip(path) {
        if (!m_zip.open(QuaZip::mdUnzip))
            fail(QStringLiteral("xlsx ファイルとして開けません（zip として読めません）"));
    }

    // Also makes name the archive's current file, which entry() relies on: the QuaZipFile it opens
    // reads whichever file is current.
    bool has(const QString& name) { return m_zip.setCurrentFile(name, QuaZip::csInsensitive); }

    QByteArray entry(const QString& name) {
        if (!has(name))
            fail(QStringLiteral("xlsx ファイルに %1 がありません").arg(name));
        QuaZipFile file(&m_zip);
        if (!file.open(QIODevice::ReadOnly))
            fail(QStringLiteral("%1 を展開できません").arg(name));
        // Unpacked piece by piece: the size the archive states may lie, as a zip bomb's does.
        QByteArray bytes;
        // Each piece is checked before it is added, so the buffer never passes kMaxFileBytes,
        // however large the part would unpack.
        char piece[1 << 16];
        for (qint64 got; (got = file.read(piece, sizeof piece)) > 0;) {
            if (bytes.size() + got > TableFile::kMaxFileBytes)
                fail(QStringLiteral("%1 は展開すると大きすぎます（上限 %2 MiB）")
                         .arg(name)
                         .arg(TableFile::kMaxFileBytes >> 20));
            bytes.append(piece, got);
        }
        file.close();
        // A part whose reads succeeded but that closed with an error is still rejected.
        if (file.getZipError() != UNZ_OK)
            fail(QStringLiteral("%1 が壊れています").arg(name));
        return bytes;
    }

    [[noreturn]] void fail(const QString& detail) const {
        throw PriceListError(m_path, 0, QString(), detail);
    }
    // A fault at a cell of a worksheet: the sheet, the row and the column are named.
    [[noreturn]] void failAt(const QString& sheet, qint64 row, const QString& column,
                             const QString& detail) const {
        // The row is clamped to int, the type PriceListError takes: a row attribute of
        // 5,000,000,000 is reported as 2,147,483,647.
        throw PriceListError(QStringLiteral("%1（シート「%2」）").arg(m_path, sheet),
                             int(std::min<qint64>(row, std::numeric_limits<int>::max())), column, detail);
    }

    // Cells of every sheet read so far: the workbook's bound, not each sheet's.
    qsizetype cells = 0;

    // Called after each part is walked: malformed XML stops the reader's loop at atEnd, so the
    // fault surfaces here.
    void checkXml(const QXmlStreamReader& xml, const QString& name) const {
        if (xml.hasError())
            fail(QStringLiteral("%1 の XML が読めません（%2）").arg(name, xml.errorString()));
    }

private:
    QString m_path;
    QuaZip m_zip;
};

// Text of <si> or <is>: every <t>, except those of phonetic runs (<rPh>).
QString readStringItem(QXmlStreamReader& xml) {
    // Remembers whether the item started at <si> or at <is>, so that the matching end tag closes
    // it.
    const QString end = xml.name().toString();
    QString text;
    // A depth count, so a <t> anywhere inside a phonetic run is skipped, however deeply it is
    // nested.
    int phonetic = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            if (xml.name() == QLatin1String("rPh"))
                ++phonetic;
            else if (xml.name() == QLatin1String("t") && phonetic == 0)
                text += xml.readElementText();
        } else if (xml.isEndElement()) {
            if (xml.name() == QLatin1String("rPh"))
                --phonetic;
            else if (xml.name() == end)
                break;
        }
    }
    return text;
}

QString numberText(const QString& raw) {
    bool ok = false;
    // Numeric text is rewritten with 15 significant digits: "0.30000000000000004" becomes "0.3"
    // and "1E3" becomes "1000". Anything that is not a number is kept as it stands.
    const double v = raw.toDouble(&ok);
    if (!ok)
        return raw;
    return QString::number(v, 'g', 15);
}

QStringList sharedStrings(Workbook& book) {
    const QString name = QStringLiteral("xl/sharedStrings.xml");
    // A workbook without shared strings is accepted; every "s" cell then reads as empty.
    if (!book.has(name))
        return {};
    QXmlStreamReader xml(book.entry(name));
    QStringList strings;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("si")) {
            // The cap is checked before appending, so the list never holds more than kMaxCells
            // strings.
            if (strings.size() >= TableFile::kMaxCells)
                book.fail(QStringLiteral("%1 の文字列が多すぎます（上限 %2 個）")
                              .arg(name, TableFile::number(TableFile::kMaxCells)));
            strings.append(readStringItem(xml));
        }
    }
    book.checkXml(xml, name);
    return strings;
}

// Worksheet names and their parts, in workbook order.
QVector<QPair<QString, QString>> sheetParts(Workbook& book) {
    QHash<QString, QString> targets; // relationship id -> part
    {
        const QString name = QStringLiteral("xl/_rels/workbook.xml.rels");
        QXmlStreamReader xml(book.entry(name));
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement() && xml.name() == QLatin1String("Relationship")) {
                QString target = xml.attributes().value(QLatin1String("Target")).toString();
                // A target starting with '/' is taken from the archive root; any other target is
                // taken relative to xl/. "worksheets/sheet1.xml" and "/xl/worksheets/sheet1.xml"
                // both become "xl/worksheets/sheet1.xml".
                if (target.startsWith(QLatin1Char('/')))
                    target = target.mid(1);
                else
                    target = QStringLiteral("xl/") + target;
                targets.insert(xml.attributes().value(QLatin1String("Id")).toString(), target);
            }
        }
        book.checkXml(xml, name);
    }
    QVector<QPair<QString, QString>> sheets;
    const QString name = QStringLiteral("xl/workbook.xml");
    QXmlStreamReader xml(book.entry(name));
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("sheet")) {
            QString id;
            // Matches the attribute by its local name, so the namespaced relationship id is found
            // whatever prefix the file gives it.
            for (const QXmlStreamAttribute& a : xml.attributes())
                if (a.name() == QLatin1String("id"))
                    id = a.value().toString();
            const QString part = targets.value(id);
            // A sheet whose id has no relationship is skipped rather than treated as a fault.
            if (!part.isEmpty())
                sheets.append({xml.attributes().value(QLatin1String("name")).toString(), part});
        }
    }
    book.checkXml(xml, name);
    return sheets;
}

TableFile::Sheet readSheet(Workbook& book, const QString& name, const QString& part,
                           const QStringList& strings) {
    TableFile::Sheet sheet;
    sheet.name = name;
    QXmlStreamReader xml(book.entry(part));
    // A <row> that starts while another is still open closes the open one first, and a row left
    // open at the end is closed after the loop.
    bool inRow = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isEndElement() && xml.name() == QLatin1String("row")) {
            sheet.endRow();
            inRow = false;
            continue;
        }
        if (!xml.isStartElement())
            continue;
        if (xml.name() == QLatin1String("row")) {
            if (inRow)
                sheet.endRow();
            bool ok = false;
            const qint64 r = xml.attributes().value(QLatin1String("r")).toLongLong(&ok);
            // Without a usable r, or with one not beyond the rows already read, the row is taken
            // as the next. With rows r="1" then r="4", two empty rows are added, so the second
            // row's cells land in row index 3.
            const qint64 rowNumber = ok && r > sheet.rowCount() ? r : sheet.rowCount() + 1;
            if (rowNumber > TableFile::kMaxRows)
                book.failAt(name, rowNumber, QString(),
                            QStringLiteral("行が多すぎます（上限 %1 行）")
                                .arg(TableFile::number(TableFile::kMaxRows)));
            while (sheet.rowCount() < rowNumber - 1)
                sheet.endRow(); // rows the sheet leaves out are empty
            inRow = true;
        } else if (xml.name() == QLatin1String("c") && inRow) {
            const QXmlStreamAttributes attrs = xml.attributes();
            const qsizetype have = sheet.cells.size() - sheet.rowStart.back();
            const QStringView reference = attrs.value(QLatin1String("r"));
            qsizetype column = XlsxReader::columnIndex(reference);
            // A cell without a column reference goes to the row's next column.
            if (column < 0)
                column = have;
            const qsizetype row = sheet.rowCount() + 1;
            const auto columnText = [&] {
                qsizetype letters = 0;
                while (letters < reference.size() && reference[letters].isLetter())
                    ++letters;
                return letters > 0 ? reference.left(std::min<qsizetype>(letters, 12)).toString()
                                   : TableFile::columnName(column);
            };
            if (column >= TableFile::kMaxColumns)
                book.failAt(name, row, columnText(),
                            QStringLiteral("列が多すぎます（上限 %1 列）")
                                .arg(TableFile::number(TableFile::kMaxColumns)));
            // Counts the gap cells setCell will add, plus the cell itself: column 5 in a row
            // holding 2 cells adds 4. Overwriting a cell already set still counts 1.
            const qsizetype added = std::max<qsizetype>(column - have, 0) + 1;
            if (book.cells + added > TableFile::kMaxCells)
                book.failAt(name, row, QString(),
                            QStringLiteral("セルが多すぎます（上限 %1 個）")
                                .arg(TableFile::number(TableFile::kMaxCells)));
            book.cells += added;
            const QStringView type = attrs.value(QLatin1String("t"));
            QString value;
            while (!xml.atEnd()) {
                xml.readNext();
                if (xml.isEndElement() && xml.name() == QLatin1String("c"))
                    break;
                if (!xml.isStartElement())
                    continue;
                if (xml.name() == QLatin1String("v")) {
                    const QString raw = xml.readElementText();
                    // Type "s" looks up the shared strings, and an index outside the list gives
                    // empty text. Types "str", "e" and "inlineStr" are taken as written, and "b"
                    // becomes TRUE or FALSE.
                    if (type == QLatin1String("s")) {
                        const int index = raw.toInt();
                        value = index >= 0 && index < strings.size() ? strings[index] : QString();
                    } else if (type == QLatin1String("str") || type == QLatin1String("e") ||
                               type == QLatin1String("inlineStr")) {
                        value = raw;
                    } else if (type == QLatin1String("b")) {
                        value = raw == QLatin1String("1") ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
                    } else {
                        // Numbers, and any type not named above, including a missing t, go through
                        // numberText.
                        value = numberText(raw);
                    }
                } else if (xml.name() == QLatin1String("is")) {
                    // An inline string's text is read the same way as a shared string item,
                    // phonetic runs left out.
                    value = readStringItem(xml);
                }
            }
            // A cell with no <v> or <is> stays empty text. The cell is still checked against the
            // per-cell and per-sheet text bounds before it is stored.
            if (value.size() > TableFile::kMaxCellChars)
                book.failAt(
                    name, row, columnText(),
                    QStringLiteral("セルの文字が多すぎます（%1 文字、上限 %2 文字）")
                        .arg(TableFile::number(value.size()), TableFile::number(TableFile::kMaxCellChars)));
            if (sheet.text.size() + value.size() > TableFile::kMaxText)
                book.fail(QStringLiteral("ワークシート %1 が大きすぎます").arg(name));
            sheet.setCell(column, value);
        }
    }
    // Closes a final row whose end tag never came, before checkXml reports any XML fault.
    if (inRow)
        sheet.endRow();
    book.checkXml(xml, part);
    return sheet;
}

} // namespace

// Reads the leading letters of a reference in bijective base 26, in either case, and stops at the
// first other character: "B12" gives 1 and "aa3" gives 26. A reference with no leading letter
// gives -1.
int XlsxReader::columnIndex(QStringView ref) {
    // Saturates far beyond any sheet's last column instead of overflowing.
    constexpr int kCeiling = 1 << 28;
    int index = 0;
    qsizetype i = 0;
    for (; i < ref.size(); ++i) {
        const char16_t c = ref[i].unicode();
        int digit = 0;
        if (c >= u'A' && c <= u'Z')
            digit = c - u'A' + 1;
        else if (c >= u'a' && c <= u'z')
            digit = c - u'a' + 1;
        else
            break;
        // Once the index reaches kCeiling / 26, it stays at kCeiling, giving kCeiling - 1, which
        // readSheet rejects as beyond kMaxColumns.
        index = index >= kCeiling / 26 ? kCeiling : index * 26 + digit;
    }
    return i == 0 ? -1 : index - 1;
}

QVector<TableFile::Sheet> XlsxReader::read(const QString& path) {
    // Checked first, so a missing path gets its own message rather than the one for an unreadable
    // zip.
    if (!QFileInfo(path).isFile())
        throw PriceListError(path, 0, QString(), QStringLiteral("ファイルがありません"));
    Workbook book(path);
    const QStringList strings = sharedStrings(book);
    QVector<TableFile::Sheet> sheets;
    for (const auto& [name, part] : sheetParts(book))
        sheets.append(readSheet(book, name, part, strings));
    if (sheets.isEmpty())
        book.fail(QStringLiteral("ワークシートがありません"));
    return sheets;
}
