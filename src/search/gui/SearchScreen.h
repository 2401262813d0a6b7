#pragma once

#include "app/gui/Screen.h"

#include <QString>
#include <QVector>
#include <functional>

class HtmlView;
class PictureButton;
class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

// The search screen: keyword modes, keyword box, kana index and the result list whose links open
// the detail window.
class SearchScreen : public Screen {
    Q_OBJECT
public:
    explicit SearchScreen(AppContext& context);

    // Option arrays and the button array, addressed by index as their captions are numbered.
    QVector<QRadioButton*> optKeywordMode;
    QButtonGroup* keywordModeGroup = nullptr;
    QLabel* Label1 = nullptr;
    QLineEdit* txtKeyword = nullptr;
    QCheckBox* chkCheckedSearch = nullptr;
    QPushButton* cmdSearch = nullptr;
    QVector<QPushButton*> cmdIndex;
    QLabel* Label2 = nullptr;
    QLabel* Label6 = nullptr;
    QWidget* Picture1 = nullptr;
    QVector<QRadioButton*> optIndexSel;
    QButtonGroup* indexSelGroup = nullptr;
    HtmlView* webHeader = nullptr;
    HtmlView* webMain = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label4 = nullptr;
    QLabel* Label5 = nullptr;
    PictureButton* lblMOMenu = nullptr;
    PictureButton* lblMOPrint = nullptr;

    static const QStringList& keywordModeCaptions();
    static const QStringList& indexSelCaptions();
    static const QStringList& indexCaptions();

    int keywordMode() const;
    int indexSet() const;

    // Builds the result page; an empty caption is a keyword search. A call made while a search is
    // already running is ignored.
    void RunSearch(const QString& IndexCaption);

    void optKeywordMode_Click(int index);
    void cmdSearch_Click();
    void cmdIndex_Click(int index);
    void webMain_BeforeNavigate(const QString& url, bool& cancel);
    void lblMOPrint_Click();
    void lblMOMenu_Click();

    // Shows the detail window modally for one group. Tests replace it to see what a link hands over.
    void openDetail(const QString& categoryNo, const QString& genericName);
    using DetailOpener = std::function<void(const QString& categoryNo, const QString& genericName)>;
    void setDetailOpener(DetailOpener opener) { m_detailOpener = std::move(opener); }

protected:
    void showEvent(QShowEvent* event) override;

public:
    // Also the last keyword mode and keyword.
    void rememberState() override;

private:
    void load();
    // Tab from the search button reaches the results before the kana buttons. The page's own
    // focus widget exists only once a page has loaded, so this runs again then.
    void orderTabs();
    // The search once the hidden pane has painted.
    void searchPainted(const QString& IndexCaption);

    bool m_loaded = false;
    bool m_searching = false;
    bool m_openingDetail = false;
    DetailOpener m_detailOpener;
};
