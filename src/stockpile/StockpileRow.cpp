/*
 * Turns one unscrambled database line into the stockpile list's top panel fields, and attaches the
 * documents found for its category number and generic name.
 */
#include "stockpile/StockpileRow.h"

#include "store/Record.h"

StockpilePanel StockpileRow::panel(const AppFolder& folder, const QString& rowLine) {
    const Record record(rowLine);
    StockpilePanel panel;
    panel.number = record.categoryNo().toString();
    panel.type = record.categoryName().toString();
    panel.name = record.genericName().toString();
    panel.zaikei = record.dosageForm().toString();
    panel.tokusei = record.formulationTrait().toString();
    panel.documents = DocumentTable::lookup(folder, panel.number, panel.name);
    return panel;
}
