#include "print/gui/ReportRenderer.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPen>

namespace {

constexpr qreal kTwipsPerPoint = 20.0;
constexpr qreal kSmallestPoints = 4.0;

QFont fontFor(const ReportLayout& layout, const ReportLayout::Item& item, qreal points) {
    QFont font(layout.fontFamily);
    // The painter works in twips, so a point is 20 units.
    font.setPixelSize(qMax(1, qRound(points * kTwipsPerPoint)));
    font.setBold(item.bold);
    font.setStyleStrategy(QFont::PreferOutline);
    return font;
}

// Text inside its box: wrapped at line-break opportunities where it does not fit on one line
// (anywhere, when a single word is wider than the box), and set smaller until it fits the box,
// so that nothing is cut off.
void drawText(QPainter& painter, const ReportLayout& layout, const ReportLayout::Item& item,
              const QPointF& origin, const QString& text) {
    if (text.isEmpty())
        return;
    const QRectF box(origin.x() + item.left + item.margin, origin.y() + item.top,
                     qMax(1, item.width - 2 * item.margin), item.height);
    const int align = int(item.alignment);
    auto fits = [&](const QFont& font, int flags) {
        const QRectF needed = QFontMetricsF(font, painter.device()).boundingRect(box, flags, text);
        return needed.height() <= box.height() + 0.5 && needed.width() <= box.width() + 0.5;
    };
    qreal points = item.fontPoints;
    QFont font = fontFor(layout, item, points);
    int flags = align | Qt::TextWordWrap;
    for (;;) {
        if (fits(font, align | Qt::TextWordWrap)) {
            flags = align | Qt::TextWordWrap;
            break;
        }
        if (fits(font, align | Qt::TextWrapAnywhere) || points <= kSmallestPoints) {
            flags = align | Qt::TextWrapAnywhere;
            break;
        }
        points -= 0.25;
        font = fontFor(layout, item, points);
    }
    painter.setFont(font);
    painter.drawText(box, flags, text);
}

void drawSection(QPainter& painter, const ReportLayout& layout, const ReportLayout::Section& section,
                 const QPointF& origin, const ReportData& data, qsizetype row, int page, int pages) {
    using Kind = ReportLayout::Kind;
    for (const auto& item : section.items) {
        switch (item.kind) {
        case Kind::Line:
            painter.drawLine(
                QPointF(origin.x() + item.left, origin.y() + item.top),
                QPointF(origin.x() + item.left + item.width, origin.y() + item.top + item.height));
            break;
        case Kind::Box:
            painter.drawRect(QRectF(origin.x() + item.left, origin.y() + item.top, item.width, item.height));
            break;
        case Kind::Label:
            drawText(painter, layout, item, origin, item.text);
            break;
        case Kind::Field:
            drawText(painter, layout, item, origin, data.fields.value(item.name));
            break;
        case Kind::DataField:
            drawText(painter, layout, item, origin, data.rows.value(row, item.name));
            break;
        case Kind::Expression:
            drawText(painter, layout, item, origin, ReportLayout::evaluate(item.text, page, pages));
            break;
        }
    }
}

} // namespace

void ReportRenderer::installFontSubstitution() {
    const QString family = ReportLayout::stockpileReport().fontFamily;
    if (!QFont::substitutes(family).contains(QStringLiteral("IPAPGothic")))
        QFont::insertSubstitution(family, QStringLiteral("IPAPGothic"));
}

void ReportRenderer::preparePage(QPagedPaintDevice& device, const ReportLayout& layout) {
    const qreal m = layout.margin / kTwipsPerPoint;
    device.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(m, m, m, m),
                                     QPageLayout::Point));
}

int ReportRenderer::rowsPerPage(const ReportLayout& layout, int printableHeight) {
    const int room = printableHeight - layout.pageHeader.height - layout.pageFooter.height;
    return qMax(1, room / qMax(1, layout.detail.height));
}

int ReportRenderer::pageCount(const ReportLayout& layout, int printableHeight, qsizetype rows) {
    const int perPage = rowsPerPage(layout, printableHeight);
    return qMax<qsizetype>(1, (rows + perPage - 1) / perPage);
}

int ReportRenderer::render(QPagedPaintDevice& device, const ReportLayout& layout, const ReportData& data,
                           const PageDone& pageDone) {
    QPainter painter;
    if (!painter.begin(&device))
        return -1;
    const int drawn = renderOn(painter, device, layout, data, pageDone);
    painter.end();
    return drawn;
}

int ReportRenderer::renderOn(QPainter& painter, QPagedPaintDevice& device, const ReportLayout& layout,
                             const ReportData& data, const PageDone& pageDone) {
    installFontSubstitution();
    const QRectF paint = device.pageLayout().paintRect(QPageLayout::Point);
    const int printableHeight = qFloor(paint.height() * kTwipsPerPoint);
    const int perPage = rowsPerPage(layout, printableHeight);
    const qsizetype rows = data.rows.rowCount();
    const int pages = pageCount(layout, printableHeight, rows);

    painter.save();
    // Work in twips from the top left of the printable area.
    painter.scale(device.logicalDpiX() / 1440.0, device.logicalDpiY() / 1440.0);
    QPen pen(Qt::black);
    pen.setWidthF(10); // half a point
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);

    int drawn = 0;
    for (int page = 1; page <= pages; ++page) {
        if (page > 1)
            device.newPage();
        drawSection(painter, layout, layout.pageHeader, QPointF(0, 0), data, -1, page, pages);
        qreal y = layout.pageHeader.height;
        const qsizetype first = qsizetype(page - 1) * perPage;
        const qsizetype last = qMin(rows, first + perPage);
        for (qsizetype r = first; r < last; ++r) {
            drawSection(painter, layout, layout.detail, QPointF(0, y), data, r, page, pages);
            y += layout.detail.height;
        }
        drawSection(painter, layout, layout.pageFooter,
                    QPointF(0, printableHeight - layout.pageFooter.height), data, -1, page, pages);
        drawn = page;
        if (pageDone && !pageDone(page, pages))
            break;
    }
    painter.restore();
    return drawn;
}
