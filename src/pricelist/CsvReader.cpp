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
    // read no more than the limit, whatever size the file claims
    const QByteArray bytes = file.read(TableFile::kMaxFileBytes + 1);
    if (bytes.size() > TableFile::kMaxFileBytes || file.size() > TableFile::kMaxFileBytes)
        throw PriceListError(
            path, 0, QString(),
            QStringLiteral("ファイルが大きすぎます（上限 %1 MiB）").arg(TableFile::kMaxFileBytes >> 20));
    return parse(bytes, path);
}

namespace {

// Well-formed UTF-8 without noncharacters, decoded in one pass; false (and out unspecified) at
// anything else, which the library's decoder then judges. The lists are mostly three-byte
// characters, where this is several times faster than the general decoder.
bool decodePlainUtf8(QByteArrayView bytes, QString& out) {
    out.resize(bytes.size());
    char16_t* dst = reinterpret_cast<char16_t*>(out.data());
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* const end = p + bytes.size();
    const auto continuation = [](unsigned char c) { return (c & 0xC0) == 0x80; };
    while (p < end) {
        const unsigned char b = *p;
        if (b < 0x80) {
            *dst++ = b;
            ++p;
        } else if (b >= 0xC2 && b <= 0xDF) {
            if (end - p < 2 || !continuation(p[1]))
                return false;
            *dst++ = static_cast<char16_t>(((b & 0x1F) << 6) | (p[1] & 0x3F));
            p += 2;
        } else if (b >= 0xE0 && b <= 0xEF) {
            if (end - p < 3 || !continuation(p[1]) || !continuation(p[2]))
                return false;
            const char32_t c = ((b & 0x0F) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F);
            // overlong forms, surrogates and noncharacters go to the general decoder
            if (c < 0x800 || (c >= 0xD800 && c <= 0xDFFF) || (c >= 0xFDD0 && c <= 0xFDEF) || c >= 0xFFFE)
                return false;
            *dst++ = static_cast<char16_t>(c);
            p += 3;
        } else {
            return false; // four-byte characters are rare in the lists: the general decoder reads them
        }
    }
    out.truncate(dst - reinterpret_cast<const char16_t*>(out.constData()));
    return true;
}

} // namespace

QString CsvReader::decode(const QByteArray& bytes) {
    QString text;
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        const QByteArrayView rest(bytes.constData() + 3, bytes.size() - 3);
        return decodePlainUtf8(rest, text) ? text : QString::fromUtf8(rest);
    }
    if (decodePlainUtf8(bytes, text))
        return text;
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    text = utf8.decode(bytes);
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
        throw PriceListError(
            nameForErrors, 0, QString(),
            QStringLiteral("ファイルが大きすぎます（上限 %1 MiB）").arg(TableFile::kMaxFileBytes >> 20));
    QChar* const p = sheet.text.data();
    qsizetype separators = 0; // at most one cell more than there are commas and line ends
    for (qsizetype k = 0; k < n; ++k)
        separators += p[k] == QLatin1Char(',') || p[k] == QLatin1Char('\n') || p[k] == QLatin1Char('\r');
    // then written through a pointer, and cut to size at the end
    const qsizetype capacity = std::min(separators + 2, TableFile::kMaxCells);
    sheet.cells.resize(capacity);
    TableFile::Sheet::Cell* const cells = sheet.cells.data();
    qsizetype cellCount = 0;
    int line = 1;
    int rowLine = 1;            // where the current row starts: what messages name
    qsizetype rowBegin = 0;     // its first character
    qsizetype rowFirstCell = 0; // its first cell
    const auto tooMuch = [&](const QString& column, const QString& detail) {
        return PriceListError(nameForErrors, rowLine, column, detail);
    };
    const auto addCell = [&](qsizetype begin, qsizetype size) {
        const qsizetype column = cellCount - rowFirstCell;
        if (column >= TableFile::kMaxColumns)
            throw tooMuch(QString(), QStringLiteral("列が多すぎます（上限 %1 列）")
                                         .arg(TableFile::number(TableFile::kMaxColumns)));
        if (size > TableFile::kMaxCellChars)
            throw tooMuch(TableFile::columnName(column),
                          QStringLiteral("セルの文字が多すぎます（%1 文字、上限 %2 文字）")
                              .arg(TableFile::number(size), TableFile::number(TableFile::kMaxCellChars)));
        if (cellCount == capacity)
            throw tooMuch(QString(), QStringLiteral("セルが多すぎます（上限 %1 個）")
                                         .arg(TableFile::number(TableFile::kMaxCells)));
        cells[cellCount++] = TableFile::Sheet::Cell{static_cast<qint32>(begin), static_cast<qint32>(size)};
    };
    qsizetype i = 0;
    bool rowOpen = false; // something of the current row has been read
    while (i < n) {
        const qsizetype begin = i;
        if (!rowOpen) {
            rowLine = line;
            rowBegin = i;
            rowFirstCell = cellCount;
        }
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
        if (i - rowBegin > TableFile::kMaxLineChars)
            throw tooMuch(QString(), QStringLiteral("行が長すぎます（上限 %1 文字）")
                                         .arg(TableFile::number(TableFile::kMaxLineChars)));
        addCell(begin, w - begin);
        rowOpen = true;
        if (i < n && p[i] == QLatin1Char(',')) {
            ++i;
            if (i == n)
                addCell(i, 0);
            continue;
        }
        // end of the row
        if (i < n && p[i] == QLatin1Char('\r'))
            ++i;
        if (i < n && p[i] == QLatin1Char('\n'))
            ++i;
        ++line;
        sheet.rowStart.append(cellCount);
        rowOpen = false;
    }
    if (rowOpen)
        sheet.rowStart.append(cellCount);
    sheet.cells.resize(cellCount);
    return sheet;
}
