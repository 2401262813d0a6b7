#include "pricelist/CsvReader.h"

#include "pricelist/PriceListError.h"
#include "store/AnsiCodec.h"

#include <QFile>
#include <QStringDecoder>

TableFile::Sheet CsvReader::read(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw PriceListError(path, 0, QString(),
                             QStringLiteral("読み込めません（%1）").arg(file.errorString()));
    return parse(file.readAll(), path);
}

QString CsvReader::decode(const QByteArray& bytes) {
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.constData() + 3, bytes.size() - 3);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    return AnsiCodec::decode(bytes);
}

TableFile::Sheet CsvReader::parse(const QByteArray& bytes, const QString& nameForErrors) {
    TableFile::Sheet sheet;
    sheet.text = decode(bytes);
    // A field is read where it stands; a quoted one is unquoted in place (its text is never longer
    // than what it is read from), so the cells need no text of their own.
    const qsizetype n = sheet.text.size();
    if (n > TableFile::kMaxText)
        throw PriceListError(nameForErrors, 0, QString(), QStringLiteral("ファイルが大きすぎます"));
    QChar* const p = sheet.text.data();
    qsizetype separators = 0; // at most one cell more than there are commas and line ends
    for (qsizetype k = 0; k < n; ++k)
        separators += p[k] == QLatin1Char(',') || p[k] == QLatin1Char('\n') || p[k] == QLatin1Char('\r');
    sheet.cells.reserve(separators + 2);
    int line = 1;
    qsizetype i = 0;
    bool rowOpen = false; // something of the current row has been read
    while (i < n) {
        const qsizetype begin = i;
        qsizetype w = i; // end of the field's text
        if (p[i] == QLatin1Char('"')) {
            const int quoteLine = line;
            ++i;
            for (;;) {
                if (i >= n)
                    throw PriceListError(nameForErrors, quoteLine, QString(),
                                         QStringLiteral("引用符（\"）が閉じていません"));
                if (p[i] == QLatin1Char('"')) {
                    if (i + 1 < n && p[i + 1] == QLatin1Char('"')) {
                        p[w++] = QLatin1Char('"');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                if (p[i] == QLatin1Char('\n'))
                    ++line;
                p[w++] = p[i++];
            }
            // text after the closing quote belongs to the field, as spreadsheets read it
            while (i < n && p[i] != QLatin1Char(',') && p[i] != QLatin1Char('\r') &&
                   p[i] != QLatin1Char('\n'))
                p[w++] = p[i++];
        } else {
            while (i < n && p[i] != QLatin1Char(',') && p[i] != QLatin1Char('\r') &&
                   p[i] != QLatin1Char('\n'))
                ++i;
            w = i;
        }
        sheet.addCell(begin, w - begin);
        rowOpen = true;
        if (i < n && p[i] == QLatin1Char(',')) {
            ++i;
            if (i == n)
                sheet.addCell(i, 0);
            continue;
        }
        // end of the row
        if (i < n && p[i] == QLatin1Char('\r'))
            ++i;
        if (i < n && p[i] == QLatin1Char('\n'))
            ++i;
        ++line;
        sheet.endRow();
        rowOpen = false;
    }
    if (rowOpen)
        sheet.endRow();
    return sheet;
}
