/*
 * Builds the stockpile list screen widget by widget and drives it: Timer1 or a filter pick renders
 * the list into webMain, and a row's link fills the top panel. A rendering hides the pane and the
 * panel, yields once so the busy caption paints, then reads the filter and writes the rendered
 * page. It rebuilds the filter list while FilterListReady is false. m_rowLines keeps the rendered
 * rows for the link handler. m_rendering and m_pageGeneration let a delayed row display notice
 * that a rendering began or finished since its link was followed. The PDF buttons open the file
 * names held in hidden labels.
 */
#include "stockpile/frmDetail2.h"

#include "detail/OpenReferencePdf.h"
#include "shell/AppContext.h"
#include "shell/HtmlView.h"
#include "shell/MessageBoxes.h"
#include "shell/PictureButton.h"
#include "shell/ProductInfo.h"
#include "shell/ScreenLayout.h"
#include "shell/frmMain.h"
#include "stockpile/StockpileLink.h"
#include "stockpile/StockpileList.h"
#include "stockpile/StockpileRow.h"
#include "store/FileError.h"

#include <QCoreApplication>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

// Read-only text box of the top panel, tinted green like the screen's picture; its horizontal
// scroll bar is never shown.
QPlainTextEdit* makeTextBox(QWidget* parent, const QString& name, const QRect& geometry) {
    auto* box = new QPlainTextEdit(parent);
    box->setObjectName(name);
    box->setGeometry(geometry);
    box->setReadOnly(true);
    box->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    box->setStyleSheet(QStringLiteral("QPlainTextEdit { background: #DDF5D6; color: #1B2A1B; }"));
    return box;
}

// Caption for one document status, wrapped and centred at the top of its box; the transparent
// background lets the screen's picture show through.
QLabel* makeStatusLabel(QWidget* parent, const QString& name, const QRect& geometry) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setGeometry(geometry);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText); // statuses come from the downloaded table: never markup
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    label->setStyleSheet(QStringLiteral("background: transparent;"));
    return label;
}

// Button labelled PDF; hidePanel hides it, and ShowStockpileRow shows it only when its document
// has a file name.
QPushButton* makePdfButton(QWidget* parent, const QString& name, const QRect& geometry) {
    auto* button = new QPushButton(QStringLiteral("PDF"), parent);
    button->setObjectName(name);
    button->setGeometry(geometry);
    return button;
}

} // namespace

// Creates every child at its fixed ScreenLayout place, wires the handlers, then loads the header
// and the top page into the two views; the list itself waits for Timer1 or a filter pick.
frmDetail2::frmDetail2(AppContext& context) : Screen(context, QStringLiteral(":/assets/frmDetail2.svg")) {
    setObjectName(QStringLiteral("frmDetail2"));
    setAskBeforeClosing(true);
    setWindowTitle(QStringLiteral("備蓄一覧 - ") + ProductInfo::productName());

    // The busy caption lies beneath webMain: it shows exactly while the pane is hidden.
    const QString statusColours[] = {QStringLiteral("#9E9E9E"), QStringLiteral("#5C6BC0"),
                                     QStringLiteral("#1A237E")};
    // Three copies of the caption, each shifted right and down by one more kStatusOffset than the
    // last (i = 2 sits 2 × kStatusOffset from kStatus), in darker colours; later siblings paint
    // over earlier ones.
    QLabel** statusLabels[] = {&lblStatus1, &lblStatus2, &lblStatus3};
    for (int i = 0; i < 3; ++i) {
        auto* label = new QLabel(QStringLiteral("検索中..."), this);
        label->setObjectName(QStringLiteral("lblStatus%1").arg(i + 1));
        label->setGeometry(ScreenLayout::kStatus.translated(i * ScreenLayout::kStatusOffset,
                                                            i * ScreenLayout::kStatusOffset));
        label->setAlignment(Qt::AlignCenter);
        label->setStyleSheet(
            QStringLiteral("background: transparent; color: %1; font-size: 32px; font-weight: bold;")
                .arg(statusColours[i]));
        *statusLabels[i] = label;
    }

    // webHeader keeps the fixed header page; webMain shows the rendered list and is hidden while a
    // new one is on its way.
    webHeader = new HtmlView(this);
    webHeader->setObjectName(QStringLiteral("webHeader"));
    webHeader->setGeometry(ScreenLayout::kWebHeader);
    webMain = new HtmlView(this);
    webMain->setObjectName(QStringLiteral("webMain"));
    webMain->setGeometry(ScreenLayout::kWebMain);

    Label1 = new QLabel(QStringLiteral("薬効番号絞り込み表示"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(ScreenLayout::kFilterCaption);
    Label1->setStyleSheet(QStringLiteral("background: transparent;"));
    // Single selection, so currentRow names the one filter in use; after a rebuild, item 0 is "
    // 全て" and the category numbers follow.
    lstGrepList = new QListWidget(this);
    lstGrepList->setObjectName(QStringLiteral("lstGrepList"));
    lstGrepList->setGeometry(ScreenLayout::kFilterList);
    lstGrepList->setSelectionMode(QAbstractItemView::SingleSelection);

    // Top panel fields, filled by ShowStockpileRow from one row's line.
    txtNumber = makeTextBox(this, QStringLiteral("txtNumber"), ScreenLayout::kNumber);
    txtType = makeTextBox(this, QStringLiteral("txtType"), ScreenLayout::kType);
    txtName = makeTextBox(this, QStringLiteral("txtName"), ScreenLayout::kName);
    txtZaikei = makeTextBox(this, QStringLiteral("txtZaikei"), ScreenLayout::kZaikei);
    txtTokusei = makeTextBox(this, QStringLiteral("txtTokusei"), ScreenLayout::kTokusei);
    lblKyokugai = makeStatusLabel(this, QStringLiteral("lblKyokugai"), ScreenLayout::kKyokugaiLabel);
    lblKyodou = makeStatusLabel(this, QStringLiteral("lblKyodou"), ScreenLayout::kKyodouLabel);
    lblButsuri = makeStatusLabel(this, QStringLiteral("lblButsuri"), ScreenLayout::kButsuriLabel);
    // The file names stay out of sight; the buttons read them.
    lblKyokugaiPDF = new QLabel(this);
    lblKyokugaiPDF->setObjectName(QStringLiteral("lblKyokugaiPDF"));
    lblKyodouPDF = new QLabel(this);
    lblKyodouPDF->setObjectName(QStringLiteral("lblKyodouPDF"));
    lblButsuriPDF = new QLabel(this);
    lblButsuriPDF->setObjectName(QStringLiteral("lblButsuriPDF"));
    // Plain text keeps each file name as written; the labels stay hidden and only carry the name
    // from ShowStockpileRow to the matching PDF button.
    for (QLabel* hidden : {lblKyokugaiPDF, lblKyodouPDF, lblButsuriPDF}) {
        hidden->setTextFormat(Qt::PlainText);
        hidden->hide();
    }
    cmdKyokugai = makePdfButton(this, QStringLiteral("cmdKyokugai"), ScreenLayout::kKyokugaiButton);
    cmdKyodou = makePdfButton(this, QStringLiteral("cmdKyodou"), ScreenLayout::kKyodouButton);
    cmdButsuri = makePdfButton(this, QStringLiteral("cmdButsuri"), ScreenLayout::kButsuriButton);

    // The menu button returns to the main window through lblMOMenu_Click.
    lblMOMenu = addPictureButton(QStringLiteral("lblMOMenu"), ScreenLayout::kMenu);

    // Nothing shows in the panel until a row link is followed.
    hidePanel();

    // Single-shot at 50 ms: each start leads to one rendering through Timer1_Timer, and restarting
    // it before it fires only delays that one.
    Timer1.setSingleShot(true);
    Timer1.setInterval(50);
    connect(&Timer1, &QTimer::timeout, this, &frmDetail2::Timer1_Timer);
    // lstGrepList_Click ignores a row change until the filter list is ready, because clear() and
    // setCurrentRow inside a rendering emit this signal too.
    connect(lstGrepList, &QListWidget::currentRowChanged, this, [this](int) { lstGrepList_Click(); });
    connect(cmdKyokugai, &QPushButton::clicked, this, &frmDetail2::cmdKyokugai_Click);
    connect(cmdKyodou, &QPushButton::clicked, this, &frmDetail2::cmdKyodou_Click);
    connect(cmdButsuri, &QPushButton::clicked, this, &frmDetail2::cmdButsuri_Click);
    connect(lblMOMenu, &PictureButton::clicked, this, &frmDetail2::lblMOMenu_Click);
    // Every navigation in the list page passes through webMain_BeforeNavigate, which may cancel it
    // and show a row instead.
    webMain->setBeforeNavigate(
        [this](const QString& url, bool& cancel) { webMain_BeforeNavigate(url, cancel); });

    // Both pages are named relative to the application folder.
    webHeader->navigate(context.folder().path(QStringLiteral("\\HTML\\Detail_Header2.html")));
    webMain->navigate(context.folder().path(QStringLiteral("\\HTML\\Detail_MainTop.html")));
}

// Clearing FilterListReady first makes the rendering rebuild the filter list and render with "
// 全て", whatever was picked before.
void frmDetail2::Timer1_Timer() {
    Timer1.stop();
    context().mod().FilterListReady = false;
    RenderStockpileList();
}

// Only a pick in a finished list renders again; while the list is being built, its row changes
// come from the rendering itself.
void frmDetail2::lstGrepList_Click() {
    if (context().mod().FilterListReady)
        RenderStockpileList();
}

// Hides the PDF buttons, the text boxes and the status captions; the file-name labels are hidden
// anyway.
void frmDetail2::hidePanel() {
    for (QWidget* w :
         std::initializer_list<QWidget*>{cmdKyokugai, cmdKyodou, cmdButsuri, txtNumber, txtType, txtName,
                                         txtZaikei, txtTokusei, lblKyokugai, lblKyodou, lblButsuri})
        w->hide();
}

void frmDetail2::yieldOnce() {
    // Lets the hidden pane and the busy caption paint; user input waits for the handler to finish
    // instead of starting a second rendering in the middle of this one.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

// Order matters: the flag and the generation change before anything is hidden, so a row display
// already waiting gives up; the pane is hidden before yieldOnce, so the busy caption paints before
// the work.
void frmDetail2::RenderStockpileList() {
    ModMain& mod = context().mod();
    m_rendering = true;
    ++m_pageGeneration;
    webMain->hide();
    hidePanel();
    // A rebuild starts from " 全て" alone; filterValue then gives " 全て" because the list is not
    // ready.
    if (!mod.FilterListReady) {
        lstGrepList->clear();
        lstGrepList->addItem(StockpileList::allItem());
    }
    yieldOnce();

    // selected is -1 when no row is current; then no item text is read.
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
        // Page row k maps to m_rowLines[k] with entry 0 unused, so a page of 3 rows leaves size 4
        // and accepts links to rows 1 to 3.
        m_rowLines = std::move(result.rowLines);
        page = std::move(result.pageText);
    } catch (const FileError& e) {
        // No retrying a file that is not there: an empty list, a message, and the screen stays usable.
        m_rowLines = QStringList{QString()};
        mod.DetailRowCount = 0;
        page = StockpileList::emptyPage(mod, context().folder());
        failure = StockpileList::failureMessage(e, context().folder());
    }

    // The page is written into a fresh document instead of navigated to; a success and a failure
    // both end here.
    webMain->clearDocument();
    webMain->openDocument(QStringLiteral("text/html"));
    webMain->write(page);
    webMain->closeDocument();
    // The busy caption stays until the new list is there: never the previous one, never half.
    webMain->showWhenLoaded();

    // Selecting row 0 emits currentRowChanged while FilterListReady is still false, so
    // lstGrepList_Click does not start a second rendering.
    if (!mod.FilterListReady)
        lstGrepList->setCurrentRow(0);
    // From here on, a pick renders with that pick's filter.
    mod.FilterListReady = true;
    m_rendering = false;

    // The message comes last, after m_rendering is cleared, so row links followed while the box
    // waits are not refused as if a rendering were running.
    if (!failure.isEmpty())
        MessageBoxes::error(this, QStringLiteral("エラー"), failure);
}

// StockpileLink decides with m_rowLines.size() - 1 as the highest row; a URL it does not intercept
// navigates as usual.
void frmDetail2::webMain_BeforeNavigate(const QString& url, bool& cancel) {
    const StockpileLink::Decision decision = StockpileLink::decode(url, qint32(m_rowLines.size() - 1));
    if (!decision.intercept)
        return;
    cancel = true;
    // An intercepted link without a valid row is swallowed and shows nothing.
    if (!decision.row)
        return;
    // The panel is filled once the view has finished with this navigation.
    const qint32 row = *decision.row;
    QTimer::singleShot(0, this, [this, row] { ShowStockpileRow(row); });
}

void frmDetail2::ShowStockpileRow(qint32 row) {
    // The list may be rendering, or have been rendered again, since the link was followed.
    if (m_rendering || row < 1 || row >= m_rowLines.size())
        return;
    // The generation is taken before yielding: a rendering started during yieldOnce moves it on,
    // and the stale row is not shown.
    const quint64 page = m_pageGeneration;
    hidePanel();
    yieldOnce();
    if (m_rendering || page != m_pageGeneration)
        return;

    // The panel comes from the line saved with the page, so it matches the row that was clicked
    // even if the database has changed since.
    const StockpilePanel panel = StockpileRow::panel(context().folder(), m_rowLines.at(row));
    txtNumber->setPlainText(panel.number);
    txtName->setPlainText(panel.name);
    txtType->setPlainText(panel.type);
    txtZaikei->setPlainText(panel.zaikei);
    txtTokusei->setPlainText(panel.tokusei);

    const DocumentInfo& docs = panel.documents;
    lblKyokugai->setText(docs.kyokugaiStatus);
    lblKyodou->setText(docs.kyodouStatus);
    lblButsuri->setText(docs.butsuriStatus);
    lblKyokugaiPDF->setText(docs.kyokugaiPdf);
    lblKyodouPDF->setText(docs.kyodouPdf);
    lblButsuriPDF->setText(docs.butsuriPdf);
    // A button shows only when the group was found, and then only for a document with a file name;
    // otherwise it stays hidden from hidePanel.
    if (docs.found) {
        cmdKyokugai->setVisible(!docs.kyokugaiPdf.isEmpty());
        cmdKyodou->setVisible(!docs.kyodouPdf.isEmpty());
        cmdButsuri->setVisible(!docs.butsuriPdf.isEmpty());
    }

    // The buttons are left out here because their visibility was set just above.
    for (QWidget* w : std::initializer_list<QWidget*>{txtNumber, txtType, txtName, txtZaikei, txtTokusei,
                                                      lblKyokugai, lblKyodou, lblButsuri})
        w->show();
}

// Each button opens the file name the last shown row left in its hidden label.
void frmDetail2::cmdKyokugai_Click() {
    OpenReferencePdf(this, context(), lblKyokugaiPDF->text());
}

void frmDetail2::cmdKyodou_Click() {
    OpenReferencePdf(this, context(), lblKyodouPDF->text());
}

void frmDetail2::cmdButsuri_Click() {
    OpenReferencePdf(this, context(), lblButsuriPDF->text());
}

// Leaves this screen for the main window.
void frmDetail2::lblMOMenu_Click() {
    moveTo(context().mainWindow());
}
