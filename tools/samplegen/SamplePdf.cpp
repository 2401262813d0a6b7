#include "SamplePdf.h"

#include <QVector>

namespace {

// PDF string literal: backslash, parentheses escaped; anything outside printable ASCII dropped.
QByteArray literal(const QString& text) {
    // Backslash and parentheses are escaped because they end or escape a PDF string.
    QByteArray out = "(";
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x20 || u > 0x7E)
            continue;
        if (u == '\\' || u == '(' || u == ')')
            out += '\\';
        out += static_cast<char>(u);
    }
    return out + ")";
}

} // namespace

QByteArray SamplePdf::document(const QStringList& lines) {
    // The page text starts 72 points from the left and 760 from the bottom; T* after each line
    // moves down by the 22-point leading.
    QByteArray content = "BT\n/F1 18 Tf\n72 760 Td\n22 TL\n";
    for (const QString& line : lines)
        content += literal(line) + " Tj T*\n";
    content += "ET\n";

    const QVector<QByteArray> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font << /F1 4 0 R >> >> "
        "/Contents 5 0 R >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
        "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content + "endstream",
    };
    QByteArray pdf = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
    QVector<qsizetype> offsets;
    for (int i = 0; i < objects.size(); ++i) {
        // The offset is taken before the object is appended, so it points at the object's header.
        offsets.append(pdf.size());
        pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const qsizetype xref = pdf.size();
    pdf += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (const qsizetype off : offsets)
        pdf += QByteArray::number(off).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}
