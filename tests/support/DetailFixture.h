/*
 * Builds database lines and 25-column document-table lines for the detail tests through
 * TempAppFolder::databaseLine, which fills only the columns named in a column-to-text map.
 * preparation sets the category, generic, form and brand columns on top of any extra columns it is
 * given. documentLine fills the status and PDF columns of a document row.
 */
#pragma once

#include "store/Record.h"
#include "support/TempAppFolder.h"

#include <QMap>
#include <QString>

// Database lines of the detail tests: one preparation of a group, all other columns empty.
namespace DetailFixture {

inline QString preparation(const QString& category, const QString& generic, const QString& form,
                           const QString& brand, const QMap<int, QString>& more = {}) {
    // The named arguments are inserted after copying, so they replace any of the same columns
    // given in more.
    QMap<int, QString> cols = more;
    cols.insert(Record::CategoryNo, category);
    cols.insert(Record::GenericName, generic);
    cols.insert(Record::DosageForm, form);
    cols.insert(Record::BrandName, brand);
    return TempAppFolder::databaseLine(cols);
}

// A data2.txt line of 25 columns.
inline QString documentLine(const QString& category, const QString& generic, const QString& kyokugai,
                            const QString& kyodou, const QString& butsuri, const QString& kyokugaiPdf,
                            const QString& kyodouPdf, const QString& butsuriPdf) {
    // The map is keyed by column, so the order of insertion has no effect on the line.
    QMap<int, QString> cols;
    cols.insert(Record::DocGenericName, generic);
    cols.insert(Record::KyokugaiStatus, kyokugai);
    cols.insert(Record::KyodouStatus, kyodou);
    cols.insert(Record::ButsuriStatus, butsuri);
    cols.insert(Record::ButsuriPdf, butsuriPdf);
    cols.insert(Record::KyodouPdf, kyodouPdf);
    cols.insert(Record::KyokugaiPdf, kyokugaiPdf);
    cols.insert(Record::DocCategoryNo, category);
    // The column count of 25 is passed explicitly so the line has the document table's width.
    return TempAppFolder::databaseLine(cols, 25);
}

} // namespace DetailFixture
