/*
 * Runs the stockpile list screen: it builds two HTML views, a filter list, a shared group panel
 * and the menu and review buttons, then loads a fixed header page and a fixed top page. A render
 * starts through Timer1 via reloadList. Timer1_Timer clears FilterListReady so the filter list is
 * rebuilt, and after that, picking a filter row renders again with that filter.
 * RenderStockpileList stores one line per row and bumps m_pageGeneration. A row link followed in
 * webMain is cancelled, and on a later event loop turn ShowStockpileRow fills the panel from the
 * stored line.
 */
#include "stockpile/gui/frmDetail2.h"

#include "app/ProductInfo.h"
#include "app/gui/AppContext.h"
#include "app/gui/BusyCaption.h"
#include "app/gui/HtmlView.h"
#include "app/gui/MessageBoxes.h"
#include "app/gui/PictureButton.h"
#include "app/gui/ScreenLayout.h"
#include "detail/gui/GroupPanel.h"
#include "detail/gui/NameBox.h"
#include "documents/gui/OpenReferencePdf.h"
#include "stockpile/StockpileLink.h"
#include "stockpile/StockpileList.h"
#include "stockpile/StockpileRow.h"
#include "store/FileError.h"

#include <QCoreApplication>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {} // namespace

frmDetail2::frmDetail2(AppContext& context) : Screen(context, QStringLiteral(":/assets/frmDetail2.svg")) {
    setObjectName(QStringLiteral("frmDetail2"));
    setAskBeforeClosing(true);
    setWindowTitle(QStringLiteral("備蓄一覧 - ") + ProductInfo::productName());

    // The busy caption lies beneath webMain: it shows exactly while the pane is hidden.
    auto* busy = new BusyCaption(
        this, ScreenLayout::kStatus,
        {QStringLiteral("lblStatus1"), QStringLiteral("lblStatus2"), QStringLiteral("lblStatus3")});
    lblStatus1 = busy->layers()[0];
    lblStatus2 = busy->layers()[1];
    lblStatus3 = busy->layers()[2];

    webHeader = new HtmlView(this);
    webHeader->setObjectName(QStringLiteral("webHeader"));
    webHeader->setGeometry(ScreenLayout::kWebHeader);
    webMain = new HtmlView(this);
    webMain->setObjectName(QStringLiteral("webMain"));
    webMain->setGeometry(ScreenLayout::kWebMain);
    // The header only widens with the window, while the main view takes extra width and height.
    growWithWindow(webHeader, Qt::Horizontal);
    growWithWindow(webMain, Qt::Horizontal | Qt::Vertical);

    Label1 = new QLabel(QStringLiteral("薬効番号絞り込み表示"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(ScreenLayout::kFilterCaption);
    Label1->setStyleSheet(QStringLiteral("background: transparent;"));
    lstGrepList = new QListWidget(this);
    lstGrepList->setObjectName(QStringLiteral("lstGrepList"));
    lstGrepList->setGeometry(ScreenLayout::kFilterList);
    // Single selection keeps currentRow one index, which RenderStockpileList turns into the filter
    // value.
    lstGrepList->setSelectionMode(QAbstractItemView::SingleSelection);

    panel = new GroupPanel(this);
    // The stockpile screen's panel is tinted green, as its picture is.
    panel->setStyleSheet(QStringLiteral("QPlainTextEdit, QLineEdit, QTextEdit { background: #DDF5D6; "
                                        "color: #1B2A1B; }"));
    // The panel's widgets are also reached through members of this screen under the same names.
    txtNumber = panel->txtNumber;
    txtType = panel->txtType;
    txtName = panel->txtName;
    txtZaikei = panel->txtZaikei;
    txtTokusei = panel->txtTokusei;
    lblKyokugai = panel->lblKyokugai;
    lblKyodou = panel->lblKyodou;
    lblButsuri = panel->lblButsuri;
    lblKyokugaiPDF = panel->lblKyokugaiPDF;
    lblKyodouPDF = panel->lblKyodouPDF;
    lblButsuriPDF = panel->lblButsuriPDF;
    cmdKyokugai = panel->cmdKyokugai;
    cmdKyodou = panel->cmdKyodou;
    cmdButsuri = panel->cmdButsuri;

    lblMOMenu = addPictureButton(QStringLiteral("lblMOMenu"), ScreenLayout::kMenu);
    cmdReview = new QPushButton(QStringLiteral("備蓄の見直し"), this);
    cmdReview->setObjectName(QStringLiteral("cmdReview"));
    cmdReview->setGeometry(ScreenLayout::kPrint);
    connect(cmdReview, &QPushButton::clicked, this, [this] { this->context().showReview(this); });

    // The panel stays hidden until a row link is followed.
    panel->hide();

    // reloadList starts this one-shot 50 ms timer after hiding webMain, so the render runs later
    // from the event loop instead of inside the caller.
    Timer1.setSingleShot(true);
    Timer1.setInterval(50);
    connect(&Timer1, &QTimer::timeout, this, &frmDetail2::Timer1_Timer);
    // Row changes that a render makes itself through clear() and setCurrentRow arrive here too;
    // lstGrepList_Click acts on them only while FilterListReady is true.
    connect(lstGrepList, &QListWidget::currentRowChanged, this, [this](int) { lstGrepList_Click(); });
    connect(panel, &GroupPanel::pdfRequested, this,
            [this](const QString& name) { OpenReferencePdf(this, this->context(), name); });
    connect(lblMOMenu, &PictureButton::clicked, this, &frmDetail2::lblMOMenu_Click);
    // Every navigation in webMain passes through webMain_BeforeNavigate, which may cancel it.
    webMain->setBeforeNavigate(
        [this](const QString& url, bool& cancel) { webMain_BeforeNavigate(url, cancel); });

    // Both views start on fixed pages from the HTML folder; the list itself appears only after a
    // render.
    webHeader->navigate(context.folder().path(QStringLiteral("\\HTML\\Detail_Header2.html")));
    webMain->navigate(context.folder().path(QStringLiteral("\\HTML\\Detail_MainTop.html")));
}

void frmDetail2::Timer1_Timer() {
    Timer1.stop();
    // With the flag cleared, the render empties the filter list, refills it and selects its first
    // row.
    context().mod().FilterListReady = false;
    RenderStockpileList();
}

// Row changes are ignored before the first render has filled the list, and also while a render is
// rebuilding it.
void frmDetail2::lstGrepList_Click() {
    if (context().mod().FilterListReady)
        RenderStockpileList();
}

void frmDetail2::yieldOnce() {
    // Lets the hidden pane and the busy caption paint; user input waits for the handler to finish
    // instead of starting a second rendering in the middle of this one.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

// Steps run in this order: hide, reset the filter list if needed, yield so the hidden state
// paints, read the filter, render, then show the page. m_rendering stays true throughout, so a
// ShowStockpileRow that runs during the yield does nothing.
void frmDetail2::RenderStockpileList() {
    ModMain& mod = context().mod();
    m_rendering = true;
    // Bumping the generation makes a ShowStockpileRow already waiting in its own yield drop its
    // row, because the row lines it would index are about to be replaced.
    ++m_pageGeneration;
    webMain->hide();
    panel->hide();
    if (!mod.FilterListReady) {
        lstGrepList->clear();
        // On a rebuild the list holds only this all item until the render returns the filter
        // numbers.
        lstGrepList->addItem(StockpileList::allItem());
    }
    yieldOnce();

    // selected is -1 when no row is current; the text is then empty, and filterValue decides using
    // FilterListReady.
    const int selected = lstGrepList->currentRow();
    const QString filter = StockpileList::filterValue(
        selected, selected >= 0 ? lstGrepList->item(selected)->text() : QString(), mod.FilterListReady);

    QString page;
    QString failure;
    try {
        mod.LoadCheckedList();
        StockpileListResult result = StockpileList::RenderStockpileList(context().store(), mod, filter);
        mod.DetailRowCount = result.rowCount;
        if (result.filterRebuilt) {
            // The first item is already there; the numbers follow it.
            for (qsizetype i = 1; i < result.filterItems.size(); ++i)
                lstGrepList->addItem(result.filterItems[i]);
        }
        // Row lines are indexed by the row number carried in the links; ShowStockpileRow accepts
        // only 1 to size minus 1, so entry 0 is never shown.
        m_rowLines = std::move(result.rowLines);
        page = std::move(result.pageText);
    } catch (const FileError& e) {
        // No retrying a file that is not there: an empty list, a message, and the screen stays usable.
        m_rowLines = QStringList{QString()};
        mod.DetailRowCount = 0;
        page = StockpileList::emptyPage(mod, context().folder());
        failure = StockpileList::failureMessage(e);
    }

    // The busy caption stays until the new list is there: never the previous one, never half.
    if (!webMain->showPage(page) && failure.isEmpty())
        failure = HtmlView::pageFailureMessage();

    // This row change arrives while FilterListReady is still false, so it does not start a second
    // render.
    if (!mod.FilterListReady)
        lstGrepList->setCurrentRow(0);
    mod.FilterListReady = true;
    m_rendering = false;

    // The error box comes after m_rendering is cleared, so the screen is already in its finished
    // state while the box is open.
    if (!failure.isEmpty())
        MessageBoxes::error(this, QStringLiteral("エラー"), failure);
}

void frmDetail2::webMain_BeforeNavigate(const QString& url, bool& cancel) {
    // The limit given to decode is the highest row number, the size minus one. Links it does not
    // intercept go ahead; intercepted ones are cancelled, and only those that name a row open the
    // panel.
    const StockpileLink::Decision decision = StockpileLink::decode(url, qint32(m_rowLines.size() - 1));
    if (!decision.intercept)
        return;
    cancel = true;
    if (!decision.row)
        return;
    // The panel is filled once the view has finished with this navigation.
    const qint32 row = *decision.row;
    // Only the row number is captured, so ShowStockpileRow checks it against the row lines as they
    // are when it runs.
    QTimer::singleShot(0, this, [this, row] { ShowStockpileRow(row); });
}

void frmDetail2::ShowStockpileRow(qint32 row) {
    // The list may be rendering, or have been rendered again, since the link was followed.
    if (m_rendering || row < 1 || row >= m_rowLines.size())
        return;
    // The generation taken before yielding shows whether a render started during the yield; if one
    // did, the index may point into different lines.
    const quint64 page = m_pageGeneration;
    panel->hide();
    yieldOnce();
    if (m_rendering || page != m_pageGeneration)
        return;

    // The stored row line, together with the application folder, gives the panel its fields and
    // documents.
    const StockpilePanel shown = StockpileRow::panel(context().folder(), m_rowLines.at(row));
    panel->showGroup(GroupPanel::Content{shown.number, shown.type, shown.name, shown.zaikei, shown.tokusei,
                                         shown.documents});
}

// Calling this again within 50 ms restarts the timer, so several quick calls lead to a single
// render.
void frmDetail2::reloadList() {
    webMain->hide();
    Timer1.start();
}

void frmDetail2::lblMOMenu_Click() {
    context().showMenu(this);
}
