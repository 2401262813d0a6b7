#pragma once

#include "print/ReportData.h"
#include "print/ReportLayout.h"

#include "print/ReportPagination.h"

#include <QVector>
#include <functional>

class QPagedPaintDevice;
class QPainter;

// Draws a report onto paged output (a printer, a PDF): A4 portrait, the layout's margins, Page
// Header and Page Footer on every page, the flow of group headings, rows and totals between them.
// A row grows where a value needs more lines than the row holds.
class ReportRenderer {
public:
    // Called after each finished page with its number and the page count; returning false
    // stops the document after that page.
    using PageDone = std::function<bool(int page, int pages)>;

    // Maps the layout's font to its installed metric-compatible twin. Idempotent.
    static void installFontSubstitution();
    // Sets A4 portrait with the layout's margins on the device.
    static void preparePage(QPagedPaintDevice& device, const ReportLayout& layout);
    // Detail rows of the layout's own height per page, for a printable area of the given height
    // in twips (at least 1).
    static int rowsPerPage(const ReportLayout& layout, int printableHeight);

    // Renders the whole report as one document. Returns the number of pages drawn, or -1 when
    // the device cannot be painted on.
    static int render(QPagedPaintDevice& device, const ReportLayout& layout, const ReportData& data,
                      const PageDone& pageDone = {});
    // The same onto a painter already active on the device, from its current page, so that
    // several reports can share one document; the caller starts a new page between them.
    static int renderOn(QPainter& painter, QPagedPaintDevice& device, const ReportLayout& layout,
                        const ReportData& data, const PageDone& pageDone = {});

    // The same one page at a time, so that a window can let its events run between pages. The
    // painter, device, layout and data outlive it; the painter is as before once it is gone.
    class Pages {
    public:
        Pages(QPainter& painter, QPagedPaintDevice& device, const ReportLayout& layout,
              const ReportData& data);
        ~Pages();
        Pages(const Pages&) = delete;
        Pages& operator=(const Pages&) = delete;
        int count() const { return int(m_pages.size()); }
        // Draws page (from 1), on a new page of the device after the first.
        void draw(int page);

    private:
        QPainter& m_painter;
        QPagedPaintDevice& m_device;
        const ReportLayout& m_layout;
        const ReportData& m_data;
        int m_printableHeight = 0;
        QVector<ReportPagination::Page> m_pages;
    };
};
