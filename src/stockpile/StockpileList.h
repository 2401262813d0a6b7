#pragma once

#include "app/PageTemplates.h"
#include "selection/StockpileSelection.h"
#include "store/AppFolder.h"

#include <QString>
#include <QStringList>

class DataStore;

// What one rendering of the stockpile list produced.
struct StockpileListResult {
    // The whole page: top template, base tag, rows, bottom template.
    QString pageText;
    // Entry k is the unscrambled database line of the page's k-th row; entry 0 is unused.
    QStringList rowLines;
    // Set when the filter list was rebuilt (the screen's list was not ready): " 全て" first, then the
    // category numbers of the stockpiled records in the order first met.
    bool filterRebuilt = false;
    QStringList filterItems;
    // What the list shows for each filter item: the category number with its name and how many
    // preparations it holds ("114 解熱鎮痛消炎剤（12品目）"); " 全て" stays as it is.
    QStringList filterLabels;
    qint32 rowCount = 0;
    // The whole stockpile, whatever the filter: preparations and ingredient groups.
    qint32 preparations = 0;
    qint32 groups = 0;
};

// The stockpile list page: every stockpiled preparation of data1.txt in file order, optionally
// only those of one category number.
class StockpileList {
public:
    // The filter item that shows every row.
    static QString allItem() { return QStringLiteral(" 全て"); }

    // Builds the page from the store's data1.txt, the selection and the detail templates; lists the
    // filter items while the screen's filter list is not ready. Throws FileError when the database
    // cannot be read.
    static StockpileListResult RenderStockpileList(DataStore& store, const PageTemplates& templates,
                                                   const StockpileSelection& selection,
                                                   const QString& filterValue, bool filterListReady);

    // The count line above the list: the whole stockpile, and what the filter shows of it.
    static QString countText(const StockpileListResult& result, bool filtered);

    // The filter value for a list selection: the selected item's text once the list is complete
    // and an item other than " 全て" is chosen, otherwise " 全て".
    static QString filterValue(int selectedIndex, const QString& selectedText, bool filterListReady);

    // The page shown when the list cannot be produced: the templates around an empty table.
    static QString emptyPage(const PageTemplates& templates, const AppFolder& folder);
};
