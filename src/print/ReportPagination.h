#pragma once

#include <QVector>

// Splits a report's flow into pages. The flow is a sequence of bands of known height: group
// headings, rows, the totals. A heading never ends a page (it goes with its first row); a group
// that goes on over a page break gets its heading again, marked as continued, at the top of the
// next page; a band taller than a whole page gets a page of its own.
class ReportPagination {
public:
    enum class Kind { GroupHeading, Row, Totals };
    struct Band {
        Kind kind = Kind::Row;
        int group = -1; // the group a heading or row belongs to; -1 for none
        qsizetype row = -1;
        int height = 0;
        bool continued = false;
    };
    using Page = QVector<Band>;

    // room: the height between the page header and the page footer. headingHeight: the height
    // of a repeated heading. Always at least one page.
    static QVector<Page> paginate(const QVector<Band>& flow, int room, int headingHeight);
};
