#pragma once

#include <QString>

class Record;

// A preparation's place among the preparations of its ingredient, as the national price list and
// its list on generics give it: 先発品 or 準先発品, 後発品 or ★, and ○.
class PreparationRole {
public:
    // The role as the 区分 column shows it: the originator column, the generic mark and ○, each
    // exactly as stored ("先発品○", "準先発品○", "後発品", "★"); empty when the list gives none.
    static QString text(const Record& record);

    // The 区分 cell of a generated table. Its tooltip carries what the generics list adds: the
    // status, 備考, and the add-on and cut-off flags.
    static void appendCell(QString& out, const Record& record);

    // One line that explains the marks, for the printed report.
    static QString legend();
};
