/*
 * Runs the stockpile list screen: a rendering fills m_list with the page from StockpileList, a row
 * link fills the GroupPanel, and buttons print, save as CSV, open the review or return to the
 * menu. renderList hides the pane and panel and lets pending events paint the busy caption.
 * renderPainted then reads the filter, renders, rebuilds the filter list when it is not ready, and
 * updates the count line. m_rowLines ties page rows to database lines. m_rendering keeps a second
 * rendering from starting, and m_pageGeneration drops a stale row display. reloadList starts the
 * timer whose rendering rebuilds the filter list.
 */
#include "stockpile/gui/StockpileScreen.h"

#include "app/ProductInfo.h"
#include "app/gui/AppContext.h"
#include "app/gui/BusyCaption.h"
#include "app/gui/HtmlView.h"
#include "app/gui/MessageBoxes.h"
#include "app/gui/Modal.h"
#include "app/gui/PendingEvents.h"
#include "app/gui/PictureButton.h"
#include "app/gui/ScreenLayout.h"
#include "detail/gui/GroupPanel.h"
#include "detail/gui/NameBox.h"
#include "documents/gui/OpenReferencePdf.h"
#include "selection/StockpileExport.h"
#include "stockpile/StockpileLink.h"
#include "stockpile/StockpileList.h"
#include "stockpile/StockpileRow.h"
#include "store/FileError.h"
#include "store/FileErrorMessage.h"

#include <QDate>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardPaths>

// Builds the children at their ScreenLayout places, connects them, and loads the header and the
// top page; no list is rendered until reloadList's timer fires.
StockpileScreen::StockpileScreen(AppContext& context)
    : Screen(context, QStringLiteral(":/assets/frmDetail2.svg")), m_renderTimer(this) {
    setObjectName(QStringLiteral("frmDetail2"));
    setAskBeforeClosing(true);
    setWindowTitle(QStringLiteral("備蓄一覧 - ") + ProductInfo::productName());

    // The busy caption lies beneath m_list: it shows exactly while the pane is hidden.
    new BusyCaption(
        this, ScreenLayout::kStatus,
        {QStringLiteral("lblStatus1"), QStringLiteral("lblStatus2"), QStringLiteral("lblStatus3")});

    m_header = new HtmlView(this);
    m_header->setObjectName(QStringLiteral("webHeader"));
    m_header->setGeometry(ScreenLayout::kWebHeader);
    m_list = new HtmlView(this);
    m_list->setObjectName(QStringLiteral("webMain"));
    m_list->setGeometry(ScreenLayout::kWebMain);
    growWithWindow(m_header, Qt::Horizontal);
    growWithWindow(m_list, Qt::Horizontal | Qt::Vertical);

    auto* filterCaption = new QLabel(QStringLiteral("薬効番号絞り込み表示"), this);
    filterCaption->setObjectName(QStringLiteral("Label1"));
    filterCaption->setGeometry(ScreenLayout::kFilterCaption);
    filterCaption->setStyleSheet(QStringLiteral("background: transparent;"));
    // Each item keeps its filter value in UserRole apart from its shown text, so a label such as
    // "114 解熱鎮痛消炎剤（12品目）" still filters by "114".
    m_filter = new QListWidget(this);
    m_filter->setObjectName(QStringLiteral("lstGrepList"));
    m_filter->setGeometry(ScreenLayout::kFilterList);
    m_filter->setSelectionMode(QAbstractItemView::SingleSelection);
    // A long category name is cut at its end (its tip shows it whole) rather than scrolled.
    m_filter->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_filter->setTextElideMode(Qt::ElideRight);

    m_panel = new GroupPanel(this);
    // The stockpile screen's panel is tinted green, as its picture is.
    m_panel->setStyleSheet(QStringLiteral("QPlainTextEdit, QLineEdit, QTextEdit { background: #DDF5D6; "
                                          "color: #1B2A1B; }"));

    auto* menuButton = addPictureButton(QStringLiteral("lblMOMenu"), ScreenLayout::kMenu);
    // Opens the stockpile review from this screen.
    auto* reviewButton = new QPushButton(QStringLiteral("備蓄の見直し"), this);
    reviewButton->setObjectName(QStringLiteral("cmdReview"));
    reviewButton->setGeometry(ScreenLayout::kStockpileReview);
    connect(reviewButton, &QPushButton::clicked, this, [this] { this->context().showReview(this); });

    m_count = new QLabel(this);
    m_count->setObjectName(QStringLiteral("lblCount"));
    m_count->setGeometry(ScreenLayout::kStockpileCount);
    m_count->setStyleSheet(
        QStringLiteral("background: transparent; color: #1F5F57; font-weight: bold; font-size: 12px;"));
    m_count->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    auto* exportButton = new QPushButton(QStringLiteral("CSVファイルに保存"), this);
    exportButton->setObjectName(QStringLiteral("cmdExportCsv"));
    exportButton->setGeometry(ScreenLayout::kStockpileExport);
    auto* printButton = new QPushButton(QStringLiteral("印刷"), this);
    printButton->setObjectName(QStringLiteral("cmdPrint"));
    printButton->setGeometry(ScreenLayout::kStockpilePrint);
    // Printing follows the filter's category; saving reloads the selection and asks for a path and
    // an encoding.
    connect(printButton, &QPushButton::clicked, this, &StockpileScreen::printList);
    connect(exportButton, &QPushButton::clicked, this, &StockpileScreen::exportCsv);

    // The panel stays hidden until a row link is followed.
    m_panel->hide();

    m_renderTimer.setObjectName(QStringLiteral("renderTimer"));
    // Single-shot at 50 ms, so the first rendering comes after the window has had a moment on
    // screen; restarting it before it fires still gives one rendering.
    m_renderTimer.setSingleShot(true);
    m_renderTimer.setInterval(50);
    connect(&m_renderTimer, &QTimer::timeout, this, &StockpileScreen::renderAfresh);
    // filterChosen ignores a row change until the list is ready, because clear() and setCurrentRow
    // inside a rendering emit this signal too.
    connect(m_filter, &QListWidget::currentRowChanged, this, [this](int) { filterChosen(); });
    // The panel's PDF requests open the named file through OpenReferencePdf.
    connect(m_panel, &GroupPanel::pdfRequested, this,
            [this](const QString& name) { OpenReferencePdf(this, this->context(), name); });
    connect(menuButton, &PictureButton::clicked, this, [this] { this->context().showMenu(this); });
    m_list->setBeforeNavigate([this](const QString& url, bool& cancel) { listLinkFollowed(url, cancel); });

    m_header->navigate(context.folder().path(QStringLiteral("\\HTML\\Detail_Header2.html")));
    m_list->navigate(context.folder().path(QStringLiteral("\\HTML\\Detail_MainTop.html")));
}

// Clearing the ready flag first makes the rendering rebuild the filter list and render with " 全て".
void StockpileScreen::renderAfresh() {
    m_renderTimer.stop();
    m_filterListReady = false;
    renderList();
}

void StockpileScreen::filterChosen() {
    if (m_filterListReady)
        renderList();
}

// Only prepares the rendering; the work runs in renderPainted. Bumping the generation here makes a
// row display already waiting give up.
void StockpileScreen::renderList() {
    // A pick while the list waits to render is taken by that rendering: it reads the pick then.
    if (m_rendering)
        return;
    m_rendering = true;
    ++m_pageGeneration;
    m_list->hide();
    m_panel->hide();
    // The rebuilt list starts with " 全て" alone, with its value in UserRole like every later item;
    // filterValue gives " 全て" while the list is not ready.
    if (!m_filterListReady) {
        m_filter->clear();
        auto* all = new QListWidgetItem(StockpileList::allItem());
        all->setData(Qt::UserRole, StockpileList::allItem());
        m_filter->addItem(all);
    }
    // The hidden pane and the busy caption paint first.
    afterPendingEvents(this, [this] { renderPainted(); });
}

// Runs with m_rendering still set, so its own clear() and setCurrentRow, and any pick made
// meanwhile, start no second rendering.
void StockpileScreen::renderPainted() {
    StockpileSelection& selection = context().selection();
    const int selected = m_filter->currentRow();
    // selected is -1 when no row is current; then no item data is read.
    const QString filter = StockpileList::filterValue(
        selected, selected >= 0 ? m_filter->item(selected)->data(Qt::UserRole).toString() : QString(),
        m_filterListReady);

    QString page;
    QString failure;
    try {
        // The selection is reloaded on each rendering; a FileError from loading or rendering ends
        // in the same empty page.
        selection.load(context().folder());
        StockpileListResult result = StockpileList::RenderStockpileList(
            context().store(), context().templates(), selection, filter, m_filterListReady);
        m_rowCount = result.rowCount;
        if (result.filterRebuilt) {
            // The first item is already there; the categories follow it, each shown by its name
            // and filtering by its number.
            for (qsizetype i = 1; i < result.filterItems.size(); ++i) {
                // value(i, …) falls back to the bare category number when the label list is
                // shorter than the item list.
                auto* item = new QListWidgetItem(result.filterLabels.value(i, result.filterItems[i]));
                item->setData(Qt::UserRole, result.filterItems[i]);
                item->setToolTip(item->text());
                m_filter->addItem(item);
            }
        }
        // The count line is told it is filtered whenever the filter is other than " 全て".
        m_count->setText(StockpileList::countText(result, filter != StockpileList::allItem()));
        m_rowLines = std::move(result.rowLines);
        page = std::move(result.pageText);
    } catch (const FileError& e) {
        // No retrying a file that is not there: an empty list, a message, and the screen stays usable.
        m_rowLines = QStringList{QString()};
        m_rowCount = 0;
        // The count line is cleared rather than left showing the previous numbers.
        m_count->clear();
        page = StockpileList::emptyPage(context().templates(), context().folder());
        failure = FileErrorMessage::text(FileErrorMessage::Task::ShowStockpile, e);
    }

    // The busy caption stays until the new list is there: never the previous one, never half.
    if (!m_list->showPage(page) && failure.isEmpty())
        failure = HtmlView::pageFailureMessage();

    // Selecting row 0 while m_filterListReady is still false keeps filterChosen from rendering
    // again.
    if (!m_filterListReady)
        m_filter->setCurrentRow(0);
    m_filterListReady = true;
    // Cleared before the message box, which waits for the user, so links and picks work again
    // meanwhile.
    m_rendering = false;

    if (!failure.isEmpty())
        MessageBoxes::error(this, QStringLiteral("エラー"), failure);
}

// StockpileLink decides with m_rowLines.size() - 1 as the highest row; a URL it does not intercept
// navigates as usual.
void StockpileScreen::listLinkFollowed(const QString& url, bool& cancel) {
    const StockpileLink::Decision decision = StockpileLink::decode(url, qint32(m_rowLines.size() - 1));
    if (!decision.intercept)
        return;
    cancel = true;
    if (!decision.row)
        return;
    // The panel is filled once the view has finished with this navigation.
    const qint32 row = *decision.row;
    QTimer::singleShot(0, this, [this, row] { showRow(row); });
}

void StockpileScreen::showRow(qint32 row) {
    // The list may be rendering, or have been rendered again, since the link was followed.
    if (m_rendering || row < 1 || row >= m_rowLines.size())
        return;
    // The generation is taken before the panel hides; if a rendering begins or ends while events
    // are handled, the check inside the callback drops the row.
    const quint64 page = m_pageGeneration;
    m_panel->hide();
    afterPendingEvents(this, [this, row, page] {
        if (!m_rendering && page == m_pageGeneration)
            showRowPainted(row);
    });
}

void StockpileScreen::showRowPainted(qint32 row) {
    // The panel comes from the line saved with the page, so it matches the row that was clicked.
    const StockpilePanel shown = StockpileRow::panel(context().folder(), m_rowLines.at(row));
    m_panel->showGroup(GroupPanel::Content{shown.number, shown.type, shown.name, shown.zaikei, shown.tokusei,
                                           shown.documents});
}

// Hides the old page at once; 50 ms later renderAfresh renders anew and rebuilds the filter list.
void StockpileScreen::reloadList() {
    m_list->hide();
    m_renderTimer.start();
}

// Row 0 (" 全て") and no current row both give an empty category; any other row gives the number
// kept in UserRole, not the shown label.
QString StockpileScreen::filterCategory() const {
    const int selected = m_filter->currentRow();
    if (selected <= 0)
        return QString();
    return m_filter->item(selected)->data(Qt::UserRole).toString();
}

// An empty category prints the whole stockpile.
void StockpileScreen::printList() {
    context().printAll(this, filterCategory());
}

// Reloads the selection first so the file matches the current marks; if reading fails, no dialog
// opens.
void StockpileScreen::exportCsv() {
    const QString title = QStringLiteral("備蓄一覧をCSVファイルに保存");
    StockpileSelection& selection = context().selection();
    try {
        selection.load(context().folder());
    } catch (const FileError& e) {
        MessageBoxes::error(this, title, FileErrorMessage::text(FileErrorMessage::Task::ReadSelection, e));
        return;
    }
    // Suggests a name with today's date in yyyyMMdd form, in the user's documents folder.
    const QString suggested =
        QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
            .filePath(QStringLiteral("備蓄一覧_%1.csv")
                          .arg(QDate::currentDate().toString(QStringLiteral("yyyyMMdd"))));
    // The first choice suits spreadsheet programs; the second is the form of Bichiku.csv.
    const QStringList filters = {QStringLiteral("CSV UTF-8 - 表計算ソフト向け (*.csv)"),
                                 QStringLiteral("CSV Shift_JIS (Windows-31J) (*.csv)")};
    const Modal::SavedFile chosen = Modal::saveFileDialog(this, title, suggested, filters);
    if (chosen.path.isEmpty())
        return;
    // Filter index 1 (the second choice) writes Shift_JIS; any other index writes UTF-8.
    const auto encoding =
        chosen.filter == 1 ? StockpileExport::Encoding::Windows31J : StockpileExport::Encoding::Utf8;
    const QString shown = QDir::toNativeSeparators(chosen.path);
    try {
        // write returns the number of preparations saved, which the message reports as 品目.
        const int written =
            StockpileExport::write(chosen.path, context().store(), selection.text(), encoding);
        MessageBoxes::information(
            this, title, QStringLiteral("備蓄一覧（%1品目）を保存しました。\n%2").arg(written).arg(shown));
    } catch (const FileError& e) {
        MessageBoxes::error(this, title, FileErrorMessage::text(FileErrorMessage::Task::SaveCsv, e));
    }
}
