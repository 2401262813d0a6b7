#pragma once

#include "store/RecordFile.h"

#include <QByteArray>
#include <QDate>
#include <QHash>
#include <QString>
#include <QVector>

// What one edition of the data held, kept beside the data when a newer edition replaces it, so the
// stockpile can be compared with the edition before. Stored as Data\PreviousEdition.txt: plain
// Windows-31J text, CR LF, TAB between fields; line 0 is "#edition", a TAB and the edition's date
// (yyyy-MM-dd, empty when unknown); every further line is one preparation, its fields in Entry's
// order.
class EditionSummary {
public:
    static constexpr const char* kFileName = "PreviousEdition.txt";

    struct Entry {
        QString code;       // 12-character price-list code: the identity across editions
        QString categoryNo; // with genericName and brandName, the key the selection used then
        QString genericName;
        QString brandName;
        QString ingredient; // the price list's own ingredient name
        QString strength;
        QString unitPrice;
        QString genericMark; // 後発品 or ★ for a generic, empty otherwise
        QString originator;  // 先発品 or 準先発品
        QString longListed;  // ○: an originator with a generic of the same form and strength
        QString expiry;      // transitional expiry as the list writes it ("R8.3.31まで")

        QString preparationKey() const;
    };

    EditionSummary() = default;

    // From the records of a database file (data1.txt); its line 0 holds column titles and is skipped.
    static EditionSummary fromDatabase(const RecordSet& database, const QDate& edition);
    // Throws FileError (Malformed) naming the line when the text is not a summary.
    static EditionSummary parse(const QByteArray& bytes, const QString& pathForErrors);

    QByteArray toBytes() const;

    const QDate& edition() const { return m_edition; }
    const QVector<Entry>& entries() const { return m_entries; }
    // Null when the edition did not list the code.
    const Entry* byCode(const QString& code) const;

    // The expiry words of a record's approval column ("局 2025.05 収載 経過措置 R8.3.31まで").
    static QString expiryOf(QStringView approvalInfo);

private:
    void index();

    QDate m_edition;
    QVector<Entry> m_entries;
    QHash<QString, int> m_byCode;
};
