#pragma once

#include <QString>
#include <QVector>
#include <Qt>

// The stored layout of the stockpile report. Positions and sizes are twips (1/1440 inch),
// relative to the top left of the item's section; font sizes are points.
class ReportLayout {
public:
    enum class Kind {
        Label,      // fixed text
        Field,      // text set by the program through the field's name
        DataField,  // the Detail row's value of the CSV column named like the field
        Expression, // text computed per page from an expression such as "ページ " & [Page]
        Line,       // a ruled line; width or height 0
        Box,        // a rectangle frame
    };
    struct Item {
        Kind kind = Kind::Label;
        QString name;
        QString text; // label text or expression
        int left = 0;
        int top = 0;
        int width = 0;
        int height = 0;
        qreal fontPoints = 9;
        bool bold = false;
        Qt::Alignment alignment = Qt::AlignLeft;
        int margin = 0; // inner margin on each side
        // The value is set smaller rather than broken inside a word (規格, 後発品, prices); words
        // are split only at spaces and line ends.
        bool wholeWords = false;
    };
    struct Section {
        QString name;
        int height = 0;
        QVector<Item> items;
    };

    QString fontFamily;
    qreal fontPoints = 9;
    int width = 0;
    int margin = 0; // on all four sides
    Section detail;
    Section reportHeader;
    Section reportFooter;
    Section pageHeader;
    Section pageFooter;
    // A continuous report's heading of each ingredient group, in the flow (height 0: none).
    Section groupHeader;

    // The report "備蓄医薬品一覧" of one ingredient group.
    static const ReportLayout& stockpileReport();
    // The whole stockpile as one report: the groups headed in the flow, the totals at the end.
    static const ReportLayout& continuousStockpileReport();

    // Evaluates an expression of string literals and the names [Page] and [Pages] joined by &.
    static QString evaluate(const QString& expression, int page, int pages);
};
