/*
 * Builds the two report layouts as items placed by left, top, width and height within their
 * sections: a single-group list whose page header names the generic, and a continuous list whose
 * groups each open with a shaded heading band. Both share the 14-column grid drawn from
 * kBoundaries and kColumns, for the heading row and for the Detail row, and the same page footer.
 * Each layout is built once, on first request, into a function-local static and returned by
 * reference. evaluate turns the footer's page expression into text.
 */
#include "print/ReportLayout.h"

#include "app/PreparationRole.h"

#include <iterator>

namespace {

using Kind = ReportLayout::Kind;
using Item = ReportLayout::Item;

// Default inner margin of a label; the title and the page-number field use 0, the group heading
// 60.
constexpr int kInner = 10;
// Equals the last entry of kBoundaries, so the horizontal rules end at the table's right edge.
constexpr int kRuleWidth = 10545;
constexpr int kRowHeight = 420;
constexpr int kHeadingHeight = 420;

// Left edges of the table's columns and its right edge. 規格 and 公示 承認 are wide enough for
// their values in a readable size, 区分 for a five-character mark (準先発品○), 会社名 for a
// ten-character company on one line.
constexpr int kBoundaries[] = {0,    600,  1020, 1350, 1620, 3300, 4700, 5400,
                               6100, 6740, 7380, 8100, 9100, 9980, 10545};

// Fields reuse this with empty text, their own kind and a name.
Item label(const QString& text, int l, int t, int w, int h, qreal pt, Qt::Alignment a, int margin = kInner) {
    Item i;
    i.kind = Kind::Label;
    i.text = text;
    i.left = l;
    i.top = t;
    i.width = w;
    i.height = h;
    i.fontPoints = pt;
    i.alignment = a;
    i.margin = margin;
    return i;
}

Item field(Kind kind, const QString& name, int l, int t, int w, int h, qreal pt, Qt::Alignment a) {
    Item i = label(QString(), l, t, w, h, pt, a);
    i.kind = kind;
    i.name = name;
    return i;
}

// A width of 0 serves as a vertical rule and a height of 0 as a horizontal one; the layouts turn
// some of these into boxes by changing the kind.
Item line(int l, int t, int w, int h) {
    Item i;
    i.kind = Kind::Line;
    i.left = l;
    i.top = t;
    i.width = w;
    i.height = h;
    return i;
}

void addRules(QVector<Item>& items, int top) {
    // One vertical rule, one row high, at each of the 15 boundaries, the left and right edges
    // included.
    for (int x : kBoundaries)
        items.append(line(x, top, 0, kRowHeight));
}

const auto kLeft = Qt::AlignLeft | Qt::AlignVCenter;
const auto kCentre = Qt::AlignHCenter | Qt::AlignVCenter;
const auto kRight = Qt::AlignRight | Qt::AlignVCenter;

// wholeWords is cleared only for 販売名 and 会社名; field names are the print file's header names, with
// GName not among them.
struct Column {
    const char* heading;
    const char* field;
    qreal fieldPoints;
    Qt::Alignment fieldAlign;
    bool wholeWords;
};
// In the order of kBoundaries.
const Column kColumns[] = {
    {"剤形", "GZaikei", 7.5, kCentre, true},
    {"製剤\n特性", "GTokusei", 7.5, kCentre, true},
    {"ステ\nップ", "GStep", 8, kCentre, true},
    {"標準", "GBasic", 8, kCentre, true},
    {"販売名", "GHName", 9, kLeft, false},
    {"会社名", "GCorp", 8, kLeft, false},
    {"含量", "GGanyu", 8, kCentre, true},
    {"単位薬価", "GYakka", 8, kRight, true},
    {"１日薬価\n（最小）", "GYakkaL", 8, kRight, true},
    {"１日薬価\n（最大）", "GYakkaH", 8, kRight, true},
    {"区分", "GKohatsu", 8, kCentre, true},
    {"規格", "GKikaku", 8, kCentre, true},
    {"公示 承認", "GShonin", 7.5, kCentre, true},
    {"単位当り\n薬価差額", "GBichiku", 8, kRight, true},
};

void addHeadings(QVector<Item>& items, int top) {
    // kBoundaries holds one entry more than kColumns, so c + 1 stays in range and each width is
    // the gap to the next boundary, e.g. 販売名 spans 1620 to 3300, 1680 wide.
    for (size_t c = 0; c < std::size(kColumns); ++c) {
        Item heading = label(QString::fromUtf8(kColumns[c].heading), kBoundaries[c], top,
                             kBoundaries[c + 1] - kBoundaries[c], kRowHeight, 7.5, kCentre);
        heading.wholeWords = true;
        items.append(heading);
    }
    // Rules above and below the heading row; each Detail row adds only its own bottom rule.
    items.append(line(0, top, kRuleWidth, 0));
    items.append(line(0, top + kRowHeight, kRuleWidth, 0));
    addRules(items, top);
}

void addDetail(ReportLayout& r) {
    auto& d = r.detail;
    d.name = QStringLiteral("Detail");
    d.height = kRowHeight;
    for (size_t c = 0; c < std::size(kColumns); ++c) {
        // Each field sits at top 0 and spans the section's whole row height.
        Item value = field(Kind::DataField, QString::fromLatin1(kColumns[c].field), kBoundaries[c], 0,
                           kBoundaries[c + 1] - kBoundaries[c], kRowHeight, kColumns[c].fieldPoints,
                           kColumns[c].fieldAlign);
        value.wholeWords = kColumns[c].wholeWords;
        d.items.append(value);
    }
    addRules(d.items, 0);
    d.items.append(line(0, kRowHeight, kRuleWidth, 0));
}

// The print date at the top right of every page.
void addPrintDate(ReportLayout::Section& section) {
    // Right edge 6045 + 4500 = 10545, flush with the table.
    section.items.append(field(Kind::Field, QStringLiteral("PrintDate"), 6045, 0, 4500, 390, 9, kRight));
}

void addPageFooter(ReportLayout& r) {
    auto& pf = r.pageFooter;
    pf.name = QStringLiteral("PageFooter");
    pf.height = 1155;
    pf.items.append(label(PreparationRole::legend(), 0, 0, 10560, 285, 7, kLeft));
    // An empty label fills the cell left of BName, in the column of the 所在地 and 電話番号 labels.
    pf.items.append(label(QString(), 0, 285, 1140, 300, 9, kCentre));
    Item name = field(Kind::Field, QStringLiteral("BName"), 1140, 285, 9420, 300, 12, kLeft);
    name.bold = true;
    pf.items.append(name);
    pf.items.append(label(QStringLiteral("所在地"), 0, 570, 1140, 300, 9, kCentre));
    pf.items.append(field(Kind::Field, QStringLiteral("BAddress"), 1140, 570, 9420, 300, 9, kLeft));
    pf.items.append(label(QStringLiteral("電話番号"), 0, 855, 1140, 300, 9, kCentre));
    pf.items.append(field(Kind::Field, QStringLiteral("BTel"), 1140, 855, 4860, 300, 9, kLeft));
    // Its text takes the form evaluate reads: quoted literals and [Page], [Pages] joined by "&".
    Item pageNo = field(Kind::Expression, QStringLiteral("FooterRight"), 5985, 855, 4512, 300, 9.75, kRight);
    pageNo.text = QStringLiteral("\"ページ \" & [Page] & \" / \" & [Pages]");
    pageNo.margin = 0;
    pf.items.append(pageNo);
}

// Report header, report footer and group header start with height 0 and no items; the single-group
// layout leaves its group header that way.
ReportLayout baseLayout() {
    ReportLayout r;
    r.fontFamily = QStringLiteral("ＭＳ Ｐゴシック");
    r.fontPoints = 9;
    r.width = 10560;
    r.margin = 700;
    r.reportHeader = {QStringLiteral("Header"), 0, {}};
    r.reportFooter = {QStringLiteral("Footer"), 0, {}};
    r.groupHeader = {QStringLiteral("GroupHeader"), 0, {}};
    return r;
}

Item title() {
    Item t = label(QStringLiteral("備蓄医薬品一覧"), 0, 0, 6000, 390, 15.75, kLeft, 0);
    t.name = QStringLiteral("TitleLbl");
    return t;
}

ReportLayout makeStockpileReport() {
    ReportLayout r = baseLayout();
    // Page Header: title and print date, the 一般名 row, the column headings.
    auto& ph = r.pageHeader;
    ph.name = QStringLiteral("PageHeader");
    // 1560 is the heading row's top, 1140, plus one row of 420; the 一般名 box spans 570 to 870.
    ph.height = 1560;
    ph.items.append(title());
    addPrintDate(ph);
    ph.items.append(label(QStringLiteral("一般名"), 0, 570, 1155, 285, 12, kCentre));
    ph.items.append(field(Kind::Field, QStringLiteral("HName"), 1140, 570, 9420, 285, 12, kLeft));
    Item frame = line(0, 570, 10560, 300);
    frame.kind = Kind::Box;
    ph.items.append(frame);
    ph.items.append(line(1140, 570, 0, 300));
    addHeadings(ph.items, 1140);
    addDetail(r);
    addPageFooter(r);
    return r;
}

ReportLayout makeContinuousReport() {
    ReportLayout r = baseLayout();
    auto& ph = r.pageHeader;
    ph.name = QStringLiteral("PageHeader");
    // 990 is the heading top, 570, plus one row; HScope fills the band from 390 to 570 under the
    // title.
    ph.height = 990;
    ph.items.append(title());
    addPrintDate(ph);
    ph.items.append(field(Kind::Field, QStringLiteral("HScope"), 0, 390, 10545, 180, 9, kLeft));
    addHeadings(ph.items, 570);

    // Each group: category and name on a shaded band, framed like the rows.
    auto& gh = r.groupHeader;
    gh.name = QStringLiteral("GroupHeader");
    gh.height = kHeadingHeight;
    // The Shade box is as wide as the table and as high as the heading field added after it over
    // the same rectangle.
    Item band = line(0, 0, kRuleWidth, kHeadingHeight);
    band.kind = Kind::Box;
    band.name = QStringLiteral("Shade");
    gh.items.append(band);
    Item heading =
        field(Kind::Field, QStringLiteral("GroupHeading"), 0, 0, kRuleWidth, kHeadingHeight, 10, kLeft);
    heading.bold = true;
    heading.margin = 60;
    gh.items.append(heading);

    addDetail(r);

    auto& rf = r.reportFooter;
    // 480 covers the 60 offset of Totals plus its 420 height.
    rf.height = 480;
    Item totals = field(Kind::Field, QStringLiteral("Totals"), 0, 60, kRuleWidth, 420, 10.5, kRight);
    totals.bold = true;
    rf.items.append(totals);
    addPageFooter(r);
    return r;
}

} // namespace

const ReportLayout& ReportLayout::stockpileReport() {
    static const ReportLayout layout = makeStockpileReport();
    return layout;
}

const ReportLayout& ReportLayout::continuousStockpileReport() {
    static const ReportLayout layout = makeContinuousReport();
    return layout;
}

// Reads quoted literals and [Page] or [Pages]; other bracket words add nothing, and characters
// outside quotes and brackets are skipped. An unclosed quote or bracket runs to the end. Example:
// the footer's expression at page 2 of 5 gives "ページ 2 / 5".
QString ReportLayout::evaluate(const QString& expression, int page, int pages) {
    QString out;
    const qsizetype n = expression.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = expression[i];
        if (c == QLatin1Char('"')) {
            const qsizetype end = expression.indexOf(QLatin1Char('"'), i + 1);
            const qsizetype stop = end < 0 ? n : end;
            out += QStringView(expression).mid(i + 1, stop - i - 1);
            i = stop + 1;
        } else if (c == QLatin1Char('[')) {
            const qsizetype end = expression.indexOf(QLatin1Char(']'), i + 1);
            const qsizetype stop = end < 0 ? n : end;
            const QStringView word = QStringView(expression).mid(i + 1, stop - i - 1);
            if (word == QLatin1String("Page"))
                out += QString::number(page);
            else if (word == QLatin1String("Pages"))
                out += QString::number(pages);
            i = stop + 1;
        } else {
            ++i; // "&" and spaces between terms
        }
    }
    return out;
}
