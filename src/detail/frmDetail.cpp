/*
 * Runs the detail screen for one group. RenderDetailPage hides the table, yields to the event
 * loop, then asks DetailPage for the page, header texts, filter items and PDF names and shows
 * them; picks in the filter list re-render once it is ready. Registering reloads the selection,
 * merges the table's ticks, saves, then exports the stockpile CSV with a progress bar. The state
 * shared with the rest of the program lives in ModMain: FilterListReady, DetailRowCount and
 * CheckedList. Any yield may destroy the window, so a QPointer is checked after it before members
 * are touched.
 */
#include "detail/frmDetail.h"

#include "detail/DetailPage.h"
#include "detail/NameBox.h"
#include "detail/OpenReferencePdf.h"
#include "detail/StockpileCsv.h"
#include "detail/StockpileRegistration.h"
#include "print/frmPrint.h"
#include "shell/AppContext.h"
#include "shell/HtmlView.h"
#include "shell/MessageBoxes.h"
#include "shell/PictureButton.h"
#include "shell/ProductInfo.h"
#include "shell/ScreenLayout.h"
#include "store/FileError.h"

#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalBlocker>
#include <climits>

namespace {

// The caption shown behind the hidden table while a page is built; kRegistering replaces it during
// the CSV export.
const QString kSearching = QStringLiteral("検索中...");
const QString kRegistering = QStringLiteral("登録中...");

// Error messages show the failing file with the platform's separators.
QString shownPath(const FileError& e) {
    return QDir::toNativeSeparators(e.path());
}

QLineEdit* makeLineEdit(QWidget* parent, const QString& name, const QRect& geometry) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setGeometry(geometry);
    edit->setReadOnly(true);
    edit->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Shown, not edited: no focus, so the window never opens with its text selected.
    edit->setFocusPolicy(Qt::NoFocus);
    return edit;
}

// A read-only multi-line box that wraps at its width and takes no focus, like the line boxes.
QPlainTextEdit* makeTextBox(QWidget* parent, const QString& name, const QRect& geometry) {
    auto* edit = new QPlainTextEdit(parent);
    edit->setObjectName(name);
    edit->setGeometry(geometry);
    edit->setReadOnly(true);
    edit->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    edit->setFocusPolicy(Qt::NoFocus);
    return edit;
}

QLabel* makeLabel(QWidget* parent, const QString& name, const QRect& geometry) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setGeometry(geometry);
    // Texts come from data files: never read as markup.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

// Starts hidden: RenderDetailPage shows it only when the page names a PDF for its document.
QPushButton* makePdfButton(QWidget* parent, const QString& name, const QRect& geometry) {
    auto* button = new QPushButton(QStringLiteral("PDF"), parent);
    button->setObjectName(name);
    button->setGeometry(geometry);
    button->setCursor(PictureButton::handCursor());
    button->hide();
    return button;
}

// The header boxes show one entry per line; the working text keeps CR LF.
QString displayLines(QString text) {
    // Example: "A\r\nB\r\n" becomes "A\nB", so the box shows no empty last line.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    return text;
}

} // namespace

frmDetail::frmDetail(AppContext& context) : Screen(context, QStringLiteral(":/assets/frmDetail.svg")) {
    using namespace ScreenLayout;
    setObjectName(QStringLiteral("frmDetail"));
    setWindowTitle(QStringLiteral("詳細表示 - ") + ProductInfo::productName());

    lblMOMenu = addPictureButton(QStringLiteral("lblMOMenu"), kMenu);
    lblMOPrint = addPictureButton(QStringLiteral("lblMOPrint"), kPrint);
    lblMORegist = addPictureButton(QStringLiteral("lblMORegist"), kRegist);

    txtNumber = makeLineEdit(this, QStringLiteral("txtNumber"), kNumber);
    txtType = makeTextBox(this, QStringLiteral("txtType"), kType);
    txtName = new NameBox(this);
    txtName->setObjectName(QStringLiteral("txtName"));
    txtName->setGeometry(kName);
    txtName->setFocusPolicy(Qt::NoFocus);
    txtZaikei = makeTextBox(this, QStringLiteral("txtZaikei"), kZaikei);
    txtTokusei = makeTextBox(this, QStringLiteral("txtTokusei"), kTokusei);

    lblKyokugai = makeLabel(this, QStringLiteral("lblKyokugai"), kKyokugaiLabel);
    lblKyodou = makeLabel(this, QStringLiteral("lblKyodou"), kKyodouLabel);
    lblButsuri = makeLabel(this, QStringLiteral("lblButsuri"), kButsuriLabel);
    // These hidden labels only hold PDF file names; each PDF button opens the name in its label.
    lblKyokugaiPDF = makeLabel(this, QStringLiteral("lblKyokugaiPDF"), kKyokugaiLabel);
    lblKyodouPDF = makeLabel(this, QStringLiteral("lblKyodouPDF"), kKyodouLabel);
    lblButsuriPDF = makeLabel(this, QStringLiteral("lblButsuriPDF"), kButsuriLabel);
    lblKyokugaiPDF->hide();
    lblKyodouPDF->hide();
    lblButsuriPDF->hide();
    cmdKyokugai = makePdfButton(this, QStringLiteral("cmdKyokugai"), kKyokugaiButton);
    cmdKyodou = makePdfButton(this, QStringLiteral("cmdKyodou"), kKyodouButton);
    cmdButsuri = makePdfButton(this, QStringLiteral("cmdButsuri"), kButsuriButton);

    Label1 = makeLabel(this, QStringLiteral("Label1"), kFilterCaption);
    Label1->setText(QStringLiteral("剤形別絞り込み表示"));
    Label1->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    lstGrepList = new QListWidget(this);
    lstGrepList->setObjectName(QStringLiteral("lstGrepList"));
    lstGrepList->setGeometry(kFilterList);

    // Three copies of the status text, the lower ones offset as a shadow; the table pane covers them.
    const char* const statusColours[] = {"#c9d3cc", "#8fa397", "#2f5d46"};
    QLabel** statusLabels[] = {&lblStatus1, &lblStatus2, &lblStatus3};
    // Labels 1 and 2 are shifted by kStatusOffset and by half of it (integer halving). The third
    // label is created last, so it is drawn above its siblings; it stays at kStatus in the darkest
    // colour.
    for (int i = 0; i < 3; ++i) {
        const int shift = (2 - i) * kStatusOffset / 2;
        QLabel* label =
            makeLabel(this, QStringLiteral("lblStatus%1").arg(i + 1), kStatus.translated(shift, shift));
        QFont font = label->font();
        font.setPointSize(20);
        font.setBold(true);
        label->setFont(font);
        label->setStyleSheet(
            QStringLiteral("color: %1; background: transparent;").arg(QLatin1String(statusColours[i])));
        label->setText(kSearching);
        *statusLabels[i] = label;
    }

    webHeader = new HtmlView(this);
    webHeader->setObjectName(QStringLiteral("webHeader"));
    webHeader->setGeometry(kWebHeader);
    webMain = new HtmlView(this);
    webMain->setObjectName(QStringLiteral("webMain"));
    webMain->setGeometry(kWebMain);
    // Raised above the status labels, so the caption shows only while the table is hidden.
    webMain->raise();

    prgStatus = new QProgressBar(this);
    prgStatus->setObjectName(QStringLiteral("prgStatus"));
    prgStatus->setGeometry(kProgress);
    prgStatus->setTextVisible(false);
    prgStatus->hide();

    // A single shot: the opener starts it once, and its timeout renders the page afresh.
    Timer1.setSingleShot(true);
    Timer1.setInterval(50);
    connect(&Timer1, &QTimer::timeout, this, &frmDetail::Timer1_Timer);
    // The row number is dropped; RenderDetailPage reads the current row itself.
    connect(lstGrepList, &QListWidget::currentRowChanged, this, [this] { lstGrepList_Click(); });
    connect(lblMOMenu, &PictureButton::clicked, this, &frmDetail::lblMOMenu_Click);
    connect(lblMOPrint, &PictureButton::clicked, this, &frmDetail::lblMOPrint_Click);
    connect(lblMORegist, &PictureButton::clicked, this, &frmDetail::lblMORegist_Click);
    // Each button passes the name held in its hidden label at click time, so it follows the last
    // render.
    connect(cmdKyokugai, &QPushButton::clicked, this,
            [this] { OpenReferencePdf(this, this->context(), lblKyokugaiPDF->text()); });
    connect(cmdKyodou, &QPushButton::clicked, this,
            [this] { OpenReferencePdf(this, this->context(), lblKyodouPDF->text()); });
    connect(cmdButsuri, &QPushButton::clicked, this,
            [this] { OpenReferencePdf(this, this->context(), lblButsuriPDF->text()); });

    const AppFolder& folder = context.folder();
    // Both views first show the folder's fixed HTML files; every render replaces the table's
    // document.
    webHeader->navigate(folder.path(QStringLiteral("\\HTML\\Detail_Header.html")));
    webMain->navigate(folder.path(QStringLiteral("\\HTML\\Detail_MainTop.html")));
}

frmDetail::~frmDetail() = default;

void frmDetail::userClosed() {
    // No question: the window goes, and the next opening builds it afresh.
    hide();
    // The context is told to discard this window, so the next opening builds it afresh.
    context().discardDetail();
}

// Clearing FilterListReady makes RenderDetailPage rebuild the filter list from a single item.
void frmDetail::Timer1_Timer() {
    Timer1.stop();
    context().mod().FilterListReady = false;
    RenderDetailPage();
}

// Ignored while FilterListReady is false. This covers the clear() and addItem() of a rebuild, so
// their row changes start no second render.
void frmDetail::lstGrepList_Click() {
    if (context().mod().FilterListReady)
        RenderDetailPage();
}

void frmDetail::lblMOMenu_Click() {
    hide();
}

// Shows or hides the header fields together; the PDF buttons are left out because each depends on
// its own name.
void frmDetail::setHeaderControlsVisible(bool visible) {
    for (QWidget* w : std::initializer_list<QWidget*>{txtNumber, txtType, txtName, txtZaikei, txtTokusei,
                                                      lblKyokugai, lblKyodou, lblButsuri})
        w->setVisible(visible);
}

void frmDetail::RenderDetailPage() {
    ModMain& mod = context().mod();
    webMain->hide();
    cmdKyokugai->hide();
    cmdKyodou->hide();
    cmdButsuri->hide();
    setHeaderControlsVisible(false);
    // A rebuild starts the list with only the all-forms item; the other items arrive with the
    // result.
    if (!mod.FilterListReady) {
        lstGrepList->clear();
        lstGrepList->addItem(DetailPage::allForms());
    }

    const QPointer<frmDetail> self(this);
    // Lets the hidden table and the caption paint before the slow build. Events handled here may
    // destroy the window, so nothing is touched unless self still points to it.
    QCoreApplication::processEvents();
    if (!self)
        return;

    // The picked row and its text choose the dosage-form filter; with no current row the index is
    // -1 and the text is empty.
    const int index = lstGrepList->currentRow();
    const QString item = index >= 0 ? lstGrepList->item(index)->text() : QString();
    DetailPageResult result;
    try {
        // The selection file is reread on each render, so the page's ticks reflect the file as it
        // is now.
        mod.LoadCheckedList();
        result = DetailPage::RenderDetailPage(context().store(), mod, txtNumber->text(), txtName->text(),
                                              index, item);
        // Kept for registering: only this many form ticks are merged.
        mod.DetailRowCount = result.rowCount;
        mod.FilterListReady = true;
    } catch (const FileError& e) {
        // The empty table counts no rows.
        mod.DetailRowCount = 0;
        // Not retried: a missing database stays missing. The empty table has no checkbox, so
        // registering from it changes nothing.
        webMain->clearDocument();
        webMain->openDocument(QStringLiteral("text/html"));
        webMain->write(DetailPage::emptyPage(mod, context().folder()));
        webMain->closeDocument();
        webMain->show();
        txtType->clear();
        txtZaikei->clear();
        txtTokusei->clear();
        lblKyokugai->clear();
        lblKyodou->clear();
        lblButsuri->clear();
        lblKyokugaiPDF->clear();
        lblKyodouPDF->clear();
        lblButsuriPDF->clear();
        setHeaderControlsVisible(true);
        // The database comes only from the update; the selection file is the user's own.
        const bool database = e.path().endsWith(QLatin1String("data1.txt"), Qt::CaseInsensitive);
        MessageBoxes::error(this, QStringLiteral("エラー"),
                            database
                                ? QStringLiteral("データファイルを読み込めませんでした。\n%1\n\n"
                                                 "メインメニューからデータの更新を行ってください。")
                                      .arg(shownPath(e))
                                : QStringLiteral("ファイルを読み込めませんでした。\n%1").arg(shownPath(e)));
        return;
    }

    webMain->clearDocument();
    webMain->openDocument(QStringLiteral("text/html"));
    webMain->write(result.pageText);
    webMain->closeDocument();
    webMain->show();

    txtType->setPlainText(result.typeText);
    txtZaikei->setPlainText(displayLines(result.zaikeiText));
    txtTokusei->setPlainText(displayLines(result.tokuseiText));

    if (result.filterListRebuilt) {
        // The list was started before the yield; the flag is already set again, so the selection
        // must not count as a pick.
        const QSignalBlocker blocker(lstGrepList);
        // The loop starts at 1 because item 0, the all-forms entry, was added before the yield.
        for (qsizetype i = 1; i < result.filterItems.size(); ++i)
            lstGrepList->addItem(result.filterItems[i]);
        lstGrepList->setCurrentRow(0);
    }

    const DocumentInfo& doc = result.documents;
    lblKyokugai->setText(doc.kyokugaiStatus);
    lblKyodou->setText(doc.kyodouStatus);
    lblButsuri->setText(doc.butsuriStatus);
    lblKyokugaiPDF->setText(doc.kyokugaiPdf);
    lblKyodouPDF->setText(doc.kyodouPdf);
    lblButsuriPDF->setText(doc.butsuriPdf);
    // A button shows only when its document has a PDF name.
    cmdKyokugai->setVisible(!doc.kyokugaiPdf.isEmpty());
    cmdKyodou->setVisible(!doc.kyodouPdf.isEmpty());
    cmdButsuri->setVisible(!doc.butsuriPdf.isEmpty());
    setHeaderControlsVisible(true);
}

void frmDetail::lblMORegist_Click() {
    if (m_registering)
        return; // a click during the export's yields
    // Set before anything can yield; a second click returns at once until the guard clears it.
    m_registering = true;
    const QPointer<frmDetail> self(this);
    // The guard clears the flag on every return, but only while the window still exists, since a
    // yield may have destroyed it.
    auto done = qScopeGuard([&] {
        if (self)
            m_registering = false;
    });

    ModMain& mod = context().mod();
    const QString title = QStringLiteral("備蓄一覧更新");
    try {
        // Reread, so the merge starts from the file's current content; a read failure saves
        // nothing.
        mod.LoadCheckedList();
    } catch (const FileError& e) {
        MessageBoxes::error(
            this, title,
            QStringLiteral("備蓄の登録ファイルを読み込めませんでした。\n%1\n\n登録は行われていません。")
                .arg(shownPath(e)));
        return;
    }

    // readForm may yield, so the window is checked again after it.
    const auto form = webMain->readForm(QStringLiteral("regform"));
    if (!self)
        return;
    std::optional<QString> merged;
    if (form) {
        QVector<StockpileRegistration::Tick> ticks;
        ticks.reserve(form->size());
        for (const HtmlView::FormElement& e : *form)
            ticks.append(StockpileRegistration::Tick{e.name, e.checked});
        // merge gives nothing when the form has fewer ticks than the rendered rows, for example
        // while the page is still loading; then nothing is saved.
        merged = StockpileRegistration::merge(mod.CheckedList, ticks, mod.DetailRowCount);
    }
    if (!merged) {
        MessageBoxes::exclamation(
            this, title,
            QStringLiteral("一覧のチェックを読み取れませんでした。\n"
                           "一覧の表示が終わってから、もう一度「登録する」を押してください。\n\n"
                           "登録は行われていません。"));
        return;
    }

    try {
        // Saved before CheckedList is replaced, so a failed write leaves the in-memory list equal
        // to the file.
        StockpileRegistration::save(context().folder(), *merged);
    } catch (const FileError& e) {
        MessageBoxes::error(
            this, title,
            QStringLiteral("備蓄の登録を保存できませんでした。\n%1\n\n"
                           "これまでの登録はそのまま残っています。チェックはそのままですので、"
                           "原因を取り除いてから、もう一度「登録する」を押してください。")
                .arg(shownPath(e)));
        return;
    }
    mod.CheckedList = *merged;

    // The export shows its own problems. The success message follows either way, since the
    // registration is already saved.
    ExportStockpileCsv();
    if (!self)
        return;
    MessageBoxes::information(this, title, QStringLiteral("備蓄一覧を更新しました."));
}

void frmDetail::ExportStockpileCsv() {
    ModMain& mod = context().mod();
    const QPointer<frmDetail> self(this);
    setStatusText(kRegistering);
    webMain->hide();
    // QProgressBar takes an int, so the 64-bit maximum is clamped to INT_MAX; the callback may
    // change it later.
    prgStatus->setRange(0, int(qMin<qint64>(StockpileCsv::progressMaximum(context().folder()), INT_MAX)));
    prgStatus->setValue(0);
    prgStatus->show();

    QString problem;
    try {
        mod.LoadCheckedList();
        // The callback updates the bar and yields to keep the window responsive; once the window
        // is gone it does nothing.
        StockpileCsv::ExportStockpileCsv(context().store(), mod, [&](qint64 value, qint64 maximum) {
            if (!self)
                return;
            prgStatus->setMaximum(int(qMin<qint64>(maximum, INT_MAX)));
            prgStatus->setValue(int(qMin<qint64>(value, prgStatus->maximum())));
            QCoreApplication::processEvents();
        });
    } catch (const FileError& e) {
        // Unwritable means the CSV itself could not be written; any other FileError is reported as
        // the data file failing to load.
        if (e.kind() == FileError::Kind::Unwritable)
            problem = QStringLiteral("備蓄一覧のCSVファイルを書き込めませんでした。\n%1\n\n"
                                     "表計算ソフトなどでこのファイルを開いている場合は閉じてから、"
                                     "もう一度「登録する」を押してください。\n"
                                     "備蓄の登録は保存されています。")
                          .arg(shownPath(e));
        else
            problem = QStringLiteral("データファイルを読み込めなかったため、備蓄一覧のCSVファイルを作成できま"
                                     "せんでした。\n%1\n\n"
                                     "備蓄の登録は保存されています。")
                          .arg(shownPath(e));
    }
    if (!self)
        return;
    prgStatus->hide();
    webMain->show();
    setStatusText(kSearching);
    // The message comes after the table is back, so it shows over the restored page.
    if (!problem.isEmpty())
        MessageBoxes::exclamation(this, QStringLiteral("備蓄一覧更新"), problem);
}

// All three copies get the same text, so the shadow stays aligned with it.
void frmDetail::setStatusText(const QString& text) {
    lblStatus1->setText(text);
    lblStatus2->setText(text);
    lblStatus3->setText(text);
}

void frmDetail::lblMOPrint_Click() {
    // The print window is made for one run and discarded afterwards.
    QPointer<frmPrint> print = new frmPrint(context(), this);
    print->lblYNumber->setText(txtNumber->text());
    print->lblYName->setText(txtName->text());
    // Started before exec(), so its timeout fires inside the modal loop once the window is up.
    print->Timer1.start();
    print->exec();
    delete print.data();
}
