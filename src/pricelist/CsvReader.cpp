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
    QVector<QStringList> rows;
    QStringList row;
    QString field;
    bool quoted = false;
    bool any = false; // the current row has begun
    int line = 1, quoteLine = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c == QLatin1Char('"')) {
                if (i + 1 < n && text[i + 1] == QLatin1Char('"')) {
                    field += c;
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                if (c == QLatin1Char('\n'))
                    ++line;
                field += c;
            }
            continue;
        }
        if (c == QLatin1Char('"')) {
            quoted = true;
            quoteLine = line;
            any = true;
        } else if (c == QLatin1Char(',')) {
            row.append(field);
            field.clear();
            any = true;
        } else if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            if (c == QLatin1Char('\r') && i + 1 < n && text[i + 1] == QLatin1Char('\n'))
                ++i;
            row.append(field);
            field.clear();
            rows.append(row);
            row.clear();
            any = false;
            ++line;
        } else {
            field += c;
            any = true;
        }
    }
    if (quoted)
        throw PriceListError(nameForErrors, quoteLine, QString(),
                             QStringLiteral("引用符（\"）が閉じていません"));
    if (any || !field.isEmpty()) {
        row.append(field);
        rows.append(row);
    }
    return rows;
}
