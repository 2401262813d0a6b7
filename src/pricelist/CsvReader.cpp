#include "pricelist/CsvReader.h"

#include "pricelist/PriceListError.h"
#include "store/AnsiCodec.h"

#include <QFile>
#include <QStringDecoder>

QVector<QStringList> CsvReader::read(const QString& path) {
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

QVector<QStringList> CsvReader::parse(const QByteArray& bytes, const QString& nameForErrors) {
    const QString text = decode(bytes);
    const QChar* p = text.constData();
    const qsizetype n = text.size();
    QVector<QStringList> rows;
    QStringList row;
    int line = 1;
    qsizetype i = 0;
    bool rowOpen = false; // something of the current row has been read
    while (i < n) {
        QString field;
        if (p[i] == QLatin1Char('"')) {
            const int quoteLine = line;
            ++i;
            qsizetype from = i;
            for (;;) {
                if (i >= n)
                    throw PriceListError(nameForErrors, quoteLine, QString(),
                                         QStringLiteral("引用符（\"）が閉じていません"));
                if (p[i] == QLatin1Char('"')) {
                    field.append(p + from, i - from);
                    if (i + 1 < n && p[i + 1] == QLatin1Char('"')) {
                        field += QLatin1Char('"');
                        i += 2;
                        from = i;
                        continue;
                    }
                    ++i;
                    break;
                }
                if (p[i] == QLatin1Char('\n'))
                    ++line;
                ++i;
            }
            // text after the closing quote belongs to the field, as spreadsheets read it
            const qsizetype rest = i;
            while (i < n && p[i] != QLatin1Char(',') && p[i] != QLatin1Char('\r') &&
                   p[i] != QLatin1Char('\n'))
                ++i;
            field.append(p + rest, i - rest);
        } else {
            const qsizetype from = i;
            while (i < n && p[i] != QLatin1Char(',') && p[i] != QLatin1Char('\r') &&
                   p[i] != QLatin1Char('\n'))
                ++i;
            field = QString(p + from, i - from);
        }
        row.append(field);
        rowOpen = true;
        if (i < n && p[i] == QLatin1Char(',')) {
            ++i;
            if (i == n)
                row.append(QString());
            continue;
        }
        // end of the row
        if (i < n && p[i] == QLatin1Char('\r'))
            ++i;
        if (i < n && p[i] == QLatin1Char('\n'))
            ++i;
        ++line;
        const qsizetype width = row.size();
        rows.append(std::move(row));
        row = QStringList();
        row.reserve(width);
        rowOpen = false;
    }
    if (rowOpen)
        rows.append(row);
    return rows;
}
