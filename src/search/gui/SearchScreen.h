#pragma once

#include "app/gui/Screen.h"

#include <QString>
#include <QVector>
#include <functional>

class HtmlView;
class PictureButton;
class QButtonGroup;
class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

// The search screen: keyword modes, keyword box, kana index and the result list whose links open
// the detail window.
class SearchScreen : public Screen {
    Q_OBJECT
public:
    explicit SearchScreen(AppContext& context);

    // The checked keyword mode (SearchEngine::KeywordMode) and the index set it chose
    // (SearchEngine::IndexSet).
    int keywordMode() const;
    int indexSet() const;

    // Builds the result page; an empty caption is a keyword search. A call made while a search is
    // already running is ignored.
    void runSearch(const QString& indexCaption);

    // Shows the detail window modally for one group. Tests replace it to see what a link hands over.
    void openDetail(const QString& categoryNo, const QString& genericName);
    using DetailOpener = std::function<void(const QString& categoryNo, const QString& genericName)>;
    void setDetailOpener(DetailOpener opener) { m_detailOpener = std::move(opener); }

    // What the result pane asks before it follows a link: a detail link opens its group (once the
    // pane is done with the link) and never loads.
    void resultLinkFollowed(const QString& url, bool& cancel);

    // Also the last keyword mode and keyword.
    void rememberState() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    // The constructor's steps, in the order the controls stack.
    void buildKeywordModes();
    void buildKeywordRow();
    void buildKanaIndex();
    void buildRowHeading();
    void buildResultPanes();
    void buildMenuButtons();
    void connectControls();

    void load();
    // Tab from the search button reaches the results before the kana buttons. The page's own
    // focus widget exists only once a page has loaded, so this runs again then.
    void orderTabs();
    // The search once the hidden pane has painted.
    void searchPainted(const QString& indexCaption);

    // A click on a keyword mode (not a change made otherwise) selects its index set.
    void keywordModeClicked(int mode);
    void kanaClicked(int index);

    QVector<QRadioButton*> m_keywordModes; // by SearchEngine::KeywordMode
    QButtonGroup* m_keywordModeGroup = nullptr;
    QLineEdit* m_keyword = nullptr;
    QCheckBox* m_stockpiledOnly = nullptr;
    QPushButton* m_searchButton = nullptr;
    QVector<QPushButton*> m_kanaButtons; // single kana, then the rows
    HtmlView* m_resultHeader = nullptr;
    HtmlView* m_results = nullptr;
    PictureButton* m_menuButton = nullptr;
    PictureButton* m_printButton = nullptr;

    int m_indexSet = 0;
    bool m_loaded = false;
    bool m_searching = false;
    bool m_openingDetail = false;
    DetailOpener m_detailOpener;
};
