/*
 * Reads a PDF back through poppler's pdfinfo, pdftotext and pdffonts. Each runs as its own
 * process, and its standard output is parsed with regular expressions or returned as is. A tool
 * that cannot start or runs past a minute yields empty output, which callers see as -1, an empty
 * string or no words.
 */
#include "PdfText.h"

#include <QProcess>
#include <QRegularExpression>

namespace {

// Waits up to 60 seconds; on timeout or a failed start the result is empty. Only standard output
// is returned.
QString run(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000))
        return QString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

// &amp; is replaced last, so an escaped "&amp;lt;" becomes the text "&lt;" rather than "<".
QString unescape(const QString& s) {
    QString t = s;
    t.replace(QLatin1String("&lt;"), QLatin1String("<"));
    t.replace(QLatin1String("&gt;"), QLatin1String(">"));
    t.replace(QLatin1String("&quot;"), QLatin1String("\""));
    t.replace(QLatin1String("&apos;"), QLatin1String("'"));
    t.replace(QLatin1String("&amp;"), QLatin1String("&"));
    return t;
}

} // namespace

int PdfText::pageCount(const QString& pdf) {
    const QRegularExpression re(QStringLiteral("Pages:\\s+(\\d+)"));
    const auto m = re.match(run(QStringLiteral("pdfinfo"), {pdf}));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

QString PdfText::pageSize(const QString& pdf) {
    const QRegularExpression re(QStringLiteral("Page size:\\s+([^\\n]+)"));
    const auto m = re.match(run(QStringLiteral("pdfinfo"), {pdf}));
    return m.hasMatch() ? m.captured(1).trimmed() : QString();
}

// -f and -l name the same page, so only that page is extracted; "-" sends the text to standard
// output.
QString PdfText::page(const QString& pdf, int page) {
    return run(QStringLiteral("pdftotext"),
               {QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"), QString::number(page),
                QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf, QStringLiteral("-")});
}

QVector<PdfText::Word> PdfText::words(const QString& pdf, int page) {
    const QString xml = run(QStringLiteral("pdftotext"),
                            {QStringLiteral("-bbox"), QStringLiteral("-f"), QString::number(page),
                             QStringLiteral("-l"), QString::number(page), QStringLiteral("-enc"),
                             QStringLiteral("UTF-8"), pdf, QStringLiteral("-")});
    // The pattern expects the four attributes in the order xMin, yMin, xMax, yMax. A word not
    // written in exactly that shape is skipped.
    const QRegularExpression re(
        QStringLiteral("<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" "
                       "yMax=\"([\\d.]+)\">([^<]*)</word>"));
    QVector<Word> out;
    auto it = re.globalMatch(xml);
    while (it.hasNext()) {
        const auto m = it.next();
        const qreal x0 = m.captured(1).toDouble(), y0 = m.captured(2).toDouble();
        const qreal x1 = m.captured(3).toDouble(), y1 = m.captured(4).toDouble();
        out.append({unescape(m.captured(5)), QRectF(QPointF(x0, y0), QPointF(x1, y1))});
    }
    return out;
}

QString PdfText::fonts(const QString& pdf) {
    return run(QStringLiteral("pdffonts"), {pdf});
}
