#pragma once

#include "app/PageTemplates.h"
#include "documents/DocumentTable.h"
#include "selection/StockpileSelection.h"
#include "store/RecordFile.h"

class DataStore;

#include <QString>
#include <QStringList>

// Everything one rendering of an ingredient group produces for the detail screen.
struct DetailPageResult {
    // The whole page: top template, base tag, rows (or the no-match row), bottom template.
    QString pageText;
    qint32 rowCount = 0;
    // True when the filter list was rebuilt (a group was being opened); filterItems then holds
    // "全て" followed by the group's dosage forms in order of first appearance.
    bool filterListRebuilt = false;
    QStringList filterItems;
    // Header fields: classification of the group's last record, and the group's distinct dosage
    // forms and formulation characteristics, each entry " " + value + CR LF.
    QString typeText;
    QString zaikeiText;
    QString tokuseiText;
    // Group key as found in the database (empty when the group has no record).
    QString categoryNo;
    QString genericName;
    DocumentInfo documents;
};

// The table page of one ingredient group, built from data1.txt, data2.txt and the selection.
class DetailPage {
public:
    // The filter item that shows every dosage form.
    static QString allForms() { return QStringLiteral("全て"); }

    // Builds the page of the group (number, name) from the store's data1.txt, the selection and the
    // detail templates. While the screen's filter list is not ready (a group is being opened) the
    // list is rebuilt and the filter is off; once it is, the selected item filters the rows unless
    // it is item 0. Throws FileError when data1.txt cannot be read.
    static DetailPageResult RenderDetailPage(DataStore& store, const PageTemplates& templates,
                                             const StockpileSelection& selection, const QString& number,
                                             const QString& name, int selectedIndex,
                                             const QString& selectedItem, bool filterListReady);

    // The same from database records already read (the benchmark feeds freshly decoded records).
    static DetailPageResult renderRecords(const PageTemplates& templates, const StockpileSelection& selection,
                                          const AppFolder& folder, const RecordSet& database,
                                          const QString& number, const QString& name, int selectedIndex,
                                          const QString& selectedItem, bool filterListReady);

    // The table without rows, shown when the database cannot be read.
    static QString emptyPage(const PageTemplates& templates, const AppFolder& folder);
};
