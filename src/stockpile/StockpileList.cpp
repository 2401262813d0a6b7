#include "stockpile/StockpileList.h"

#include "detail/EntryHashes.h"

#include "shell/PageText.h"
#include "shell/RowGroups.h"
#include "stockpile/SelectionIndex.h"
#include "store/FileError.h"
#include "store/RecordFile.h"

#include <QDir>
#include <QSet>

namespace {

const QString kDatabase = QStringLiteral("\\Data\\data1.txt");

// "seen" of category numbers: a text of " " + number + CR LF pieces, asked by substring search.
// While no number holds a space, CR or LF the pieces cannot overlap and a set gives the same
// answer; otherwise the text itself is searched.
class SeenCategories {
public:
    bool contains(QStringView category) const {
        if (m_plain && plain(category))
            return m_set.contains(category.toString());
        return m_text.contains(probe(category));
    }
    void add(QStringView category) {
        m_text += probe(category);
        m_set.insert(category.toString());
        m_plain = m_plain && plain(category);
    }

private:
    static bool plain(QStringView s) {
        for (const QChar c : s)
            if (c == QLatin1Char(' ') || c == QLatin1Char('\r') || c == QLatin1Char('\n'))
                return false;
        return true;
    }
    static QString probe(QStringView category) {
        return QLatin1Char(' ') + category.toString() + QLatin1String("\r\n");
    }
    QString m_text;
    QSet<QString> m_set;
    bool m_plain = true;
};

void appendCell(QString& page, QStringView value, bool blankAsSpace) {
    page += QLatin1String("<td>");
    if (value.isEmpty()) {
        if (blankAsSpace)
            page += QLatin1String("&nbsp;");
    } else {
        page += PageText::escape(value);
    }
    page += QLatin1String("</td>");
}

void appendEntry(QString& entry, const Record& record) {
    entry.clear();
    entry += QLatin1Char('/');
    entry += record.categoryNo();
    entry += QLatin1Char('/');
    entry += record.genericName();
    entry += QLatin1Char('/');
    entry += record.brandName();
    entry += QLatin1Char('/');
}

// A stockpiled record as the page shows it: the row up to its link number, which depends on
// the page.
struct StockpiledRow {
    QStringView category;
    QStringView line;
    QString head;
};

// Everything the page takes from one selection on the cached database, kept for the last
// selection: a filter choice renders again with the same selection and only picks rows.
struct Stockpile {
    std::weak_ptr<const RecordSet> source;
    QString checkedList;
    QVector<StockpiledRow> rows; // every stockpiled record, in file order
    QStringList categories;      // filter items after " 全て", first met first
};

QString rowHead(const Record& record) {
    QString content = record.content().toString();
    content.remove(QLatin1Char('"'));
    QString head;
    head.reserve(512);
    // Alignment comes from the page's style sheet, per column.
    head += QLatin1String("<tr>");
    appendCell(head, record.dosageForm(), true);
    appendCell(head, record.formulationTrait(), true);
    appendCell(head, record.step(), true);
    appendCell(head, record.standard(), true);
    appendCell(head, record.brandName(), true);
    appendCell(head, record.genericName(), false);
    appendCell(head, content, true);
    appendCell(head, record.unitPrice(), true);
    appendCell(head, record.dailyPriceMin(), true);
    appendCell(head, record.dailyPriceMax(), true);
    appendCell(head, record.genericMark(), true);
    appendCell(head, record.specification(), true);
    appendCell(head, record.approvalInfo(), true);
    head += QLatin1String("<td><a href=\"QVDetail:");
    head.squeeze();
    return head;
}

// The rows of the cached database made so far, by record: a new selection on the same database
// makes only the rows it has not shown before.
const QString& rowHeadOf(const std::shared_ptr<const RecordSet>& database, qsizetype record) {
    static std::weak_ptr<const RecordSet> source;
    static QVector<QString> heads;
    if (source.lock() != database) {
        heads = QVector<QString>(database->records.size());
        source = database;
    }
    QString& head = heads[record];
    if (head.isNull())
        head = rowHead(database->records[record]);
    return head;
}

const Stockpile& stockpileOf(const std::shared_ptr<const RecordSet>& database, const QString& checkedList) {
    static Stockpile last;
    if (last.source.lock() == database && last.checkedList == checkedList)
        return last;
    last = Stockpile();
    last.source = database; // the rows' texts are the database's: it lives while they are used
    // Rejects the records that are not stockpiled without touching them.
    const auto hashes = EntryHashes::of(database);
    const EntryHashes::Keys& keys = *hashes;
    const SelectionIndex selection(checkedList);
    SeenCategories seen;
    QString entry;
    const qsizetype count = database->records.size();
    for (qsizetype i = 0; i < count; ++i) {
        if (keys.shaped[i] && !selection.mayContainShaped(keys.hashes[i]))
            continue;
        const Record& record = database->records[i];
        appendEntry(entry, record);
        if (!selection.contains(entry, keys.hashes[i]))
            continue;
        const QStringView category = record.categoryNo();
        if (!seen.contains(category)) {
            seen.add(category);
            last.categories.append(category.toString());
        }
        last.rows.append(StockpiledRow{category, record.line(), rowHeadOf(database, i)});
    }
    last.checkedList = checkedList;
    return last;
}

} // namespace

StockpileListResult StockpileList::RenderStockpileList(ModMain& mod, const AppFolder& folder,
                                                       const QString& filterValue) {
    mod.LoadCheckedList();
    const auto database = FileError::about(FileError::Subject::Database,
                                           [&] { return RecordFile::readScrambled(folder.path(kDatabase)); });
    const Stockpile& stockpile = stockpileOf(database, mod.CheckedList);

    StockpileListResult result;
    result.filterRebuilt = !mod.FilterListReady;
    if (result.filterRebuilt) {
        result.filterItems.append(allItem());
        result.filterItems.append(stockpile.categories);
    }
    result.rowLines.reserve(stockpile.rows.size() + 1);
    result.rowLines.append(QString());

    const bool showAll = filterValue == allItem();
    const QString tail = QStringLiteral("/count\">詳細</a></td></tr>");
    QString& page = result.pageText;
    page.reserve(mod.DetailMainTop.size() + mod.DetailMainBot.size() + 1024 +
                 (showAll ? stockpile.rows.size() * 600 : 0));
    page += mod.DetailMainTop;
    page += PageText::baseTag(folder);

    // Long lists go out in row groups the browser lays out as they come into view.
    RowGroups groups(mod.DetailMainTop);
    qint32 rows = 0;
    for (const StockpiledRow& row : stockpile.rows) {
        if (!showAll && row.category != filterValue)
            continue;
        groups.beforeRow(page);
        ++rows;
        result.rowLines.append(row.line.toString());
        page += row.head;
        page += QString::number(rows);
        page += tail;
    }
    groups.finish(page);
    if (rows == 0)
        page +=
            QStringLiteral("<tr><td bgcolor=#FFFFFF colspan=12>一致するデータはありませんでした。</td></tr>");
    page += mod.DetailMainBot;

    result.rowCount = rows;
    mod.DetailRowCount = rows;
    return result;
}

QString StockpileList::filterValue(int selectedIndex, const QString& selectedText, bool filterListReady) {
    if (selectedIndex > 0 && filterListReady)
        return selectedText;
    return allItem();
}

QString StockpileList::emptyPage(const ModMain& mod, const AppFolder& folder) {
    return mod.DetailMainTop + PageText::baseTag(folder) + mod.DetailMainBot;
}

QString StockpileList::failureMessage(const FileError& error) {
    const QString shown = QDir::toNativeSeparators(error.path());
    if (error.subject() == FileError::Subject::Database) {
        return QStringLiteral("備蓄一覧を表示できません。データファイル「") + shown +
               QStringLiteral("」が見つからないか、読み込めませんでした。\r\n"
                              "メインメニューからデータの更新を行ってください。");
    }
    return QStringLiteral("備蓄一覧を表示できません。ファイル「") + shown +
           QStringLiteral("」を読み込めませんでした。");
}
