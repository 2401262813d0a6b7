/*
 * Renders one ingredient group's table page in a single pass over every database record. Records
 * matching the category number and generic name feed the header fields and, while the list is
 * rebuilt, the filter's dosage forms; those that also match the selected form become table rows,
 * whose checkbox is ticked when the stockpile selection holds their key. Document information for
 * the group is looked up after the rows are written.
 */
#include "detail/DetailPage.h"

#include "app/PageText.h"
#include "detail/PreparationRow.h"
#include "store/DataStore.h"
#include "store/FileError.h"
#include "store/Record.h"

namespace {

const QLatin1String kCrLf("\r\n");

// Adds " " + value + CR LF unless that sequence is already in the list text; true when added.
bool addDistinct(QString& list, QStringView value) {
    // The check searches the list text for the whole entry, separators included, not the bare
    // value.
    QString item;
    item.reserve(value.size() + 3);
    item += QLatin1Char(' ');
    item += value;
    item += kCrLf;
    if (list.contains(item))
        return false;
    list += item;
    return true;
}

} // namespace

QString DetailPage::emptyPage(const PageTemplates& templates, const AppFolder& folder) {
    return templates.detailTop() + PageText::baseTag(folder) + templates.detailBottom();
}

DetailPageResult DetailPage::RenderDetailPage(DataStore& store, const PageTemplates& templates,
                                              const StockpileSelection& selection, const QString& number,
                                              const QString& name, int selectedIndex,
                                              const QString& selectedItem, bool filterListReady) {
    const auto database = store.database();
    return renderRecords(templates, selection, store.folder(), *database, number, name, selectedIndex,
                         selectedItem, filterListReady);
}

DetailPageResult DetailPage::renderRecords(const PageTemplates& templates,
                                           const StockpileSelection& selection, const AppFolder& folder,
                                           const RecordSet& database, const QString& number,
                                           const QString& name, int selectedIndex,
                                           const QString& selectedItem, bool filterListReady) {
    DetailPageResult result;
    const bool rebuild = !filterListReady;
    result.filterListRebuilt = rebuild;
    if (rebuild)
        result.filterItems.append(allForms());

    // The selected item filters only once the list is ready and an item other than index 0 is
    // chosen; otherwise every form shows, e.g. opening a group with selectedIndex 3 still lists
    // all rows.
    const QString selectedForm = (selectedIndex > 0 && filterListReady) ? selectedItem : allForms();
    const bool filtering = selectedForm != allForms();

    QString& page = result.pageText;
    page.reserve(templates.detailTop().size() + templates.detailBottom().size() + 4096);
    page += templates.detailTop();
    page += PageText::baseTag(folder);

    qint32 rows = 0;
    QString key;
    QString entry;
    for (const Record& r : database.records) {
        // Each matching record overwrites the header fields, so they end up holding the last
        // match's values; forms and traits are gathered from every match, filtered or not.
        if (r.categoryNo() != number || r.genericName() != name)
            continue;
        result.categoryNo = r.text(Record::CategoryNo);
        result.typeText = r.text(Record::CategoryName);
        result.genericName = r.text(Record::GenericName);

        const QStringView form = r.dosageForm();
        // A form joins the filter list only when it is new to zaikeiText, so the list has no
        // duplicates and keeps first-seen order.
        if (addDistinct(result.zaikeiText, form) && rebuild)
            result.filterItems.append(form.toString());
        addDistinct(result.tokuseiText, r.formulationTrait());

        if (filtering && form != selectedForm)
            continue;
        ++rows;

        key = r.preparationKey();
        entry.clear();
        // The key wrapped in slashes is the form the selection index is searched for.
        entry += QLatin1Char('/');
        entry += key;
        entry += QLatin1Char('/');
        const bool ticked = selection.index().contains(entry);

        PreparationRow::appendCells(page, r, PreparationRow::NameCell::Company);
        // The name is escaped like every value; the browser unescapes attribute values, so the
        // form reads back the key exactly.
        page += QLatin1String("<td><input type=\"checkbox\" name=\"");
        page += PageText::escape(key);
        page += QLatin1Char('"');
        if (ticked)
            page += QLatin1String(" checked");
        page += QLatin1String("></td>");
        page += QLatin1String("</tr>");
    }
    // When no row survives the group and form match, one message row spanning the table stands in.
    if (rows == 0)
        page +=
            QStringLiteral("<tr><td bgcolor=#FFFFFF colspan=12>一致するデータはありませんでした。</td></tr>");
    result.rowCount = rows;
    page += templates.detailBottom();

    // Looked up with the key as last found; both parts are empty when the group has no record.
    result.documents = DocumentTable::lookup(folder, result.categoryNo, result.genericName);
    return result;
}
