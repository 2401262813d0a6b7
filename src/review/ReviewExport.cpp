/*
 * Turns ReviewTable sections into CSV text and files, the screen's HTML page and the printable
 * report. Each output takes the table's columns as its header and its rows as they are. The HTML
 * outputs share appendRow for escaping and appendEmpty for tables without rows, while the page
 * also sizes columns by name and hands its rows to RowGroups.
 */
#include "review/ReviewExport.h"

#include "app/PageText.h"
#include "app/RowGroups.h"
#include "review/ExpiryMark.h"
#include "selection/StockpileCsv.h"
#include "store/AnsiCodec.h"
#include "store/AtomicFile.h"

namespace {

void appendRow(QString& out, const QStringList& cells, const char* tag) {
    out += QLatin1String("<tr>");
    for (const QString& cell : cells) {
        out += QLatin1Char('<') + QLatin1String(tag) + QLatin1Char('>');
        // Empty cells become a non-breaking space so the cell keeps its borders and height; all
        // other text is escaped.
        out += cell.isEmpty() ? QStringLiteral("&nbsp;") : PageText::escape(cell);
        out += QLatin1String("</") + QLatin1String(tag) + QLatin1Char('>');
    }
    out += QLatin1String("</tr>");
}

void appendEmpty(QString& out, const ReviewTable& table) {
    // colspan is at least 1, so a table without columns still gets a valid cell.
    out += QStringLiteral("<tr><td colspan=\"%1\">").arg(qMax<qsizetype>(1, table.columns.size()));
    out += PageText::escape(table.emptyText);
    out += QLatin1String("</td></tr>");
}

// Names get three shares of the width, every other column one.
QString columnWidths(const QStringList& columns) {
    const auto isName = [](const QString& c) {
        return c.contains(QStringLiteral("販売名")) || c.contains(QStringLiteral("成分名")) ||
               c == QStringLiteral("先発品") || c == QStringLiteral("後発品") ||
               c.contains(QStringLiteral("前の版")) || c.contains(QStringLiteral("今の版"));
    };
    // Example: columns 販売名, 規格 and 薬価 give 5 shares and widths of 60.00%, 20.00% and 20.00%.
    int shares = 0;
    for (const QString& c : columns)
        shares += isName(c) ? 3 : 1;
    QString out = QStringLiteral("<colgroup>");
    for (const QString& c : columns)
        out += QStringLiteral("<col style=\"width: %1%\">")
                   .arg(100.0 * (isName(c) ? 3 : 1) / qMax(1, shares), 0, 'f', 2);
    out += QLatin1String("</colgroup>");
    return out;
}

} // namespace

QString ReviewExport::csvText(const ReviewTable& table) {
    QString out;
    const auto line = [&out](const QStringList& cells) {
        for (qsizetype i = 0; i < cells.size(); ++i) {
            if (i > 0)
                out += QLatin1Char(',');
            out += StockpileCsv::field(cells[i]);
        }
        out += QLatin1String("\r\n");
    };
    // The header line comes first, then each row in order; rows are not padded to the column
    // count.
    line(table.columns);
    for (const QStringList& row : table.rows)
        line(row);
    return out;
}

QString ReviewExport::writeCsv(const AppFolder& folder, StockpileReview::Section section,
                               const ReviewTable& table) {
    const QString path = folder.path(QStringLiteral("\\Data\\") + StockpileReview::csvFileName(section));
    // The CSV goes into Data under the section's own file name, so each section replaces only its
    // own file.
    AtomicFile::write(path, AnsiCodec::encode(csvText(table)));
    return path;
}

QString ReviewExport::pageHtml(const ReviewTable& table) {
    // The styles reach both the heading table and the row table through the grid class.
    QString top = QStringLiteral(
        "<!DOCTYPE html><html lang=\"ja\"><head><meta charset=\"utf-8\"><title>備蓄の見直し</title><style>"
        "html { overflow-y: scroll; }"
        "body { margin: 4px; font-family: \"IPAPGothic\", \"Meiryo\", sans-serif; font-size: 12px; color: "
        "#2B3A38; "
        "background: #F8FBFA; }"
        "h1 { font-size: 15px; margin: 2px 0 4px; } p.note { margin: 0 0 6px; line-height: 1.5; }"
        "table.grid { border-collapse: collapse; width: 100%; table-layout: fixed; }"
        "table.grid td, table.grid th { border: 1px solid #C9D8D3; padding: 3px 4px; word-break: break-all; }"
        "table.grid th { background: #DDF5D6; font-weight: bold; }"
        "table.grid td { background: #FFFFFF; } table.grid tr:nth-child(even) td { background: #F2F8F6; }"
        "div.rows { content-visibility: auto; contain-intrinsic-size: auto 990px auto 2600px; margin-top: "
        "-1px; }"
        "</style></head><body><h1>");
    top += PageText::escape(table.title);
    top += QLatin1String("</h1>");
    if (!table.note.isEmpty())
        top += QLatin1String("<p class=\"note\">") + PageText::escape(table.note) + QLatin1String("</p>");
    // The heading row is a table of its own so row groups repeat only the row table; the same
    // fixed column widths keep the two aligned.
    const QString opening = QLatin1String("<table class=\"grid\">") + columnWidths(table.columns);
    top += opening;
    appendRow(top, table.columns, "th");
    top += QLatin1String("</table>");
    top += opening;

    QString page = top;
    // About 200 characters a row is only an estimate that avoids repeated growth; it limits
    // nothing.
    page.reserve(top.size() + table.rows.size() * 200 + 64);
    // RowGroups gets the opening markup, is called before each row and is finished after the last
    // one; the empty-table row is added only after that.
    RowGroups groups(top);
    for (const QStringList& row : table.rows) {
        groups.beforeRow(page);
        appendRow(page, row, "td");
    }
    groups.finish(page);
    if (table.rows.isEmpty())
        appendEmpty(page, table);
    page += QLatin1String("</table></body></html>");
    return page;
}

QString ReviewExport::reportHtml(const QVector<ReviewTable>& tables, const QString& pharmacy,
                                 const QDate& today) {
    // The report uses inline styles and plain table attributes with no row groups, so each section
    // prints as one table under its heading.
    QString out = QStringLiteral("<html><head><meta charset=\"utf-8\"></head><body>"
                                 "<h1 style=\"font-size:14pt\">備蓄の見直し</h1><p>");
    out += PageText::escape(ExpiryMark::dateText(today));
    // A full-width space separates the date from the pharmacy name, which is left out when empty.
    if (!pharmacy.isEmpty())
        out += QStringLiteral("　") + PageText::escape(pharmacy);
    out += QLatin1String("</p>");
    for (const ReviewTable& t : tables) {
        out += QLatin1String("<h2 style=\"font-size:11pt\">") + PageText::escape(t.title) +
               QLatin1String("</h2>");
        if (!t.note.isEmpty())
            out += QLatin1String("<p style=\"font-size:8pt\">") + PageText::escape(t.note) +
                   QLatin1String("</p>");
        out += QLatin1String("<table border=\"1\" cellspacing=\"0\" cellpadding=\"2\" width=\"100%\" "
                             "style=\"font-size:7pt; border-collapse:collapse\">");
        appendRow(out, t.columns, "th");
        for (const QStringList& row : t.rows)
            appendRow(out, row, "td");
        if (t.rows.isEmpty())
            appendEmpty(out, t);
        out += QLatin1String("</table>");
    }
    out += QLatin1String("</body></html>");
    return out;
}
