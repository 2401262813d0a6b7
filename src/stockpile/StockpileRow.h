#pragma once

#include "documents/DocumentTable.h"
#include "store/AppFolder.h"

#include <QString>

// What the top panel of the stockpile list shows for one row.
struct StockpilePanel {
    QString number;  // category number
    QString type;    // therapeutic classification
    QString name;    // generic name
    QString zaikei;  // dosage form
    QString tokusei; // formulation characteristic
    DocumentInfo documents;
};

class StockpileRow {
public:
    // The panel of a row's unscrambled database line and its group's documents.
    static StockpilePanel panel(const AppFolder& folder, const QString& rowLine);
};
