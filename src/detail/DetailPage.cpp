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

QString DetailPage::emptyPage(const ModMain& mod, const AppFolder& folder) {
    return mod.DetailMainTop + PageText::baseTag(folder) + mod.DetailMainBot;
}

DetailPageResult DetailPage::RenderDetailPage(DataStore& store, const ModMain& mod, const QString& number,
                                              const QString& name, int selectedIndex,
                                              const QString& selectedItem) {
    const auto database = store.database();
    return renderRecords(mod, store.folder(), *database, number, name, selectedIndex, selectedItem);
}

DetailPageResult DetailPage::renderRecords(const ModMain& mod, const AppFolder& folder,
                                           const RecordSet& database, const QString& number,
                                           const QString& name, int selectedIndex,
                                           const QString& selectedItem) {
    DetailPageResult result;
    const bool rebuild = !mod.FilterListReady;
    result.filterListRebuilt = rebuild;
    if (rebuild)
        result.filterItems.append(allForms());

    const QString selectedForm = (selectedIndex > 0 && mod.FilterListReady) ? selectedItem : allForms();
    const bool filtering = selectedForm != allForms();

    QString& page = result.pageText;
    page.reserve(mod.DetailMainTop.size() + mod.DetailMainBot.size() + 4096);
    page += mod.DetailMainTop;
    page += PageText::baseTag(folder);

    qint32 rows = 0;
    QString key;
    QString entry;
    for (const Record& r : database.records) {
        if (r.categoryNo() != number || r.genericName() != name)
            continue;
        result.categoryNo = r.text(Record::CategoryNo);
        result.typeText = r.text(Record::CategoryName);
        result.genericName = r.text(Record::GenericName);

        const QStringView form = r.dosageForm();
        if (addDistinct(result.zaikeiText, form) && rebuild)
            result.filterItems.append(form.toString());
        addDistinct(result.tokuseiText, r.formulationTrait());

        if (filtering && form != selectedForm)
            continue;
        ++rows;

        key = r.preparationKey();
        entry.clear();
        entry += QLatin1Char('/');
        entry += key;
        entry += QLatin1Char('/');
        const bool ticked = mod.CheckedList.contains(entry);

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
    if (rows == 0)
        page +=
            QStringLiteral("<tr><td bgcolor=#FFFFFF colspan=12>一致するデータはありませんでした。</td></tr>");
    result.rowCount = rows;
    page += mod.DetailMainBot;

    result.documents = DocumentTable::lookup(folder, result.categoryNo, result.genericName);
    return result;
}
