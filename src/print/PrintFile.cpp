/*
 * Turns the selected records of one ingredient group into quoted CSV rows, writes them under a
 * header as data\Print.txt and reads that file back through CsvTable as the report's rows. rowsOf
 * formats the fields in header order and gives each generic record the difference to the highest
 * non-generic price of the same dosage form, trait and content. BuildListReport encodes the text
 * with AnsiCodec, writes it through AtomicFile, removes it on return or throw, and fills the
 * report's named fields.
 */
#include "print/PrintFile.h"

#include "app/PharmacyDetails.h"
#include "app/PreparationRole.h"
#include "store/AnsiCodec.h"
#include "store/AtomicFile.h"
#include "store/DataStore.h"
#include "store/FileError.h"
#include "store/HalfWidth.h"
#include "store/Record.h"

#include <QDate>
#include <QFile>
#include <QLocale>
#include <cmath>

namespace {

// CSV columns in file order and the database column each comes from; GKohatsu shows the role.
constexpr int kRoleField = 11;
// Output field 11 comes from PreparationRole::text, so kSourceColumns[11] is never read; the 15th
// header name, GBichiku, holds the price difference and has no source column.
constexpr int kSourceColumns[14] = {
    Record::DosageForm,  Record::FormulationTrait, Record::Step,          Record::Standard,
    Record::GenericName, Record::BrandName,        Record::CompanyName,   Record::Content,
    Record::UnitPrice,   Record::DailyPriceMin,    Record::DailyPriceMax, Record::GenericMark,
    Record::Strength,    Record::ApprovalInfo,
};

// A database line shorter than this cannot hold a preparation key.
constexpr qsizetype kMinSelectableColumns = Record::BrandName + 1;

// One formatted record: its 14 quoted fields, the key pairing generic with non-generic records,
// the unit price when it parses, and whether GenericMark is filled.
struct Row {
    QString text;
    QString comparisonKey;
    std::optional<float> price;
    bool generic = false;
};

// Deletes the print file however the read-back ends.
struct RemoveOnExit {
    QString path;
    ~RemoveOnExit() { QFile::remove(path); }
};

} // namespace

// Fifteen names over rows of 14 or 15 fields; a row without a difference reads GBichiku as empty
// through CsvTable::value.
QString PrintFile::headerLine() {
    return QStringLiteral("GZaikei,GTokusei,GStep,GBasic,GName,GHName,GCorp,GGanyu,GYakka,GYakkaL,GYakkaH,"
                          "GKohatsu,GKikaku,GShonin,GBichiku");
}

std::optional<float> PrintFile::parsePrice(QStringView text) {
    const QStringView trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    bool ok = false;
    // The C locale fixes "." as the decimal point whatever the system locale; infinities and NaN
    // are refused like any other non-number.
    const float value = QLocale::c().toFloat(trimmed, &ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

QString PrintFile::formatDifference(float value) {
    // The float's value is exact in double; scaling by 100 keeps ties exact, so llround gives
    // the half-away-from-zero rounding of the format.
    const long long cents = std::llround(static_cast<double>(value) * 100.0);
    const long long magnitude = cents < 0 ? -cents : cents;
    QString text = cents < 0 ? QStringLiteral("-") : QString();
    text += QString::number(magnitude / 100);
    text += QLatin1Char('.');
    text += QStringLiteral("%1").arg(magnitude % 100, 2, 10, QLatin1Char('0'));
    return text;
}

QStringList PrintFile::buildRows(const RecordSet& database, const QString& checkedList, const QString& number,
                                 const QString& name) {
    QVector<const Record*> selected;
    for (const Record& record : database.records) {
        if (record.columnCount() < kMinSelectableColumns)
            continue;
        if (record.categoryNo() != number || record.genericName() != name)
            continue;
        // A substring test over the whole selection text, not a match against one entry.
        if (!checkedList.contains(record.selectionEntry()))
            continue;
        selected.append(&record);
    }
    return rowsOf(selected);
}

QStringList PrintFile::rowsOf(const QVector<const Record*>& records) {
    const QChar wideQuote(0xFF02);
    QVector<Row> rows;
    rows.reserve(records.size());
    for (const Record* record : records) {
        // Quotes become U+FF02 before the fields are split out, so no field text can close the
        // quotes written around it.
        QString converted = HalfWidth::asciiForms(record->line());
        converted.replace(QLatin1Char('"'), wideQuote);
        const Record fields(converted);

        Row row;
        row.text.reserve(converted.size() + 48);
        row.text += QLatin1Char('"');
        for (int i = 0; i < 14; ++i) {
            if (i > 0)
                row.text += QLatin1String("\",\"");
            if (i == kRoleField)
                row.text += PreparationRole::text(fields);
            else
                row.text += fields.col(kSourceColumns[i]);
        }
        row.text += QLatin1Char('"');
        // Two records are compared only when their dosage form, formulation trait and content
        // texts all match.
        row.comparisonKey = fields.text(Record::DosageForm) + QLatin1Char('/') +
                            fields.text(Record::FormulationTrait) + QLatin1Char('/') +
                            fields.text(Record::Content);
        row.price = parsePrice(fields.col(Record::UnitPrice));
        row.generic = !fields.col(Record::GenericMark).isEmpty();
        rows.append(std::move(row));
    }

    QStringList lines;
    lines.reserve(rows.size());
    for (const Row& row : rows) {
        QString line = row.text;
        // A price that is not a number takes no part in a difference, on either side.
        if (row.generic && row.price) {
            float max = 0;
            for (const Row& other : rows) {
                if (!other.generic && other.price && other.comparisonKey == row.comparisonKey &&
                    *other.price > max)
                    max = *other.price;
            }
            if (max > 0) {
                const float difference = max - *row.price;
                line += QLatin1String(",\"") + formatDifference(difference) + QLatin1Char('"');
            }
        }
        lines.append(std::move(line));
    }
    return lines;
}

QString PrintFile::printDate(const QDate& date) {
    // Month and day are written without a leading zero.
    return QStringLiteral("印刷日 %1年%2月%3日").arg(date.year()).arg(date.month()).arg(date.day());
}

ReportData PrintFile::BuildListReport(DataStore& store, const QString& checkedList,
                                      const PharmacyDetails& pharmacy, const QString& number,
                                      const QString& name) {
    const auto database = store.database();
    return BuildListReport(checkedList, pharmacy, store.folder(), *database, number, name);
}

ReportData PrintFile::BuildListReport(const QString& checkedList, const PharmacyDetails& pharmacy,
                                      const AppFolder& folder, const RecordSet& database,
                                      const QString& number, const QString& name) {
    ReportData report;
    const QStringList rows = buildRows(database, checkedList, number, name);
    // Returns before writing, so a group with no selected record leaves no file behind.
    if (rows.isEmpty())
        return report;

    QString text = headerLine() + QLatin1String("\r\n");
    for (const QString& row : rows) {
        text += row;
        text += QLatin1String("\r\n");
    }
    const QByteArray bytes = AnsiCodec::encode(text);
    const QString path = folder.path(QStringLiteral("\\data\\Print.txt"));
    // Declared before the write, so the file is removed on every exit, including a throw from the
    // write or from the read-back.
    RemoveOnExit cleanup{path};
    AtomicFile::write(path, bytes);
    report.rows = CsvTable::readFile(path);

    // HName gets the same ASCII conversion as the row text.
    report.fields.insert(QStringLiteral("HName"), HalfWidth::asciiForms(name));
    report.fields.insert(QStringLiteral("PrintDate"), printDate(QDate::currentDate()));
    report.fields.insert(QStringLiteral("BName"), pharmacy.name);
    report.fields.insert(QStringLiteral("BAddress"), pharmacy.address);
    report.fields.insert(QStringLiteral("BTel"), pharmacy.tel);
    return report;
}
