/*
 * Walks the flow once and fills the last page until the next band would pass room. The list starts
 * with one empty page, so an empty flow still gives one page. A repeated heading is added only
 * when a row of a group opens a new page.
 */
#include "print/ReportPagination.h"

QVector<ReportPagination::Page> ReportPagination::paginate(const QVector<Band>& flow, int room,
                                                           int headingHeight) {
    QVector<Page> pages(1);
    int used = 0;
    auto newPage = [&] {
        pages.append(Page());
        used = 0;
    };
    for (qsizetype i = 0; i < flow.size(); ++i) {
        const Band& band = flow[i];
        int needed = band.height;
        // A heading keeps its first row with it.
        if (band.kind == Kind::GroupHeading && i + 1 < flow.size() && flow[i + 1].kind == Kind::Row &&
            flow[i + 1].group == band.group)
            needed += flow[i + 1].height;
        // used > 0 puts a band taller than room alone on a fresh page. A heading counts its first
        // row in needed, so when the pair does not fit, both move together.
        if (used > 0 && used + needed > room) {
            newPage();
            // Only a row of a group gets the heading again, and the heading's height is counted in
            // used before the row's.
            if (band.kind == Kind::Row && band.group >= 0) {
                Band heading;
                heading.kind = Kind::GroupHeading;
                heading.group = band.group;
                heading.height = headingHeight;
                heading.continued = true;
                pages.last().append(heading);
                used += headingHeight;
            }
        }
        pages.last().append(band);
        used += band.height;
    }
    return pages;
}
