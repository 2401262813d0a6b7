#pragma once

#include "print/CsvTable.h"

#include <QMap>
#include <QString>

// What one printed list is made of: the texts of the report's named fields (HName, BName,
// BAddress, BTel) and the Detail rows, read back from the print file.
struct ReportData {
    QMap<QString, QString> fields;
    CsvTable rows;

    bool isEmpty() const { return rows.rowCount() == 0; }
};
