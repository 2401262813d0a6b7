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
    // A value no wider than lineWidth fits its column's line and is written as it stands: most
    // values are, and a long list is then no heavier for the browser.
    static void appendKeepingNumbers(QString& out, QStringView value, int lineWidth = 0);

    // Widths are estimated in pixels of the pages' 12 px type, generously: 12 for a full-width
    // character, 8 for any other.
    static int widthOf(QStringView text);

    // Widest text kept whole besides a bare number: what the narrowest value column shows on one
    // line.
    static constexpr int kKeptWidth = 72;

    // Inner widths of the value columns of the shipped detail and stockpile pages.
    static constexpr int kBrandLine = 156;
    static constexpr int kGenericNameLine = 86;
    static constexpr int kContentLine = 76;
    static constexpr int kStrengthLine = 76;
    static constexpr int kApprovalLine = 58;
};
