#pragma once

#include <QString>

class Record;

// One preparation's row in the tables of a group's page and of the stockpile list: the same cells
// in the same order, so the two read alike. The row's last cell is the page's own (a box to tick,
// a link), written by the page after these.
namespace PreparationRow {

// What the sixth cell names: the maker on a group's page, the ingredient on the stockpile list,
// which mixes groups. An empty ingredient leaves its cell bare, as that list always has.
enum class NameCell { Company, GenericName };

// Appends "<tr>" and every cell of the row but the last. Values are escaped, an empty one is
// "&nbsp;"; alignment comes from the page's style sheet, per column.
void appendCells(QString& out, const Record& record, NameCell name);

} // namespace PreparationRow
