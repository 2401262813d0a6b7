#include "search/gui/SearchScreen.h"

#include "app/ProductInfo.h"
#include "app/UserPreferences.h"
#include "app/gui/AppContext.h"
#include "app/gui/BusyCaption.h"
#include "app/gui/HtmlView.h"
#include "app/gui/MessageBoxes.h"
#include "app/gui/PendingEvents.h"
#include "app/gui/PictureButton.h"
#include "search/DetailLink.h"
#include "search/SearchEngine.h"
#include "store/DatabaseHealth.h"
#include "store/FileError.h"
#include "store/FileErrorMessage.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QTimer>
#include <QWebEngineView>

namespace {

// An option button whose caption is a label of its own, so that "薬効番号(3桁のみ)" can put its
// note on a second line at the same type size. text() keeps the caption; the whole box takes clicks.
class WrappingOption : public QRadioButton {
public:
    WrappingOption(const QString& caption, QWidget* parent) : QRadioButton(caption, parent) {
        // The bracketed note goes on a line of its own.
        QString shown = caption;
        shown.replace(QLatin1Char('('), QStringLiteral("\n("));
        m_label = new QLabel(shown, this);
        m_label->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_label->setStyleSheet(QStringLiteral("background: transparent; color: #2F3A40; font-size: 12px;"));
    }

    // Room for the indicator and the whole caption.
    int neededWidth() const {
        m_label->ensurePolished();
        return indent() + m_label->sizeHint().width();
    }

protected:
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }
    void paintEvent(QPaintEvent*) override {
        QStylePainter painter(this);
        QStyleOptionButton option;
        initStyleOption(&option);
        option.text.clear();
        option.rect = style()->subElementRect(QStyle::SE_RadioButtonIndicator, &option, this);
        option.rect.moveTop((height() - option.rect.height()) / 2);
        painter.drawPrimitive(QStyle::PE_IndicatorRadioButton, option);
    }
    void resizeEvent(QResizeEvent* event) override {
        QRadioButton::resizeEvent(event);
        m_label->setGeometry(indent(), 0, width() - indent(), height());
    }

private:
    int indent() const {
        QStyleOptionButton option;
        initStyleOption(&option);
        return style()->subElementRect(QStyle::SE_RadioButtonIndicator, &option, this).right() + 4;
    }

    QLabel* m_label = nullptr;
};

QLabel* makeLabel(QWidget* parent, const QString& name, const QString& text, const QRect& geometry) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setGeometry(geometry);
    label->setStyleSheet(QStringLiteral("background: transparent; color: #2F3A40;"));
    return label;
}

const QString kUnsaveableSelection = QStringLiteral("データフォルダに書き込めないため、備蓄の登録ファイル"
                                                    "（Checked.txt）を作成できませんでした。\r\n"
                                                    "備蓄は登録されていないものとして検索します。"
                                                    "備蓄のチェックを登録しても保存できません。");

// The keyword modes' captions, by SearchEngine::KeywordMode.
const QStringList& keywordModeCaptions() {
    static const QStringList captions = {QStringLiteral("新一般名"), QStringLiteral("販売名"),
                                         QStringLiteral("薬効番号(3桁のみ)"), QStringLiteral("一般名"),
                                         QStringLiteral("会社名")};
    return captions;
}

// The kana buttons' captions: single kana, then the rows.
const QStringList& kanaCaptions() {
    static const QStringList captions = [] {
        QStringList c;
        for (const QChar kana : QStringLiteral("アイウエオカキクケコサシスセソタチツテトナニヌネノ"
                                               "ハヒフヘホマミムメモヤユヨラリルレロワ"))
            c.append(QString(kana));
        for (const QChar row : QStringLiteral("アカサタナハマヤラ"))
            c.append(QString(row) + QStringLiteral("行"));
        return c;
    }();
    return captions;
}

} // namespace

SearchScreen::SearchScreen(AppContext& context) : Screen(context, QStringLiteral(":/assets/frmList.svg")) {
    setObjectName(QStringLiteral("frmList"));
    setAskBeforeClosing(true);
    buildKeywordModes();
    buildKeywordRow();
    buildKanaIndex();
    buildRowHeading();
    buildResultPanes();
    buildMenuButtons();
    connectControls();
}

// Keyword modes, in one row left to right: 一般名, 新一般名, 販売名, 薬効番号, 会社名, each as wide as
// its caption needs and the room left over shared out as gaps, so no caption runs into the next
// option whatever the font.
void SearchScreen::buildKeywordModes() {
    const int order[5] = {SearchEngine::GenericNameMode, SearchEngine::NewGenericNameMode,
                          SearchEngine::BrandNameMode, SearchEngine::CategoryNoMode,
                          SearchEngine::CompanyNameMode};
    constexpr int rowLeft = 40;
    constexpr int rowRight = 382; // inside the step 1 panel of the picture, which ends at x 389
    m_keywordModeGroup = new QButtonGroup(this);
    for (int i = 0; i < 5; ++i) {
        auto* option = new WrappingOption(keywordModeCaptions()[i], this);
        option->setObjectName(QStringLiteral("optKeywordMode_%1").arg(i));
        m_keywordModeGroup->addButton(option, i);
        m_keywordModes.append(option);
    }
    int needed = 0;
    for (const int i : order)
        needed += static_cast<WrappingOption*>(m_keywordModes[i])->neededWidth();
    const int gap = qMax(6, (rowRight - rowLeft - needed) / 4);
    int x = rowLeft;
    for (const int i : order) {
        const int width = static_cast<WrappingOption*>(m_keywordModes[i])->neededWidth();
        m_keywordModes[i]->setGeometry(x, 96, width, 32);
        x += width + gap;
    }
    m_keywordModes[SearchEngine::GenericNameMode]->setChecked(true);
    // The set a click on the initial keyword mode gives, so one visible state always searches alike.
    m_indexSet = SearchEngine::indexSetForKeywordMode(SearchEngine::GenericNameMode);
}

void SearchScreen::buildKeywordRow() {
    makeLabel(this, QStringLiteral("Label1"), QStringLiteral("キーワード"), QRect(400, 104, 64, 18));
    m_keyword = new QLineEdit(this);
    m_keyword->setObjectName(QStringLiteral("txtKeyword"));
    m_keyword->setGeometry(464, 104, 265, 18);
    m_stockpiledOnly = new QCheckBox(QStringLiteral("備蓄が有る物のみ"), this);
    m_stockpiledOnly->setObjectName(QStringLiteral("chkCheckedSearch"));
    m_stockpiledOnly->setGeometry(776, 102, 124, 22);
    m_searchButton = new QPushButton(QStringLiteral("検　索"), this);
    m_searchButton->setObjectName(QStringLiteral("cmdSearch"));
    m_searchButton->setGeometry(904, 100, 81, 22);
    m_searchButton->setAutoDefault(false);
}

// Single kana in a five-column grid, one row per kana row from y 200 to y 496; ヤ ユ ヨ take the
// first, third and fifth column, ワ the first. Then the nine row buttons in two rows.
void SearchScreen::buildKanaIndex() {
    const QStringList& captions = kanaCaptions();
    int index = 0;
    const int rowCounts[10] = {5, 5, 5, 5, 5, 5, 5, 3, 5, 1};
    for (int row = 0; row < 10; ++row) {
        const int y = 200 + (row * (496 - 200) + 4) / 9;
        for (int k = 0; k < rowCounts[row]; ++k) {
            const int column = rowCounts[row] == 3 ? k * 2 : k;
            auto* button = new QPushButton(captions[index], this);
            button->setGeometry(40 + column * 40, y, 33, 25);
            m_kanaButtons.append(button);
            ++index;
        }
    }
    for (int r = 0; r < 9; ++r) {
        auto* button = new QPushButton(captions[index], this);
        button->setGeometry(40 + (r % 5) * 40, r < 5 ? 592 : 624, 33, 25);
        m_kanaButtons.append(button);
        ++index;
    }
    for (int i = 0; i < m_kanaButtons.size(); ++i) {
        QPushButton* button = m_kanaButtons[i];
        button->setObjectName(QStringLiteral("cmdIndex_%1").arg(i));
        button->setAutoDefault(false);
        button->setStyleSheet(QStringLiteral("padding: 0px;"));
    }
}

// The heading of the row buttons, and its note.
void SearchScreen::buildRowHeading() {
    makeLabel(this, QStringLiteral("Label2"), QStringLiteral("[ 塩 酸 塩 ]"), QRect(40, 544, 193, 18));
    QLabel* note = makeLabel(this, QStringLiteral("Label6"),
                             QStringLiteral("（手順1で一般名をチェック時のみ）"), QRect(40, 568, 200, 18));
    note->setStyleSheet(note->styleSheet() + QStringLiteral(" font-size: 10px;"));
}

void SearchScreen::buildResultPanes() {
    // Beneath the results, so it shows only while they are hidden.
    new BusyCaption(this, QRect(510, 390, 233, 65),
                    {QStringLiteral("Label4"), QStringLiteral("Label3"), QStringLiteral("Label5")});

    m_resultHeader = new HtmlView(this);
    m_resultHeader->setObjectName(QStringLiteral("webHeader"));
    m_resultHeader->setGeometry(248, 144, 753, 32);
    m_results = new HtmlView(this);
    m_results->setObjectName(QStringLiteral("webMain"));
    m_results->setGeometry(248, 177, 753, 504);
    growWithWindow(m_resultHeader, Qt::Horizontal);
    growWithWindow(m_results, Qt::Horizontal | Qt::Vertical);
}

void SearchScreen::buildMenuButtons() {
    m_menuButton = addPictureButton(QStringLiteral("lblMOMenu"), QRect(848, 11, 165, 30));
    m_printButton = addPictureButton(QStringLiteral("lblMOPrint"), QRect(848, 55, 164, 30));
}

void SearchScreen::connectControls() {
    for (int i = 0; i < m_kanaButtons.size(); ++i)
        connect(m_kanaButtons[i], &QPushButton::clicked, this, [this, i] { kanaClicked(i); });
    m_results->setBeforeNavigate(
        [this](const QString& url, bool& cancel) { resultLinkFollowed(url, cancel); });
    connect(m_results, &HtmlView::loadFinished, this, &SearchScreen::orderTabs);
    orderTabs();

    connect(m_keywordModeGroup, &QButtonGroup::idClicked, this, &SearchScreen::keywordModeClicked);
    connect(m_keyword, &QLineEdit::returnPressed, this, [this] { runSearch(QString()); });
    connect(m_searchButton, &QPushButton::clicked, this, [this] { runSearch(QString()); });
    connect(m_menuButton, &PictureButton::clicked, this, [this] { context().showMenu(this); });
    connect(m_printButton, &PictureButton::clicked, this, [this] { context().printAll(this); });
}

namespace {
const QString kModeKey = QStringLiteral("search/mode");
const QString kKeywordKey = QStringLiteral("search/keyword");
} // namespace

void SearchScreen::showEvent(QShowEvent* event) {
    if (!m_loaded) {
        m_loaded = true;
        load();
    }
    Screen::showEvent(event);
    m_keyword->setFocus(Qt::OtherFocusReason);
}

void SearchScreen::rememberState() {
    Screen::rememberState();
    UserPreferences& preferences = context().preferences();
    const QString mode = QString::number(keywordMode());
    const QString keyword = m_keyword->text();
    if (preferences.value(kModeKey) == mode && preferences.value(kKeywordKey) == keyword)
        return;
    preferences.setValue(kModeKey, mode);
    preferences.setValue(kKeywordKey, keyword);
    try {
        preferences.save();
    } catch (const FileError&) {
        // Only the convenience is lost; the search itself worked.
    }
}

void SearchScreen::orderTabs() {
    QWidget* results = m_results->view()->focusProxy() ? m_results->view()->focusProxy() : m_results->view();
    setTabOrder(m_searchButton, results);
    QWidget* previous = results;
    for (QPushButton* button : qAsConst(m_kanaButtons)) {
        setTabOrder(previous, button);
        previous = button;
    }
}

void SearchScreen::load() {
    setWindowTitle(QStringLiteral("検索 - ") + ProductInfo::productName());
    const UserPreferences& preferences = context().preferences();
    bool known = false;
    const int mode = preferences.value(kModeKey).toInt(&known);
    if (known && mode >= 0 && mode < m_keywordModes.size()) {
        m_keywordModes[mode]->setChecked(true);
        keywordModeClicked(mode);
    }
    m_keyword->setText(preferences.value(kKeywordKey));
    m_resultHeader->navigate(context().folder().path(QStringLiteral("\\HTML\\List_Header.html")));
    m_results->navigate(context().folder().path(QStringLiteral("\\HTML\\Blank.html")));
}

int SearchScreen::keywordMode() const {
    return m_keywordModeGroup->checkedId();
}

int SearchScreen::indexSet() const {
    return m_indexSet;
}

void SearchScreen::keywordModeClicked(int mode) {
    m_indexSet = SearchEngine::indexSetForKeywordMode(mode);
}

void SearchScreen::kanaClicked(int index) {
    runSearch(m_kanaButtons[index]->text());
}

void SearchScreen::runSearch(const QString& indexCaption) {
    // Clicks while the search waits for the paint must not start another.
    if (m_searching)
        return;
    m_searching = true;
    m_results->hide();
    // The hidden pane and the busy caption paint first.
    afterPendingEvents(this, [this, indexCaption] { searchPainted(indexCaption); });
}

void SearchScreen::searchPainted(const QString& indexCaption) {
    SearchEngine::Criteria criteria;
    criteria.indexCaption = indexCaption;
    criteria.keywordMode = keywordMode();
    criteria.indexSet = indexSet();
    criteria.keyword = m_keyword->text();
    criteria.stockpiledOnly = m_stockpiledOnly->isChecked();
    SearchEngine::Page page;
    try {
        DatabaseHealth::checkIndex(context().store(), SearchEngine::dataFileOf(criteria.keywordMode));
        context().selection().load(context().folder());
        page = SearchEngine::RunSearch(criteria, context().store(), context().templates(),
                                       context().selection());
    } catch (const FileError& e) {
        // Nothing was written yet: the previous page comes back as it was.
        m_results->showWhenLoaded();
        m_searching = false;
        MessageBoxes::error(this, QStringLiteral("エラー"),
                            FileErrorMessage::text(FileErrorMessage::Task::Search, e));
        return;
    }

    // The busy caption stays until the new page is there: never the previous one, never half.
    const bool shown = m_results->showPage(page.pieces.join(QString()));
    m_searching = false;
    rememberState();
    if (!shown) {
        MessageBoxes::error(this, QStringLiteral("エラー"), HtmlView::pageFailureMessage());
        return;
    }
    if (context().selection().takeUnsaveableNotice())
        MessageBoxes::exclamation(this, QStringLiteral("備蓄の登録"), kUnsaveableSelection);
}

void SearchScreen::resultLinkFollowed(const QString& url, bool& cancel) {
    if (!DetailLink::isDetailLink(url))
        return;
    // A private link never loads; the result page stays whether or not it names a group.
    cancel = true;
    const auto key = DetailLink::decode(url);
    if (!key)
        return;
    // The modal window opens once this notification has returned.
    QTimer::singleShot(0, this, [this, key = *key] { openDetail(key.categoryNo, key.genericName); });
}

void SearchScreen::openDetail(const QString& categoryNo, const QString& genericName) {
    // A second link clicked before the first opening ran would otherwise open the window again
    // inside its own modal loop.
    if (m_openingDetail)
        return;
    m_openingDetail = true;
    if (m_detailOpener) {
        m_detailOpener(categoryNo, genericName);
    } else {
        context().openGroup(this, GroupKey{categoryNo, genericName});
    }
    m_openingDetail = false;
}
