/*
 * Finds a list's header row by its column names, maps each wanted column to a cell index, and
 * keeps the sheet's data rows. The constructor tries the first rows of each sheet in turn. A row
 * that names all required columns is completed by mapUnnamed, which places the mark columns whose
 * header cells are empty, and the sheet is then kept with its map. Sheets, maps, sheet names and
 * where-texts are appended together, so the one index in Row::sheet addresses all four. When no
 * sheet qualifies, the error names the row that came closest.
 */
#include "pricelist/ListTable.h"

#include "pricelist/PriceListError.h"

#include <QHash>
#include <QSet>
#include <algorithm>

namespace {

// A header row is looked for among the first rows only: the lists put at most a title above it.
constexpr int kHeaderSearchRows = 30;

// The names a header cell may stand for: its whole text and its first line.
QStringList headerNames(QStringView cell) {
    // The whole text is normalized with its line breaks removed, so a two-line cell can match on
    // its first line only through the second entry.
    QStringList names{ListTable::normalizedHeader(cell.toString())};
    qsizetype lineEnd = 0;
    while (lineEnd < cell.size() && cell[lineEnd] != QLatin1Char('\r') && cell[lineEnd] != QLatin1Char('\n'))
        ++lineEnd;
    // Only when a line break follows at least one character: "品名\n(例)" also yields "品名". A cell
    // that starts with a break, or has none, gives its whole text alone.
    if (lineEnd > 0 && lineEnd < cell.size())
        names.append(ListTable::normalizedHeader(cell.left(lineEnd).toString()));
    return names;
}

// The distinct texts of a column below the header, trimmed, the empty ones left out.
QSet<QString> columnTexts(const TableFile::Sheet& sheet, int headerRow, qsizetype column) {
    QSet<QString> texts;
    // Runs to the sheet's last row, so a mark column is judged by every value it holds.
    for (qsizetype r = headerRow + 1; r < sheet.rowCount(); ++r) {
        const QStringView t = sheet.cell(r, column).trimmed();
        if (!t.isEmpty())
            texts.insert(t.toString());
    }
    return texts;
}

// Also true for an empty set, so a column with no texts fits any mark column. The by-place pass
// relies on this to accept empty columns.
bool onlyMarks(const QSet<QString>& texts, const QStringList& marks) {
    for (const QString& t : texts)
        if (!marks.contains(t))
            return false;
    return true;
}

// Maps the columns the header leaves empty. Between the named columns on either side of a run of
// missing mark columns ("規格", then 局, 麻, 業者名追記, then "品名"), as many empty header cells as
// missing columns are those columns in their order, when their texts agree; otherwise each column
// holding texts goes to the one missing column whose marks they all are. Throws for a column with
// texts that stays unknown.
void mapUnnamed(const TableFile::Sheet& sheet, int headerRow, const QVector<ListTable::Column>& columns,
                QVector<int>& map, const QString& where) {
    // The width is the widest row from the header down, because data rows may run past the
    // header's last cell.
    qsizetype width = 0;
    for (qsizetype r = headerRow; r < sheet.rowCount(); ++r)
        width = std::max(width, sheet.cellCount(r));
    QVector<bool> taken(width, false);
    for (const int at : map)
        if (at >= 0)
            taken[at] = true;
    // Candidates are columns that no named column took and whose header is empty once whitespace
    // is removed.
    QVector<qsizetype> unnamed;
    for (qsizetype c = 0; c < width; ++c)
        if (!taken[c] && ListTable::normalizedHeader(sheet.cell(headerRow, c).toString()).isEmpty())
            unnamed.append(c);
    if (unnamed.isEmpty())
        return;
    QHash<qsizetype, QSet<QString>> texts;
    for (const qsizetype c : unnamed)
        texts.insert(c, columnTexts(sheet, headerRow, c));
    // Uses headerRow + 1 because messages number rows from 1, as the file does.
    const auto fail = [&](qsizetype c, const QString& detail) {
        throw PriceListError(where, headerRow + 1, ListTable::columnLetters(c), detail);
    };
    // Shows at most three of the column's texts, sorted so that the message is the same on every
    // run.
    const auto sample = [&](qsizetype c) {
        QStringList some = QStringList(texts[c].begin(), texts[c].end());
        some.sort();
        return some.mid(0, 3).join(QStringLiteral("」「"));
    };
    // by place: runs of missing mark columns between named ones
    for (int k = 0; k < columns.size();) {
        if (map[k] >= 0 || columns[k].marks.isEmpty()) {
            ++k;
            continue;
        }
        // end is one past the run of consecutive unmapped mark columns that starts at k.
        int end = k;
        while (end < columns.size() && map[end] < 0 && !columns[end].marks.isEmpty())
            ++end;
        const int left = k > 0 ? map[k - 1] : -1;
        const int right = end < columns.size() ? map[end] : -1;
        // A run is placed only when both neighbours were found (or the run touches the start or
        // end of the list) and they stand in order. Example: 規格 at D (3) and 品名 at H (7), with E,
        // F and G unnamed, gives between = {4, 5, 6}; the three mark columns are mapped to these
        // in order.
        if ((k == 0 || left >= 0) && (end == columns.size() || right >= 0) && (right < 0 || left < right)) {
            QVector<qsizetype> between;
            for (const qsizetype c : unnamed)
                if (c > left && (right < 0 || c < right))
                    between.append(c);
            // Any other count leaves the run to the content pass, so no empty column is guessed to
            // be missing or extra.
            if (between.size() == end - k) {
                for (int i = 0; i < between.size(); ++i) {
                    const qsizetype c = between[i];
                    if (!onlyMarks(texts[c], columns[k + i].marks))
                        fail(c, QStringLiteral(
                                    "見出しのない列の値「%1」が、この位置にあるはずの「%2」の列と合いません")
                                    .arg(sample(c), columns[k + i].name));
                    map[k + i] = static_cast<int>(c);
                }
            }
        }
        // Jumping to end passes the whole run, whether or not it was placed.
        k = end;
    }
    // by content: each column with texts that only one missing column can hold
    for (const qsizetype c : unnamed) {
        // Columns already placed by position, and columns without texts, are done. An empty
        // unnamed column stays unmapped and raises no error.
        if (map.contains(static_cast<int>(c)) || texts[c].isEmpty())
            continue;
        int match = -1;
        for (int k = 0; k < columns.size(); ++k) {
            // Only a mark column that is still missing can take this column, and only if every
            // text is one of its marks.
            if (map[k] >= 0 || columns[k].marks.isEmpty() || !onlyMarks(texts[c], columns[k].marks))
                continue;
            // A second candidate makes the column ambiguous. Setting -2 ends the search, and the
            // column fails below just as it does with no candidate.
            if (match >= 0) {
                match = -2;
                break;
            }
            match = k;
        }
        if (match < 0)
            fail(c, QStringLiteral("見出しのない列（値「%1」）が何の列か特定できません").arg(sample(c)));
        // match is a valid index here, because fail throws for both -1 and -2.
        map[match] = static_cast<int>(c);
    }
}

} // namespace

// Bijective base 26 with n counted from 1. Column 0 gives n = 1 → "A" and column 25 gives "Z".
// Column 26 gives n = 27 → "A", then n = 1 → "A", making "AA".
QString ListTable::columnLetters(qsizetype column) {
    QString letters;
    for (qsizetype n = column + 1; n > 0; n = (n - 1) / 26)
        letters.prepend(QChar(u'A' + static_cast<char16_t>((n - 1) % 26)));
    return letters;
}

// Removes every whitespace character anywhere in the text, line breaks included.
QString ListTable::normalizedHeader(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text)
        if (!c.isSpace())
            out += c;
    return out;
}

ListTable::ListTable(const QString& path, const QVector<Column>& columns) : m_path(path), m_columns(columns) {
    // Each sheet is tried on its own, and the first qualifying row in a sheet settles that sheet.
    QVector<TableFile::Sheet> sheets = TableFile::read(path);
    QStringList bestMissing;
    int bestRow = 0;
    QString bestSheet;
    for (TableFile::Sheet& sheet : sheets) {
        const QString where =
            sheet.name.isEmpty() ? m_path : QStringLiteral("%1（シート「%2」）").arg(m_path, sheet.name);
        // Rows past the 30th are never examined, however long the sheet is.
        const int limit = std::min<int>(kHeaderSearchRows, static_cast<int>(sheet.rowCount()));
        for (int r = 0; r < limit; ++r) {
            QVector<QStringList> names;
            for (qsizetype c = 0; c < sheet.cellCount(r); ++c)
                names.append(headerNames(sheet.cell(r, c)));
            QVector<int> map(columns.size(), -1);
            QStringList missing;
            int found = 0;
            for (int c = 0; c < columns.size(); ++c) {
                // A column accepts its own name and each of its aliases, all compared with
                // whitespace removed.
                QStringList accepted{normalizedHeader(columns[c].name)};
                for (const QString& alias : columns[c].aliases)
                    accepted.append(normalizedHeader(alias));
                // Cells are tried left to right and the first match wins. A cell already claimed
                // by an earlier column in the list is skipped, so each cell maps to at most one
                // column.
                for (int i = 0; i < names.size() && map[c] < 0; ++i)
                    for (const QString& name : names[i])
                        if (accepted.contains(name) && !map.contains(i)) {
                            map[c] = i;
                            break;
                        }
                if (map[c] >= 0)
                    ++found;
                else if (columns[c].required)
                    missing.append(columns[c].name);
            }
            if (!missing.isEmpty()) {
                // Keeps the partial match with the fewest missing required columns. On a tie the
                // earliest row stays, and a row that matches nothing is never kept.
                if (found > 0 && (bestMissing.isEmpty() || missing.size() < bestMissing.size())) {
                    bestMissing = missing;
                    bestRow = r + 1;
                    bestSheet = sheet.name;
                }
                continue;
            }
            // A throw here leaves the constructor, and no later row or sheet is tried. The TAB and
            // line-break replacement below runs after header matching and mapUnnamed, which still
            // need the line breaks to split a cell's first line.
            mapUnnamed(sheet, r, columns, map, where);
            // TAB and line breaks inside cells read as spaces: once here for every cell
            for (QChar& c : sheet.text)
                if (c == QLatin1Char('\t') || c == QLatin1Char('\r') || c == QLatin1Char('\n'))
                    c = QLatin1Char(' ');
            // This is the index every Row of this sheet carries. It equals the sheet's new
            // position in m_maps, m_sheetNames, m_where and m_sheets, which grow together.
            const int sheetIndex = static_cast<int>(m_maps.size());
            m_maps.append(map);
            m_sheetNames.append(sheet.name);
            m_where.append(where);
            // An upper bound: every row below the header, counted before empty rows are dropped.
            m_rows.reserve(m_rows.size() + sheet.rowCount() - r);
            for (int d = r + 1; d < sheet.rowCount(); ++d) {
                // A row counts as empty only when every one of its cells trims to nothing.
                bool empty = true;
                for (qsizetype c = 0; c < sheet.cellCount(d) && empty; ++c)
                    empty = sheet.cell(d, c).trimmed().isEmpty();
                if (!empty)
                    m_rows.append(Row{sheetIndex, d + 1});
            }
            // The sheet is moved into the table, so the loop variable must not be used again;
            // break leaves the row loop.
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
    // No row matched even one column. The message then lists all required columns and gives row 0.
    if (bestMissing.isEmpty())
        throw PriceListError(path, 0, QString(),
                             QStringLiteral("見出し行が見つかりません（必要な列: %1）")
                                 .arg(required.join(QStringLiteral("、"))));
    QStringList quoted;
    for (const QString& m : bestMissing)
        quoted.append(QStringLiteral("「%1」").arg(m));
    // Row and sheet come from the best partial header, so the message points the user to the row
    // that came closest.
    const QString file =
        bestSheet.isEmpty() ? path : QStringLiteral("%1（シート「%2」）").arg(path, bestSheet);
    throw PriceListError(
        file, bestRow, QString(),
        QStringLiteral("見出し行に列 %1 がありません").arg(quoted.join(QStringLiteral("、"))));
}

// Sheets may differ, so an optional column counts as present when any kept sheet has it.
bool ListTable::has(int column) const {
    for (const QVector<int>& map : m_maps)
        if (map[column] >= 0)
            return true;
    return false;
}

QStringView ListTable::view(const Row& row, int column) const {
    // Row numbers count from 1, hence the -1. The sheet's map turns the column into that sheet's
    // cell index.
    return m_sheets[row.sheet].cell(row.number - 1, m_maps[row.sheet][column]).trimmed();
}
