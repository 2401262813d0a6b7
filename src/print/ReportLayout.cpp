#include "print/ReportLayout.h"

#include "app/PreparationRole.h"

namespace {

using Kind = ReportLayout::Kind;
using Item = ReportLayout::Item;

constexpr int kInner = 10;
constexpr int kRuleWidth = 10545;
constexpr int kRowHeight = 420;
constexpr int kHeadingTop = 1140;

// Left edges of the table's columns and its right edge.
constexpr int kBoundaries[] = {0,    705,  1140, 1425, 1710, 4005, 5700, 6555,
                               7255, 7935, 8605, 9025, 9460, 9880, 10545};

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
    for (int x : kBoundaries)
        items.append(line(x, top, 0, kRowHeight));
}

ReportLayout makeStockpileReport() {
    const auto left = Qt::AlignLeft | Qt::AlignVCenter;
    const auto centre = Qt::AlignHCenter | Qt::AlignVCenter;
    const auto right = Qt::AlignRight | Qt::AlignVCenter;

    ReportLayout r;
    r.fontFamily = QStringLiteral("ＭＳ Ｐゴシック");
    r.fontPoints = 9;
    r.width = 10560;
    r.margin = 700;

    r.reportHeader = {QStringLiteral("Header"), 0, {}};
    r.reportFooter = {QStringLiteral("Footer"), 0, {}};

    // Page Header: title, the 一般名 row, the column headings.
    auto& ph = r.pageHeader;
    ph.name = QStringLiteral("PageHeader");
    ph.height = 1560;
    Item title = label(QStringLiteral("備蓄医薬品一覧"), 0, 0, 9030, 390, 15.75, left, 0);
    title.name = QStringLiteral("TitleLbl");
    ph.items.append(title);
    ph.items.append(label(QStringLiteral("一般名"), 0, 570, 1155, 285, 12, centre));
    ph.items.append(field(Kind::Field, QStringLiteral("HName"), 1140, 570, 9420, 285, 12, left));
    Item frame = line(0, 570, 10560, 300);
    frame.kind = Kind::Box;
    ph.items.append(frame);
    ph.items.append(line(1140, 570, 0, 300));

    struct Column {
        const char* heading;
        int headLeft, headWidth;
        const char* field;
        int fieldLeft, fieldWidth;
        qreal fieldPoints;
        Qt::Alignment fieldAlign;
    };
    const Column columns[] = {
        {"剤形", 0, 720, "GZaikei", 0, 720, 6.75, centre},
        {"製剤特性", 705, 435, "GTokusei", 705, 435, 8.25, centre},
        {"ｽﾃ ｯﾌﾟ", 1140, 300, "GStep", 1140, 300, 8.25, centre},
        {"標準", 1425, 300, "GBasic", 1425, 315, 8.25, centre},
        {"販売名", 1710, 2290, "GHName", 1710, 2290, 9, left},
        {"会社名", 4005, 1730, "GCorp", 3990, 1730, 8.25, left},
        {"含量", 5700, 870, "GGanyu", 5700, 870, 8.25, centre},
        {"単位薬価", 6555, 690, "GYakka", 6555, 670, 8.25, right},
        {"１日薬価 （最小）", 7255, 680, "GYakkaL", 7255, 660, 8.25, right},
        {"１日薬価 （最大）", 7935, 680, "GYakkaH", 7935, 660, 8.25, right},
        {"区分", 8605, 435, "GKohatsu", 8605, 435, 8.25, centre},
        {"規格", 9025, 450, "GKikaku", 9025, 450, 8.25, centre},
        {"公示 承認", 9460, 435, "GShonin", 9460, 435, 8.25, centre},
        {"単位当り薬価差額", 9880, 680, "GBichiku", 9880, 660, 8.25, right},
    };
    for (const Column& c : columns)
        ph.items.append(label(QString::fromUtf8(c.heading), c.headLeft, kHeadingTop, c.headWidth, kRowHeight,
                              8.25, centre));
    ph.items.append(line(0, kHeadingTop, kRuleWidth, 0));
    ph.items.append(line(0, kHeadingTop + kRowHeight, kRuleWidth, 0));
    addRules(ph.items, kHeadingTop);

    // Detail: one ruled row per record.
    auto& d = r.detail;
    d.name = QStringLiteral("Detail");
    d.height = kRowHeight;
    for (const Column& c : columns)
        d.items.append(field(Kind::DataField, QString::fromLatin1(c.field), c.fieldLeft, 0, c.fieldWidth,
                             kRowHeight, c.fieldPoints, c.fieldAlign));
    addRules(d.items, 0);
    d.items.append(line(0, kRowHeight, kRuleWidth, 0));

    // Page Footer: pharmacy data and the page number.
    auto& pf = r.pageFooter;
    pf.name = QStringLiteral("PageFooter");
    pf.height = 1155;
    pf.items.append(label(PreparationRole::legend(), 0, 0, 10560, 285, 7, left));
    pf.items.append(label(QString(), 0, 285, 1140, 300, 9, centre));
    Item name = field(Kind::Field, QStringLiteral("BName"), 1140, 285, 9420, 300, 12, left);
    name.bold = true;
    pf.items.append(name);
    pf.items.append(label(QStringLiteral("所在地"), 0, 570, 1140, 300, 9, centre));
    pf.items.append(field(Kind::Field, QStringLiteral("BAddress"), 1140, 570, 9420, 300, 9, left));
    pf.items.append(label(QStringLiteral("電話番号"), 0, 855, 1140, 300, 9, centre));
    pf.items.append(field(Kind::Field, QStringLiteral("BTel"), 1140, 855, 4860, 300, 9, left));
    Item pageNo = field(Kind::Expression, QStringLiteral("FooterRight"), 5985, 855, 4512, 300, 9.75, right);
    pageNo.text = QStringLiteral("\"ページ \" & [Page] & \" / \" & [Pages]");
    pageNo.margin = 0;
    pf.items.append(pageNo);
    return r;
}

} // namespace

const ReportLayout& ReportLayout::stockpileReport() {
    static const ReportLayout layout = makeStockpileReport();
    return layout;
}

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
