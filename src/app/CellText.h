#pragma once

#include <QString>
#include <QStringView>

// Values written into the cells of generated tables.
class CellText {
public:
    // Appends value made safe for HTML element content and quoted attribute values.
    static void appendEscaped(QString& out, QStringView value);

    // Appends value escaped, with every number held on one line ("２．５ｍｇ１錠" may break only
    // between "２．５ｍｇ" and "１錠", "R8.3.31まで" only before "まで"). A number stays with its
    // unit, and a unit or a Latin word stays whole, while together they fit a narrow column.
    static void appendKeepingNumbers(QString& out, QStringView value);

    // Widest text (full-width characters count two) kept whole besides a bare number: what the
    // narrowest value column shows on one line.
    static constexpr int kKeptWidth = 12;
};
