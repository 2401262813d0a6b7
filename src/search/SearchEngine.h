#pragma once

#include "store/AppFolder.h"

#include <QString>
#include <QStringList>
#include <memory>

class DataStore;
class PageTemplates;
class StockpileSelection;
struct RecordSet;

// The search of the search screen: the index file of the keyword mode, its consecutive records
// merged into runs (RunTable, built once per decoded file), and one table row per run that passes
// the keyword, kana-index and stockpiled-only filters.
class SearchEngine {
public:
    // Indexes of the keyword mode options.
    enum KeywordMode {
        NewGenericNameMode = 0,
        BrandNameMode = 1,
        CategoryNoMode = 2,
        GenericNameMode = 3,
        CompanyNameMode = 4
    };
    // Indexes of the index set options.
    enum IndexSet { NewGenericNameSet = 0, BrandNameSet = 1, OldGenericNameSet = 2 };

    struct Criteria {
        // Empty for a keyword search, else the caption of the kana button pressed.
        QString indexCaption;
        int keywordMode = GenericNameMode;
        int indexSet = NewGenericNameSet;
        // As typed: its surrounding spaces are dropped, and it and the searched column are compared
        // in KeywordFold's forms, so kana and width variants match.
        QString keyword;
        bool stockpiledOnly = false;
    };

    struct Page {
        // In writing order: top template, base tag, the rows, bottom template.
        QStringList pieces;
        int rowCount = 0;
        QString text() const { return pieces.join(QString()); }
    };

    // Builds the result page from the store's index file of the keyword mode, the selection and the
    // list templates. Throws FileError when the index file is
    // missing or unreadable, or holds a record of fewer than 30 columns (Malformed, with the line).
    static Page RunSearch(const Criteria& criteria, DataStore& store, const PageTemplates& templates,
                          const StockpileSelection& selection);

    // The pass itself over records already read from path (the file named in errors).
    static Page buildPage(const Criteria& criteria, DataStore& store,
                          const std::shared_ptr<const RecordSet>& records, const QString& path,
                          const PageTemplates& templates, const StockpileSelection& selection);

    // The index set a click on a keyword mode selects.
    static int indexSetForKeywordMode(int keywordMode);
    // "\Data\data1o.txt" and its kin.
    static QString dataFileOf(int keywordMode);
    static int keyColumnOf(int keywordMode);

    // The row that stands alone when nothing passed.
    static QString noMatchRow();
    // The same for these criteria: a kana button pressed with a keyword in the box says that
    // both had to match, and that clearing the keyword searches by the button alone.
    static QString noMatchRow(const Criteria& criteria);
};
