/*
 * Draws a report layout on a paged device, working in twips. Pages builds the flow of bands: group
 * headings, Detail rows sized to their contents, and the totals. It splits the flow with
 * ReportPagination, then draws each page as page header, bands, and a page footer pinned to the
 * bottom of the printable area. fitText fits each text cell in three stages: first it shrinks the
 * font while keeping words and their pieces whole, then it lets Qt wrap, and at last it uses the
 * smallest readable size in as many lines as needed. rowHeight uses the same fit, so a row grows
 * exactly where the drawn text will need it. Pages saves the painter when built and restores it
 * when destroyed.
 */
#include "print/gui/ReportRenderer.h"

#include "print/ReportPagination.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPen>

namespace {

// Layout units are twips and one point is 20 of them; this also converts margins and the paint
// rect from points.
constexpr qreal kTwipsPerPoint = 20.0;
// Below this a value is hard to read on paper: a longer one takes more lines instead.
constexpr qreal kSmallestReadable = 6.5;
// Font sizes are tried from the item's size down in these steps. For example, from 9 pt the steps
// reach 6.5 pt after eleven sizes.
constexpr qreal kStep = 0.25;
// Above and below the text of a cell that grew.
constexpr int kCellPadding = 30;

QFont fontFor(const ReportLayout& layout, const ReportLayout::Item& item, qreal points) {
    QFont font(layout.fontFamily);
    // The painter works in twips, so a point is 20 units.
    font.setPixelSize(qMax(1, qRound(points * kTwipsPerPoint)));
    font.setBold(item.bold);
    font.setStyleStrategy(QFont::PreferOutline);
    return font;
}

// How a text is set in its box: its font, and either the lines it was split into (words kept
// whole) or the box's own wrapping at line-break opportunities.
struct Fit {
    QFont font;
    QStringList lines; // empty: drawn with wrapping
    int wrap = Qt::TextWordWrap;
    qreal height = 0;
};

// The pieces one word may be broken into: before an opening bracket and after a middle dot, so
// that a brand name breaks before its 「maker」.
QStringList piecesOf(const QString& word) {
    QStringList pieces;
    qsizetype start = 0;
    for (qsizetype i = 1; i < word.size(); ++i) {
        const QChar c = word[i];
        // A break falls before 「, （ or (, or after ・, never at position 0. For example, A・B「C」
        // gives A・, B and 「C」.
        if (c == u'「' || c == u'（' || c == QLatin1Char('(') || word[i - 1] == u'・') {
            pieces.append(word.mid(start, i - start));
            start = i;
        }
    }
    pieces.append(word.mid(start));
    return pieces;
}

// Fills lines from the words (split at spaces) and their pieces, line by line of the text; false
// when a piece is wider than the box.
bool splitWhole(const QFontMetricsF& metrics, const QString& text, qreal width, QStringList* lines) {
    lines->clear();
    for (const QString& paragraph : text.split(QLatin1Char('\n'))) {
        QString current;
        for (const QString& word : paragraph.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            const QStringList pieces = piecesOf(word);
            for (qsizetype p = 0; p < pieces.size(); ++p) {
                const QString& piece = pieces[p];
                // A piece wider than the box fails the whole split, so fitText moves on to a
                // smaller size. The half-unit slack absorbs rounding.
                if (metrics.horizontalAdvance(piece) > width + 0.5)
                    return false;
                // Words are joined by a space, the pieces of one word by nothing.
                const QString joined =
                    current.isEmpty() ? piece : current + (p == 0 ? QStringLiteral(" ") : QString()) + piece;
                // A fitting piece joins the current line, and a piece always joins an empty line
                // because it was checked above. Otherwise the line is closed and the piece starts
                // the next.
                if (metrics.horizontalAdvance(joined) <= width + 0.5) {
                    current = joined;
                } else {
                    lines->append(current);
                    current = piece;
                }
            }
        }
        // Each paragraph closes its last line; an empty paragraph still adds an empty line, which
        // keeps its height.
        lines->append(current);
    }
    return true;
}

Fit fitText(QPaintDevice* device, const ReportLayout& layout, const ReportLayout::Item& item,
            const QString& text, const QRectF& box) {
    auto needed = [&](const QFont& font, int wrap) {
        return QFontMetricsF(font, device)
            .boundingRect(QRectF(0, 0, box.width(), 1e6), int(item.alignment) | wrap, text);
    };
    // Smaller first, so that the value stays within the row, broken only between its pieces;
    // more lines (a taller row) only when even the smallest readable size does not hold it.
    Fit fit;
    Fit firstWhole;
    // The small tolerance keeps the smallest readable size in the loop despite floating-point
    // steps.
    for (qreal points = item.fontPoints; points >= kSmallestReadable - 0.001; points -= kStep) {
        fit.font = fontFor(layout, item, points);
        const QFontMetricsF metrics(fit.font, device);
        if (!splitWhole(metrics, text, box.width(), &fit.lines))
            continue;
        // The height is whole line spacings; for example, three lines at a spacing of 200 need 600
        // twips.
        fit.height = fit.lines.size() * metrics.lineSpacing();
        if (fit.height <= box.height() + 0.5)
            return fit;
        // The largest size whose split succeeded but was too tall is kept. Whole words in a taller
        // cell are preferred to breaking words.
        if (firstWhole.lines.isEmpty())
            firstWhole = fit;
    }
    // Names may also break where line breaking allows (between kana, never inside a number).
    fit.lines.clear();
    // Items with wholeWords skip Qt's wrapping, which could break inside a word.
    if (!item.wholeWords) {
        for (qreal points = item.fontPoints; points >= kSmallestReadable - 0.001; points -= kStep) {
            fit.font = fontFor(layout, item, points);
            const QRectF size = needed(fit.font, Qt::TextWordWrap);
            fit.height = size.height();
            // Width is checked too, because a run that Qt cannot break may extend past the box.
            if (size.width() <= box.width() + 0.5 && fit.height <= box.height() + 0.5)
                return fit;
        }
    }
    // The whole-word fallback wins over breaking anywhere, even though the cell is taller than its
    // item.
    if (!firstWhole.lines.isEmpty())
        return firstWhole;
    // At the smallest readable size, in as many lines as it takes; a word wider than the whole box
    // (a long run of Latin letters) broken anywhere.
    fit.font = fontFor(layout, item, kSmallestReadable);
    // Breaking anywhere is used only when normal wrapping still overflows the width at the
    // smallest size.
    if (needed(fit.font, Qt::TextWordWrap).width() > box.width() + 0.5)
        fit.wrap = Qt::TextWrapAnywhere;
    fit.height = needed(fit.font, fit.wrap).height();
    return fit;
}

QRectF textBox(const ReportLayout::Item& item, const QPointF& origin, int height) {
    // The margin narrows the box on both sides; for example, width 1000 with margin 50 gives 900.
    // The width is at least 1 even when the margins exceed the item's width.
    return QRectF(origin.x() + item.left + item.margin, origin.y() + item.top,
                  qMax(1, item.width - 2 * item.margin), height);
}

void drawText(QPainter& painter, const ReportLayout& layout, const ReportLayout::Item& item,
              const QPointF& origin, const QString& text, int height) {
    // Empty text is not measured or drawn.
    if (text.isEmpty())
        return;
    const QRectF box = textBox(item, origin, height);
    const Fit fit = fitText(painter.device(), layout, item, text, box);
    painter.setFont(fit.font);
    const int horizontal = int(item.alignment & Qt::AlignHorizontal_Mask);
    // When fitText settled on Qt's wrapping, Qt lays the text out in the box with the item's
    // alignment.
    if (fit.lines.isEmpty()) {
        painter.drawText(box, int(item.alignment) | fit.wrap, text);
        return;
    }
    const qreal spacing = QFontMetricsF(fit.font, painter.device()).lineSpacing();
    // The split lines are centred vertically as one block, and each line keeps the item's
    // horizontal alignment.
    qreal y = box.top() + (box.height() - fit.height) / 2;
    for (const QString& line : fit.lines) {
        painter.drawText(QRectF(box.left(), y, box.width(), spacing), horizontal | Qt::AlignVCenter, line);
        y += spacing;
    }
}

// What a band shows beyond the report's fields.
struct BandValues {
    qsizetype row = -1;
    QString heading;
};

// GroupHeading is the one Field taken from the band rather than from the report's fields. Line and
// Box give no text.
QString valueOf(const ReportLayout::Item& item, const ReportData& data, const BandValues& band, int page,
                int pages) {
    using Kind = ReportLayout::Kind;
    switch (item.kind) {
    case Kind::Label:
        return item.text;
    case Kind::Field:
        if (item.name == QLatin1String("GroupHeading"))
            return band.heading;
        return data.fields.value(item.name);
    case Kind::DataField:
        return data.rows.value(band.row, item.name);
    case Kind::Expression:
        return ReportLayout::evaluate(item.text, page, pages);
    default:
        return QString();
    }
}

void drawSection(QPainter& painter, const ReportLayout& layout, const ReportLayout::Section& section,
                 const QPointF& origin, int height, const ReportData& data, const BandValues& band, int page,
                 int pages) {
    using Kind = ReportLayout::Kind;
    for (const auto& item : section.items) {
        // What reaches the section's bottom follows it when a row grew.
        const bool toBottom = item.top + item.height == section.height;
        const int h = toBottom ? height - item.top : item.height;
        switch (item.kind) {
        case Kind::Line: {
            // A horizontal line at the section's bottom moves to the band's bottom, and a vertical
            // line spans h.
            const qreal top = origin.y() + (toBottom && item.height == 0 ? height : item.top);
            painter.drawLine(QPointF(origin.x() + item.left, top),
                             QPointF(origin.x() + item.left + item.width, top + (item.height > 0 ? h : 0)));
            break;
        }
        case Kind::Box:
            // A box named Shade is filled light grey first, then framed like any other box.
            if (item.name == QLatin1String("Shade"))
                painter.fillRect(QRectF(origin.x() + item.left, origin.y() + item.top, item.width, h),
                                 QColor(0xE6, 0xE6, 0xE6));
            painter.drawRect(QRectF(origin.x() + item.left, origin.y() + item.top, item.width, h));
            break;
        default:
            drawText(painter, layout, item, origin, valueOf(item, data, band, page, pages), h);
            break;
        }
    }
}

// The height a Detail row needs: the section's, or more where a value takes more lines.
int rowHeight(QPaintDevice* device, const ReportLayout& layout, const ReportData& data, qsizetype row) {
    // The height starts at the section height, and only DataField items that have text can raise
    // it.
    int height = layout.detail.height;
    for (const auto& item : layout.detail.items) {
        if (item.kind != ReportLayout::Kind::DataField)
            continue;
        const QString text = data.rows.value(row, item.name);
        if (text.isEmpty())
            continue;
        const QRectF box = textBox(item, QPointF(), item.height);
        const Fit fit = fitText(device, layout, item, text, box);
        // A row grows only for text taller than its item. For example, an item at top 40 whose fit
        // is 500 tall asks for 40 + 500 + 60 = 600 twips.
        if (fit.height > box.height() + 0.5)
            height = qMax(height, item.top + qCeil(fit.height) + 2 * kCellPadding);
    }
    return height;
}

QString headingOf(const ReportData::Group& group, bool continued) {
    // For example, number 112, category name X, name Y and 3 rows give 【112 X】 Y（3品目）, with （続き）
    // appended on a continued page.
    QString text = QStringLiteral("【") + group.number;
    if (!group.categoryName.isEmpty())
        text += QLatin1Char(' ') + group.categoryName;
    text += QStringLiteral("】 ") + group.name;
    text += QStringLiteral("（%1品目）").arg(group.rowCount);
    if (continued)
        text += QStringLiteral("（続き）");
    return text;
}

QVector<ReportPagination::Band> flowOf(QPaintDevice* device, const ReportLayout& layout,
                                       const ReportData& data) {
    using Band = ReportPagination::Band;
    using Kind = ReportPagination::Kind;
    QVector<Band> flow;
    auto addRow = [&](qsizetype r, int group) {
        Band b;
        b.kind = Kind::Row;
        b.group = group;
        b.row = r;
        b.height = rowHeight(device, layout, data, r);
        flow.append(b);
    };
    // Without groups, or without a group header section, the rows come in data order with group
    // -1, so no heading is ever repeated.
    if (data.groups.isEmpty() || layout.groupHeader.height == 0) {
        for (qsizetype r = 0; r < data.rows.rowCount(); ++r)
            addRow(r, -1);
    } else {
        for (int g = 0; g < data.groups.size(); ++g) {
            Band heading;
            heading.kind = Kind::GroupHeading;
            heading.group = g;
            heading.height = layout.groupHeader.height;
            flow.append(heading);
            const ReportData::Group& group = data.groups[g];
            // A group's rows are its range firstRow to firstRow + rowCount.
            for (qsizetype r = group.firstRow; r < group.firstRow + group.rowCount; ++r)
                addRow(r, g);
        }
    }
    // The totals band comes last, and only when the layout has a report footer and the report has
    // data.
    if (layout.reportFooter.height > 0 && !data.isEmpty()) {
        Band totals;
        totals.kind = Kind::Totals;
        totals.height = layout.reportFooter.height;
        flow.append(totals);
    }
    return flow;
}

} // namespace

void ReportRenderer::installFontSubstitution() {
    const QString family = ReportLayout::stockpileReport().fontFamily;
    // The substitution is added only when it is absent, so repeated calls from each Pages leave
    // one entry.
    if (!QFont::substitutes(family).contains(QStringLiteral("IPAPGothic")))
        QFont::insertSubstitution(family, QStringLiteral("IPAPGothic"));
}

void ReportRenderer::preparePage(QPagedPaintDevice& device, const ReportLayout& layout) {
    // The margins are twips converted to points; for example, 720 twips is 36 pt on every side.
    const qreal m = layout.margin / kTwipsPerPoint;
    device.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(m, m, m, m),
                                     QPageLayout::Point));
}

int ReportRenderer::rowsPerPage(const ReportLayout& layout, int printableHeight) {
    // The room between header and footer is divided by the Detail height, with at least 1 row. For
    // example, room 14000 with detail 300 gives 46.
    const int room = printableHeight - layout.pageHeader.height - layout.pageFooter.height;
    return qMax(1, room / qMax(1, layout.detail.height));
}

int ReportRenderer::render(QPagedPaintDevice& device, const ReportLayout& layout, const ReportData& data,
                           const PageDone& pageDone) {
    QPainter painter;
    // Returns -1 when painting cannot begin; otherwise it returns the number of the last page
    // drawn.
    if (!painter.begin(&device))
        return -1;
    const int drawn = renderOn(painter, device, layout, data, pageDone);
    painter.end();
    return drawn;
}

int ReportRenderer::renderOn(QPainter& painter, QPagedPaintDevice& device, const ReportLayout& layout,
                             const ReportData& data, const PageDone& pageDone) {
    Pages pages(painter, device, layout, data);
    int drawn = 0;
    for (int page = 1; page <= pages.count(); ++page) {
        pages.draw(page);
        drawn = page;
        // When pageDone returns false, rendering stops after the page it was just told of.
        if (pageDone && !pageDone(page, pages.count()))
            break;
    }
    return drawn;
}

ReportRenderer::Pages::Pages(QPainter& painter, QPagedPaintDevice& device, const ReportLayout& layout,
                             const ReportData& data)
    : m_painter(painter), m_device(device), m_layout(layout), m_data(data) {
    installFontSubstitution();
    const QRectF paint = device.pageLayout().paintRect(QPageLayout::Point);
    // This is the printable height in twips, rounded down; the page footer's position is measured
    // up from it.
    m_printableHeight = qFloor(paint.height() * kTwipsPerPoint);
    const int room = m_printableHeight - layout.pageHeader.height - layout.pageFooter.height;

    painter.save();
    // Work in twips from the top left of the printable area.
    painter.scale(device.logicalDpiX() / 1440.0, device.logicalDpiY() / 1440.0);
    QPen pen(Qt::black);
    pen.setWidthF(10); // half a point
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);

    // Rows are measured on the painter's own device, so the heights match the metrics used when
    // drawing.
    m_pages =
        ReportPagination::paginate(flowOf(painter.device(), layout, data), room, layout.groupHeader.height);
}

ReportRenderer::Pages::~Pages() {
    // This undoes the constructor's save, removing the twips scale and pen from a painter the
    // caller may keep using.
    m_painter.restore();
}

void ReportRenderer::Pages::draw(int page) {
    const ReportLayout& layout = m_layout;
    const ReportData& data = m_data;
    QPainter& painter = m_painter;
    const int pages = count();
    // Page 1 uses the page the painter began on, or the one the caller just opened, and later
    // pages each start a new one.
    if (page > 1)
        m_device.newPage();
    drawSection(painter, layout, layout.pageHeader, QPointF(0, 0), layout.pageHeader.height, data, {}, page,
                pages);
    qreal y = layout.pageHeader.height;
    // Pages are numbered from 1, while m_pages is indexed from 0.
    for (const ReportPagination::Band& band : m_pages[page - 1]) {
        BandValues values;
        // Row bands use the Detail section; headings use the group header with their heading text,
        // and totals use the report footer.
        const ReportLayout::Section* section = &layout.detail;
        switch (band.kind) {
        case ReportPagination::Kind::GroupHeading:
            section = &layout.groupHeader;
            values.heading = headingOf(data.groups[band.group], band.continued);
            break;
        case ReportPagination::Kind::Row:
            values.row = band.row;
            break;
        case ReportPagination::Kind::Totals:
            section = &layout.reportFooter;
            break;
        }
        drawSection(painter, layout, *section, QPointF(0, y), band.height, data, values, page, pages);
        y += band.height;
    }
    // The footer sits at the bottom of the printable area, not after the last band, so it is in
    // the same place on every page.
    drawSection(painter, layout, layout.pageFooter, QPointF(0, m_printableHeight - layout.pageFooter.height),
                layout.pageFooter.height, data, {}, page, pages);
}
