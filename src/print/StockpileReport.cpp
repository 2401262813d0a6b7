/*
 * Builds the continuous stockpile report. It takes the database records that the selection has
 * checked, and only those of the given category when one is given. It gathers them into groups
 * keyed by category number and generic name, in the order each group is first met. Each group's
 * records become print-file lines under one header line, and that text is parsed as the report's
 * rows. Each group notes where its rows start and how many there are, so the renderer can head
 * them. The fields carry the pharmacy, the print date, the totals and, for one category, its
 * scope.
 */
#include "print/StockpileReport.h"

#include "app/PharmacyDetails.h"
#include "print/PrintFile.h"
#include "selection/SelectionIndex.h"
#include "store/HalfWidth.h"
#include "store/Record.h"

#include <QHash>
#include <QLocale>

namespace {

struct Collected {
    ReportData::Group group;
    QVector<const Record*> records;
};

} // namespace

// The Japanese locale groups digits with commas. For example, 1612 preparations and 1078 groups
// give 1,612品目（1,078成分）.
QString StockpileReport::countText(qsizetype preparations, qsizetype groups) {
    const QLocale locale(QLocale::Japanese, QLocale::Japan);
    return locale.toString(preparations) + QStringLiteral("品目（") + locale.toString(groups) +
           QStringLiteral("成分）");
}

ReportData StockpileReport::build(const RecordSet& database, const QString& checkedList,
                                  const PharmacyDetails& pharmacy, const QDate& printDate,
                                  const QString& category) {
    const SelectionIndex selection(checkedList);
    QVector<Collected> collected;
    QHash<QString, qsizetype> byKey;
    QString key;
    for (const Record& record : database.records) {
        // A record too short to hold a brand name is skipped before any of its columns are read.
        if (record.columnCount() < Record::BrandName + 1)
            continue;
        if (!category.isEmpty() && record.categoryNo() != category)
            continue;
        if (!selection.contains(record.selectionEntry()))
            continue;
        // The tab keeps number and name apart in the key, so one generic name under two category
        // numbers makes two groups.
        key = record.categoryNo().toString() + QLatin1Char('\t') + record.genericName().toString();
        auto at = byKey.constFind(key);
        if (at == byKey.cend()) {
            Collected c;
            c.group.number = record.categoryNo().toString();
            c.group.categoryName = record.categoryName().toString();
            c.group.name = HalfWidth::asciiForms(record.genericName());
            // The key maps to the group's index in collected, and the iterator from insert is used
            // below to add the record.
            at = byKey.insert(key, collected.size());
            collected.append(std::move(c));
        }
        collected[*at].records.append(&record);
    }

    ReportData report;
    QString text = PrintFile::headerLine();
    qsizetype rows = 0;
    for (Collected& c : collected) {
        // Row indices run across all groups. For example, a group of 3 lines that follows one of 5
        // lines gets firstRow 5 and rowCount 3.
        const QStringList lines = PrintFile::rowsOf(c.records);
        c.group.firstRow = rows;
        c.group.rowCount = lines.size();
        rows += lines.size();
        for (const QString& line : lines) {
            text += QLatin1String("\r\n");
            text += line;
        }
        report.groups.append(std::move(c.group));
    }
    report.rows = CsvTable::parse(text);
    report.fields.insert(QStringLiteral("BName"), pharmacy.name);
    report.fields.insert(QStringLiteral("BAddress"), pharmacy.address);
    report.fields.insert(QStringLiteral("BTel"), pharmacy.tel);
    report.fields.insert(QStringLiteral("PrintDate"), PrintFile::printDate(printDate));
    report.fields.insert(QStringLiteral("Totals"),
                         QStringLiteral("合計 ") + countText(rows, report.groups.size()));
    // HScope takes the category name from the first group. Every group has the same category
    // number here, because records of other numbers were skipped.
    if (!category.isEmpty() && !report.groups.isEmpty())
        report.fields.insert(QStringLiteral("HScope"), QStringLiteral("薬効分類 ") + category +
                                                           QLatin1Char(' ') +
                                                           report.groups.first().categoryName);
    return report;
}
