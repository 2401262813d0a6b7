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

#include <QDate>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardPaths>

StockpileScreen::StockpileScreen(AppContext& context)
    : Screen(context, QStringLiteral(":/assets/frmDetail2.svg")) {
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
    growWithWindow(webHeader, Qt::Horizontal);
    growWithWindow(webMain, Qt::Horizontal | Qt::Vertical);

    Label1 = new QLabel(QStringLiteral("薬効番号絞り込み表示"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(ScreenLayout::kFilterCaption);
    Label1->setStyleSheet(QStringLiteral("background: transparent;"));
    lstGrepList = new QListWidget(this);
    lstGrepList->setObjectName(QStringLiteral("lstGrepList"));
    lstGrepList->setGeometry(ScreenLayout::kFilterList);
    lstGrepList->setSelectionMode(QAbstractItemView::SingleSelection);
    // A long category name is cut at its end (its tip shows it whole) rather than scrolled.
    lstGrepList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    lstGrepList->setTextElideMode(Qt::ElideRight);

    panel = new GroupPanel(this);
    // The stockpile screen's panel is tinted green, as its picture is.
    panel->setStyleSheet(QStringLiteral("QPlainTextEdit, QLineEdit, QTextEdit { background: #DDF5D6; "
                                        "color: #1B2A1B; }"));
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
    cmdReview->setGeometry(ScreenLayout::kStockpileReview);
    connect(cmdReview, &QPushButton::clicked, this, [this] { this->context().showReview(this); });

    lblCount = new QLabel(this);
    lblCount->setObjectName(QStringLiteral("lblCount"));
    lblCount->setGeometry(ScreenLayout::kStockpileCount);
    lblCount->setStyleSheet(
        QStringLiteral("background: transparent; color: #1F5F57; font-weight: bold; font-size: 12px;"));
    lblCount->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    cmdExportCsv = new QPushButton(QStringLiteral("CSVファイルに保存"), this);
    cmdExportCsv->setObjectName(QStringLiteral("cmdExportCsv"));
    cmdExportCsv->setGeometry(ScreenLayout::kStockpileExport);
    cmdPrint = new QPushButton(QStringLiteral("印刷"), this);
    cmdPrint->setObjectName(QStringLiteral("cmdPrint"));
    cmdPrint->setGeometry(ScreenLayout::kStockpilePrint);
    connect(cmdPrint, &QPushButton::clicked, this, &StockpileScreen::cmdPrint_Click);
    connect(cmdExportCsv, &QPushButton::clicked, this, &StockpileScreen::cmdExportCsv_Click);

    panel->hide();

    Timer1.setSingleShot(true);
    Timer1.setInterval(50);
    connect(&Timer1, &QTimer::timeout, this, &StockpileScreen::Timer1_Timer);
    connect(lstGrepList, &QListWidget::currentRowChanged, this, [this](int) { lstGrepList_Click(); });
    connect(panel, &GroupPanel::pdfRequested, this,
            [this](const QString& name) { OpenReferencePdf(this, this->context(), name); });
    connect(lblMOMenu, &PictureButton::clicked, this, &StockpileScreen::lblMOMenu_Click);
    webMain->setBeforeNavigate(
        [this](const QString& url, bool& cancel) { webMain_BeforeNavigate(url, cancel); });

    webHeader->navigate(context.folder().path(QStringLiteral("\\HTML\\Detail_Header2.html")));
    webMain->navigate(context.folder().path(QStringLiteral("\\HTML\\Detail_MainTop.html")));
}

void StockpileScreen::Timer1_Timer() {
    Timer1.stop();
    context().mod().FilterListReady = false;
    RenderStockpileList();
}

void StockpileScreen::lstGrepList_Click() {
    if (context().mod().FilterListReady)
        RenderStockpileList();
}

void StockpileScreen::RenderStockpileList() {
    // A pick while the list waits to render is taken by that rendering: it reads the pick then.
    if (m_rendering)
        return;
    ModMain& mod = context().mod();
    m_rendering = true;
    ++m_pageGeneration;
    webMain->hide();
    panel->hide();
    if (!mod.FilterListReady) {
        lstGrepList->clear();
        auto* all = new QListWidgetItem(StockpileList::allItem());
        all->setData(Qt::UserRole, StockpileList::allItem());
        lstGrepList->addItem(all);
    }
    // The hidden pane and the busy caption paint first.
    afterPendingEvents(this, [this] { renderPainted(); });
}

void StockpileScreen::renderPainted() {
    ModMain& mod = context().mod();
    const int selected = lstGrepList->currentRow();
    const QString filter = StockpileList::filterValue(
        selected, selected >= 0 ? lstGrepList->item(selected)->data(Qt::UserRole).toString() : QString(),
        mod.FilterListReady);

    QString page;
    QString failure;
    try {
        mod.LoadCheckedList();
        StockpileListResult result = StockpileList::RenderStockpileList(context().store(), mod, filter);
        mod.DetailRowCount = result.rowCount;
        if (result.filterRebuilt) {
            // The first item is already there; the categories follow it, each shown by its name
            // and filtering by its number.
            for (qsizetype i = 1; i < result.filterItems.size(); ++i) {
                auto* item = new QListWidgetItem(result.filterLabels.value(i, result.filterItems[i]));
                item->setData(Qt::UserRole, result.filterItems[i]);
                item->setToolTip(item->text());
                lstGrepList->addItem(item);
            }
        }
        lblCount->setText(StockpileList::countText(result, filter != StockpileList::allItem()));
        m_rowLines = std::move(result.rowLines);
        page = std::move(result.pageText);
    } catch (const FileError& e) {
        // No retrying a file that is not there: an empty list, a message, and the screen stays usable.
        m_rowLines = QStringList{QString()};
        mod.DetailRowCount = 0;
        lblCount->clear();
        page = StockpileList::emptyPage(mod, context().folder());
        failure = StockpileList::failureMessage(e);
    }

    // The busy caption stays until the new list is there: never the previous one, never half.
    if (!webMain->showPage(page) && failure.isEmpty())
        failure = HtmlView::pageFailureMessage();

    if (!mod.FilterListReady)
        lstGrepList->setCurrentRow(0);
    mod.FilterListReady = true;
    m_rendering = false;

    if (!failure.isEmpty())
        MessageBoxes::error(this, QStringLiteral("エラー"), failure);
}

void StockpileScreen::webMain_BeforeNavigate(const QString& url, bool& cancel) {
    const StockpileLink::Decision decision = StockpileLink::decode(url, qint32(m_rowLines.size() - 1));
    if (!decision.intercept)
        return;
    cancel = true;
    if (!decision.row)
        return;
    // The panel is filled once the view has finished with this navigation.
    const qint32 row = *decision.row;
    QTimer::singleShot(0, this, [this, row] { ShowStockpileRow(row); });
}

void StockpileScreen::ShowStockpileRow(qint32 row) {
    // The list may be rendering, or have been rendered again, since the link was followed.
    if (m_rendering || row < 1 || row >= m_rowLines.size())
        return;
    const quint64 page = m_pageGeneration;
    panel->hide();
    afterPendingEvents(this, [this, row, page] {
        if (!m_rendering && page == m_pageGeneration)
            showRowPainted(row);
    });
}

void StockpileScreen::showRowPainted(qint32 row) {
    const StockpilePanel shown = StockpileRow::panel(context().folder(), m_rowLines.at(row));
    panel->showGroup(GroupPanel::Content{shown.number, shown.type, shown.name, shown.zaikei, shown.tokusei,
                                         shown.documents});
}

void StockpileScreen::reloadList() {
    webMain->hide();
    Timer1.start();
}

void StockpileScreen::lblMOMenu_Click() {
    context().showMenu(this);
}

QString StockpileScreen::filterCategory() const {
    const int selected = lstGrepList->currentRow();
    if (selected <= 0)
        return QString();
    return lstGrepList->item(selected)->data(Qt::UserRole).toString();
}

void StockpileScreen::cmdPrint_Click() {
    context().printAll(this, filterCategory());
}

void StockpileScreen::cmdExportCsv_Click() {
    const QString title = QStringLiteral("備蓄一覧をCSVファイルに保存");
    ModMain& mod = context().mod();
    try {
        mod.LoadCheckedList();
    } catch (const FileError& e) {
        MessageBoxes::error(this, title,
                            QStringLiteral("備蓄の登録ファイルを読み込めませんでした。\n%1")
                                .arg(QDir::toNativeSeparators(e.path())));
        return;
    }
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
    const auto encoding =
        chosen.filter == 1 ? StockpileExport::Encoding::Windows31J : StockpileExport::Encoding::Utf8;
    const QString shown = QDir::toNativeSeparators(chosen.path);
    try {
        const int written = StockpileExport::write(chosen.path, context().store(), mod.CheckedList, encoding);
        MessageBoxes::information(
            this, title, QStringLiteral("備蓄一覧（%1品目）を保存しました。\n%2").arg(written).arg(shown));
    } catch (const FileError& e) {
        MessageBoxes::error(this, title,
                            QStringLiteral("CSVファイルを保存できませんでした。\n%1\n\n%2")
                                .arg(QDir::toNativeSeparators(e.path()), e.detail()));
    }
}
