#include "stockpile/StockpileList.h"

#include "selection/EntryHashes.h"

#include "app/PageText.h"
#include "app/RowGroups.h"
#include "detail/PreparationRow.h"
#include "selection/SelectionIndex.h"
#include "store/DataStore.h"
#include "store/FileError.h"

#include <QHash>
#include <QLocale>
#include <QSet>

namespace {

// "seen" of category numbers: a text of " " + number + CR LF pieces, asked by substring search.
// While no number holds a space, CR or LF the pieces cannot overlap and a set gives the same
// answer; otherwise the text itself is searched.
class SeenCategories {
public:
    // Views into the database, which outlives this.
    bool contains(QStringView category) const {
        if (m_plain && plain(category))
            return m_set.contains(category);
        return m_text.contains(probe(category));
    }
    void add(QStringView category) {
        m_text += probe(category);
        m_set.insert(category);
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
    QSet<QStringView> m_set;
    bool m_plain = true;
};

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
// the page. The line is copied once per selection; every rendering hands out shared copies.
struct StockpiledRow {
    QStringView category;
    QString line;
    QString head;
};

// Everything the page takes from one selection on the decoded database, kept by the store for the
// last selection: a filter choice renders again with the same selection and only picks rows.
struct Stockpile {
    std::shared_ptr<const RecordSet> database;
    QString checkedList;
    QVector<StockpiledRow> rows; // every stockpiled record, in file order
    QStringList categories;      // filter items after " 全て", first met first
    QStringList categoryLabels;  // what the filter list shows for them
    qint32 groups = 0;
};

QString rowHead(const Record& record) {
    QString head;
    head.reserve(512);
    PreparationRow::appendCells(head, record, PreparationRow::NameCell::GenericName);
    head += QLatin1String("<td><a href=\"QVDetail:");
    head.squeeze();
    return head;
}

// The row texts of one decoded database made so far, by record: a new selection on the same
// database makes only the rows it has not shown before, and shares the rest. Filled as rows are
// first shown.
struct RowTexts {
    mutable QVector<QString> heads;
    mutable QVector<QString> lines;
};

StockpiledRow rowOf(const RowTexts& kept, const RecordSet& database, qsizetype index) {
    const Record& record = database.records[index];
    QString& head = kept.heads[index];
    QString& line = kept.lines[index];
    if (head.isNull()) {
        head = rowHead(record);
        line = record.line().toString();
    }
    return StockpiledRow{record.categoryNo(), line, head};
}

std::shared_ptr<const Stockpile> stockpileOf(DataStore& store,
                                             const std::shared_ptr<const RecordSet>& database,
                                             const StockpileSelection& chosen) {
    const QString& checkedList = chosen.text();
    const QString key = QStringLiteral("stockpile");
    if (auto kept = std::static_pointer_cast<const Stockpile>(store.findDerived(key, database));
        kept && kept->checkedList == checkedList)
        return kept;
    const auto texts = store.derived<RowTexts>(QStringLiteral("stockpile rows"), database, [&] {
        auto made = std::make_shared<RowTexts>();
        made->heads.resize(database->records.size());
        made->lines.resize(database->records.size());
        return std::shared_ptr<const RowTexts>(std::move(made));
    });
    auto last = std::make_shared<Stockpile>();
    last->database = database; // the rows' texts are the database's
    // Rejects the records that are not stockpiled without touching them.
    const auto hashes = EntryHashes::of(store, database);
    const EntryHashes::Keys& keys = *hashes;
    const SelectionIndex& selection = chosen.index();
    SeenCategories seen;
    QStringList categoryNames;
    // Views into the database: no text is copied for a row already shown.
    QHash<QStringView, qint32> perCategory;
    QSet<std::pair<QStringView, QStringView>> groups;
    // The file lists a category's and a group's preparations together: most rows need no lookup.
    QStringView lastCategory;
    qint32* lastCount = nullptr;
    std::pair<QStringView, QStringView> lastGroup;
    bool anyGroup = false;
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
        if (!lastCount || category != lastCategory) {
            if (!seen.contains(category)) {
                seen.add(category);
                last->categories.append(category.toString());
                categoryNames.append(record.categoryName().toString());
            }
            lastCount = &perCategory[category];
            lastCategory = category;
        }
        ++*lastCount;
        const std::pair<QStringView, QStringView> group{category, record.genericName()};
        if (!anyGroup || group != lastGroup) {
            groups.insert(group);
            lastGroup = group;
            anyGroup = true;
        }
        last->rows.append(rowOf(*texts, *database, i));
    }
    for (qsizetype c = 0; c < last->categories.size(); ++c) {
        QString label = last->categories[c];
        if (!categoryNames[c].isEmpty())
            label += QLatin1Char(' ') + categoryNames[c];
        label += QStringLiteral("（%1品目）").arg(perCategory.value(QStringView(last->categories[c])));
        last->categoryLabels.append(label);
    }
    last->groups = qint32(groups.size());
    last->checkedList = checkedList;
    store.keepDerived(key, database, last);
    return last;
}

} // namespace

StockpileListResult StockpileList::RenderStockpileList(DataStore& store, const PageTemplates& templates,
                                                       const StockpileSelection& selection,
                                                       const QString& filterValue, bool filterListReady) {
    const auto database = store.database();
    const auto kept = stockpileOf(store, database, selection);
    const Stockpile& stockpile = *kept;
    const AppFolder& folder = store.folder();

    StockpileListResult result;
    result.filterRebuilt = !filterListReady;
    if (result.filterRebuilt) {
        result.filterItems.append(allItem());
        result.filterItems.append(stockpile.categories);
        result.filterLabels.append(allItem());
        result.filterLabels.append(stockpile.categoryLabels);
    }
    result.preparations = qint32(stockpile.rows.size());
    result.groups = stockpile.groups;
    result.rowLines.reserve(stockpile.rows.size() + 1);
    result.rowLines.append(QString());

    const bool showAll = filterValue == allItem();
    const QString tail = QStringLiteral("/count\">詳細</a></td></tr>");
    QString& page = result.pageText;
    page.reserve(templates.detailTop().size() + templates.detailBottom().size() + 1024 +
                 (showAll ? stockpile.rows.size() * 600 : 0));
    page += templates.detailTop();
    page += PageText::baseTag(folder);

    // Long lists go out in row groups the browser lays out as they come into view.
    RowGroups groups(templates.detailTop());
    qint32 rows = 0;
    for (const StockpiledRow& row : stockpile.rows) {
        if (!showAll && row.category != filterValue)
            continue;
        groups.beforeRow(page);
        ++rows;
        result.rowLines.append(row.line);
        page += row.head;
        page += QString::number(rows);
        page += tail;
    }
    groups.finish(page);
    if (rows == 0)
        page +=
            QStringLiteral("<tr><td bgcolor=#FFFFFF colspan=12>一致するデータはありませんでした。</td></tr>");
    page += templates.detailBottom();

    result.rowCount = rows;
    return result;
}

QString StockpileList::countText(const StockpileListResult& result, bool filtered) {
    const QLocale japanese(QLocale::Japanese, QLocale::Japan);
    QString text = QStringLiteral("備蓄 %1品目（%2成分）")
                       .arg(japanese.toString(result.preparations), japanese.toString(result.groups));
    if (filtered)
        text += QStringLiteral("\n表示中 %1品目").arg(japanese.toString(result.rowCount));
    return text;
}

QString StockpileList::filterValue(int selectedIndex, const QString& selectedText, bool filterListReady) {
    if (selectedIndex > 0 && filterListReady)
        return selectedText;
    return allItem();
}

QString StockpileList::emptyPage(const PageTemplates& templates, const AppFolder& folder) {
    return templates.detailTop() + PageText::baseTag(folder) + templates.detailBottom();
}
