#include "pricelist/ListTable.h"

#include "pricelist/PriceListError.h"

namespace {

// A header row is looked for among the first rows only: the lists put at most a title above it.
constexpr int kHeaderSearchRows = 30;

} // namespace

QString ListTable::normalizedHeader(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text)
        if (!c.isSpace())
            out += c;
    return out;
}

ListTable::ListTable(const QString& path, const QVector<Column>& columns) : m_path(path), m_columns(columns) {
    QVector<TableFile::Sheet> sheets = TableFile::read(path);
    QStringList bestMissing;
    int bestRow = 0;
    QString bestSheet;
    for (TableFile::Sheet& sheet : sheets) {
        // TAB and line breaks inside cells read as spaces: once here for every cell. Other
        // control characters (NUL from a broken export) are refused below, where they are found.
        bool control = false;
        for (QChar& c : sheet.text) {
            if (c == QLatin1Char('\t') || c == QLatin1Char('\r') || c == QLatin1Char('\n'))
                c = QLatin1Char(' ');
            else if (c.unicode() < 0x20 || c.unicode() == 0x7F)
                control = true;
        }
        const int limit = std::min<int>(kHeaderSearchRows, static_cast<int>(sheet.rowCount()));
        for (int r = 0; r < limit; ++r) {
            QStringList names;
            for (qsizetype c = 0; c < sheet.cellCount(r); ++c)
                names.append(normalizedHeader(sheet.cell(r, c).toString()));
            QVector<int> map(columns.size(), -1);
            QStringList missing;
            int found = 0;
            for (int c = 0; c < columns.size(); ++c) {
                QStringList accepted{normalizedHeader(columns[c].name)};
                for (const QString& alias : columns[c].aliases)
                    accepted.append(normalizedHeader(alias));
                for (int i = 0; i < names.size() && map[c] < 0; ++i)
                    if (accepted.contains(names[i]))
                        map[c] = i;
                if (map[c] >= 0)
                    ++found;
                else if (columns[c].required)
                    missing.append(columns[c].name);
            }
            if (!missing.isEmpty()) {
                if (found > 0 && (bestMissing.isEmpty() || missing.size() < bestMissing.size())) {
                    bestMissing = missing;
                    bestRow = r + 1;
                    bestSheet = sheet.name;
                }
                continue;
            }
            const int sheetIndex = static_cast<int>(m_maps.size());
            m_maps.append(map);
            m_sheetNames.append(sheet.name);
            m_where.append(
                sheet.name.isEmpty() ? m_path : QStringLiteral("%1（シート「%2」）").arg(m_path, sheet.name));
            if (control)
                refuseControlCharacters(sheet, r, m_where.last());
            m_rows.reserve(m_rows.size() + sheet.rowCount() - r);
            for (int d = r + 1; d < sheet.rowCount(); ++d) {
                bool empty = true;
                for (qsizetype c = 0; c < sheet.cellCount(d) && empty; ++c)
                    empty = sheet.cell(d, c).trimmed().isEmpty();
                if (!empty)
                    m_rows.append(Row{sheetIndex, d + 1});
            }
            m_sheets.append(std::move(sheet));
            break;
        }
    }
    if (!m_maps.isEmpty())
        return;
    QStringList required;
    for (const Column& c : columns)
        if (c.required)
            required.append(QStringLiteral("「%1」").arg(c.name));
    if (bestMissing.isEmpty())
        throw PriceListError(path, 0, QString(),
                             QStringLiteral("見出し行が見つかりません（必要な列: %1）")
                                 .arg(required.join(QStringLiteral("、"))));
    QStringList quoted;
    for (const QString& m : bestMissing)
        quoted.append(QStringLiteral("「%1」").arg(m));
    const QString file =
        bestSheet.isEmpty() ? path : QStringLiteral("%1（シート「%2」）").arg(path, bestSheet);
    throw PriceListError(
        file, bestRow, QString(),
        QStringLiteral("見出し行に列 %1 がありません").arg(quoted.join(QStringLiteral("、"))));
}

void ListTable::refuseControlCharacters(const TableFile::Sheet& sheet, int headerRow, const QString& where) {
    for (qsizetype row = headerRow; row < sheet.rowCount(); ++row) {
        for (qsizetype column = 0; column < sheet.cellCount(row); ++column) {
            for (const QChar c : sheet.cell(row, column)) {
                if (c.unicode() >= 0x20 && c.unicode() != 0x7F)
                    continue;
                const QString header = normalizedHeader(sheet.cell(headerRow, column).toString());
                throw PriceListError(
                    where, int(row + 1), header.isEmpty() ? TableFile::columnName(column) : header,
                    QStringLiteral("制御文字 (U+%1) が含まれています")
                        .arg(QString::number(c.unicode(), 16).toUpper().rightJustified(4, QLatin1Char('0'))));
            }
        }
    }
}

bool ListTable::has(int column) const {
    for (const QVector<int>& map : m_maps)
        if (map[column] >= 0)
            return true;
    return false;
}

QStringView ListTable::view(const Row& row, int column) const {
    return m_sheets[row.sheet].cell(row.number - 1, m_maps[row.sheet][column]).trimmed();
}
