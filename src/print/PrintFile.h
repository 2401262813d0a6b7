#pragma once

#include "print/ReportData.h"
#include "store/AppFolder.h"
#include "store/RecordFile.h"

#include <QString>
#include <QStringList>
#include <QStringView>
#include <optional>

class DataStore;
class QDate;
class Record;
class PharmacyDetails;

// The print file Data\Print.txt of one stockpile list, and the report data read back from it.
class PrintFile {
public:
    static QString headerLine();

    // The data lines of one list (no header): the stockpiled records of the group in database
    // order, full-width Latin letters and digits made ASCII (kana stay as they are), quotes turned into "＂",
    // 14 quoted fields plus the price difference as a 15th where one exists. Selection compares the stored
    // text.
    static QStringList buildRows(const RecordSet& database, const QString& checkedList, const QString& number,
                                 const QString& name);

    // The same rows for records already selected, in the order given; the price difference
    // compares only these records.
    static QStringList rowsOf(const QVector<const Record*>& records);

    // "印刷日 2025年7月16日", as the report's PrintDate field shows it.
    static QString printDate(const QDate& date);

    // A unit price as a single-precision number; empty when the text is not a number.
    static std::optional<float> parsePrice(QStringView text);
    // Two decimals, at least one integer digit, "-" when negative; halves round away from zero.
    static QString formatDifference(float value);

    // Builds the print file of one list from the store's data1.txt, reads it back as the report's
    // rows and deletes it. The report is empty (and no file is written) when the database holds no
    // stockpiled record of the list; checkedList is the selection's text.
    // Throws FileError when the database cannot be read or the print file cannot be written.
    static ReportData BuildListReport(DataStore& store, const QString& checkedList,
                                      const PharmacyDetails& pharmacy, const QString& number,
                                      const QString& name);
    // The same over an already read database, the print file written in folder (benchmarks and
    // tests use it).
    static ReportData BuildListReport(const QString& checkedList, const PharmacyDetails& pharmacy,
                                      const AppFolder& folder, const RecordSet& database,
                                      const QString& number, const QString& name);
};
