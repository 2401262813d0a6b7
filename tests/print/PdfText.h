#pragma once

#include <QRectF>
#include <QString>
#include <QVector>

// Reads back a PDF with poppler's command-line tools.
class PdfText {
public:
    struct Word {
        QString text;
        QRectF box; // points from the page's top left
    };
    static int pageCount(const QString& pdf);
    static QString pageSize(const QString& pdf);
    // The text of one page (1-based).
    static QString page(const QString& pdf, int page);
    // The words of one page with their boxes.
    static QVector<Word> words(const QString& pdf, int page);
    static QString fonts(const QString& pdf);
};
