#pragma once

#include "print/CsvTable.h"

#include <QMap>
#include <QString>
#include <QVector>

// What one printed report is made of: the texts of the report's named fields (HName, BName,
// BAddress, BTel, PrintDate...) and the Detail rows. A continuous report also names its ingredient
// groups, each a run of consecutive rows headed in the flow; the list of one group names none.
struct ReportData {
    struct Group {
        QString number;
        QString categoryName;
        QString name;
        qsizetype firstRow = 0;
        qsizetype rowCount = 0;
    };

    QMap<QString, QString> fields;
    CsvTable rows;
    QVector<Group> groups;

    bool isEmpty() const { return rows.rowCount() == 0; }
};
