#include "detail/gui/DetailScreen.h"

#include "app/ProductInfo.h"
#include "app/gui/AppContext.h"
#include "app/gui/BusyCaption.h"
#include "app/gui/HtmlView.h"
#include "app/gui/MessageBoxes.h"
#include "app/gui/PictureButton.h"
#include "app/gui/ScreenLayout.h"
#include "detail/DetailPage.h"
#include "detail/gui/NameBox.h"
#include "documents/gui/OpenReferencePdf.h"
#include "selection/StockpileCsv.h"
#include "selection/StockpileRegistration.h"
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

const QString kSearching = QStringLiteral("検索中...");
const QString kRegistering = QStringLiteral("登録中...");

QString shownPath(const FileError& e) {
    return QDir::toNativeSeparators(e.path());
}

// Every message of the detail screen.
namespace Messages {

const QString kError = QStringLiteral("エラー");
const QString kRegistration = QStringLiteral("備蓄一覧更新");

// The database comes only from the update, so the user is sent there; the selection file is the
// user's own.
QString pageFailed(const FileError& e) {
    if (e.subject() == FileError::Subject::Database)
        return QStringLiteral("データファイルを読み込めませんでした。\n%1\n\n"
                              "メインメニューからデータの更新を行ってください。")
            .arg(shownPath(e));
    return QStringLiteral("ファイルを読み込めませんでした。\n%1").arg(shownPath(e));
}

QString selectionUnreadable(const FileError& e) {
    return QStringLiteral("備蓄の登録ファイルを読み込めませんでした。\n%1\n\n登録は行われていません。")
        .arg(shownPath(e));
}

QString ticksUnreadable() {
    return QStringLiteral("一覧のチェックを読み取れませんでした。\n"
                          "一覧の表示が終わってから、もう一度「登録する」を押してください。\n\n"
                          "登録は行われていません。");
}

QString selectionUnsaved(const FileError& e) {
    return QStringLiteral("備蓄の登録を保存できませんでした。\n%1\n\n"
                          "これまでの登録はそのまま残っています。チェックはそのままですので、"
                          "原因を取り除いてから、もう一度「登録する」を押してください。")
        .arg(shownPath(e));
}

// The registration is saved before the export starts, so both messages say it stands.
QString exportFailed(const FileError& e) {
    if (e.subject() == FileError::Subject::StockpileCsv)
        return QStringLiteral("備蓄一覧のCSVファイルを書き込めませんでした。\n%1\n\n"
                              "表計算ソフトなどでこのファイルを開いている場合は閉じてから、"
                              "もう一度「登録する」を押してください。\n"
                              "備蓄の登録は保存されています。")
            .arg(shownPath(e));
    return QStringLiteral("データファイルを読み込めなかったため、備蓄一覧のCSVファイルを作成できま"
                          "せんでした。\n%1\n\n"
                          "備蓄の登録は保存されています。")
        .arg(shownPath(e));
}

QString registered() {
    return QStringLiteral("備蓄一覧を更新しました。");
}

QString unregisteredTicks() {
    return QStringLiteral("備蓄のチェックに、まだ登録していない変更があります。\r\n"
                          "登録してから閉じますか？\r\n\r\n"
                          "「はい」: 登録して閉じます。\r\n"
                          "「いいえ」: 変更を破棄して閉じます。\r\n"
                          "「キャンセル」: 閉じずにこの画面に戻ります。");
}

} // namespace Messages

QLabel* makeLabel(QWidget* parent, const QString& name, const QRect& geometry) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setGeometry(geometry);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

} // namespace

DetailScreen::DetailScreen(AppContext& context) : Screen(context, QStringLiteral(":/assets/frmDetail.svg")) {
    using namespace ScreenLayout;
    setObjectName(QStringLiteral("frmDetail"));
    setWindowTitle(QStringLiteral("詳細表示 - ") + ProductInfo::productName());

    lblMOMenu = addPictureButton(QStringLiteral("lblMOMenu"), kMenu);
    lblMOPrint = addPictureButton(QStringLiteral("lblMOPrint"), kPrint);
    lblMORegist = addPictureButton(QStringLiteral("lblMORegist"), kRegist);

    panel = new GroupPanel(this);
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

    Label1 = makeLabel(this, QStringLiteral("Label1"), kFilterCaption);
    Label1->setText(QStringLiteral("剤形別絞り込み表示"));
    Label1->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    lstGrepList = new QListWidget(this);
    lstGrepList->setObjectName(QStringLiteral("lstGrepList"));
    lstGrepList->setGeometry(kFilterList);

    // The table pane covers the caption; it shows while the pane is hidden.
    m_busy = new BusyCaption(
        this, kStatus,
        {QStringLiteral("lblStatus1"), QStringLiteral("lblStatus2"), QStringLiteral("lblStatus3")});
    lblStatus1 = m_busy->layers()[0];
    lblStatus2 = m_busy->layers()[1];
    lblStatus3 = m_busy->layers()[2];

    webHeader = new HtmlView(this);
    webHeader->setObjectName(QStringLiteral("webHeader"));
    webHeader->setGeometry(kWebHeader);
    webMain = new HtmlView(this);
    webMain->setObjectName(QStringLiteral("webMain"));
    webMain->setGeometry(kWebMain);
    growWithWindow(webHeader, Qt::Horizontal);
    growWithWindow(webMain, Qt::Horizontal | Qt::Vertical);
    webMain->raise();

    prgStatus = new QProgressBar(this);
    prgStatus->setObjectName(QStringLiteral("prgStatus"));
    prgStatus->setGeometry(kProgress);
    growWithWindow(prgStatus, Qt::Horizontal, Qt::Vertical);
    prgStatus->setTextVisible(false);
    prgStatus->hide();

    Timer1.setSingleShot(true);
    Timer1.setInterval(50);
    connect(&Timer1, &QTimer::timeout, this, &DetailScreen::Timer1_Timer);
    connect(lstGrepList, &QListWidget::currentRowChanged, this, [this] { lstGrepList_Click(); });
    connect(lblMOMenu, &PictureButton::clicked, this, &DetailScreen::lblMOMenu_Click);
    connect(lblMOPrint, &PictureButton::clicked, this, &DetailScreen::lblMOPrint_Click);
    connect(lblMORegist, &PictureButton::clicked, this, &DetailScreen::lblMORegist_Click);
    connect(panel, &GroupPanel::pdfRequested, this,
            [this](const QString& name) { OpenReferencePdf(this, this->context(), name); });

    const AppFolder& folder = context.folder();
    webHeader->navigate(folder.path(QStringLiteral("\\HTML\\Detail_Header.html")));
    webMain->navigate(folder.path(QStringLiteral("\\HTML\\Detail_MainTop.html")));
}

DetailScreen::~DetailScreen() = default;

void DetailScreen::loadGroup(const GroupKey& group) {
    txtNumber->setText(group.number);
    txtName->setText(group.name);
    webMain->hide();
    Timer1.start();
}

int DetailScreen::openGroup(const GroupKey& group) {
    loadGroup(group);
    return exec();
}

void DetailScreen::userClosed() {
    // No question: the window goes, and the next opening builds it afresh.
    hide();
    context().discardDetail();
}

void DetailScreen::Timer1_Timer() {
    Timer1.stop();
    m_filterListReady = false;
    RenderDetailPage();
}

void DetailScreen::lstGrepList_Click() {
    if (m_filterListReady)
        RenderDetailPage();
}

void DetailScreen::lblMOMenu_Click() {
    if (mayLeave())
        hide();
}

void DetailScreen::reject() {
    if (isVisible())
        lblMOMenu_Click();
}

bool DetailScreen::mayLeave() {
    if (m_registering)
        return false;
    StockpileSelection& selection = context().selection();
    // Before the first page is there nothing can have been ticked.
    if (!m_filterListReady)
        return true;
    try {
        selection.load(context().folder());
    } catch (const FileError&) {
        return true; // nothing could be registered anyway; the register button says why
    }
    const QPointer<DetailScreen> self(this);
    const auto form = webMain->readForm(QStringLiteral("regform"));
    if (!self)
        return false;
    if (!form)
        return true;
    QVector<StockpileRegistration::Tick> ticks;
    ticks.reserve(form->size());
    for (const HtmlView::FormElement& e : *form)
        ticks.append(StockpileRegistration::Tick{e.name, e.checked});
    const auto merged = StockpileRegistration::merge(selection.text(), ticks, m_rowCount);
    if (!merged || *merged == selection.text())
        return true;
    const auto answer = MessageBoxes::show(this, Messages::kRegistration, Messages::unregisteredTicks(),
                                           QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                                           QMessageBox::Question, QMessageBox::Yes);
    if (answer == QMessageBox::Yes)
        return lblMORegist_Click();
    return answer == QMessageBox::No;
}

void DetailScreen::RenderDetailPage() {
    StockpileSelection& selection = context().selection();
    webMain->hide();
    panel->hide();
    if (!m_filterListReady) {
        lstGrepList->clear();
        lstGrepList->addItem(DetailPage::allForms());
    }

    const QPointer<DetailScreen> self(this);
    QCoreApplication::processEvents();
    if (!self)
        return;

    const GroupKey group{txtNumber->text(), txtName->text()};
    const int index = lstGrepList->currentRow();
    const QString item = index >= 0 ? lstGrepList->item(index)->text() : QString();
    DetailPageResult result;
    try {
        selection.load(context().folder());
        result = DetailPage::RenderDetailPage(context().store(), context().templates(), selection,
                                              group.number, group.name, index, item, m_filterListReady);
        m_rowCount = result.rowCount;
        m_filterListReady = true;
    } catch (const FileError& e) {
        // The empty table counts no rows.
        m_rowCount = 0;
        // Not retried: a missing database stays missing. The empty table has no checkbox, so
        // registering from it changes nothing.
        webMain->showPage(DetailPage::emptyPage(context().templates(), context().folder()));
        panel->showGroup(GroupPanel::Content{group.number, {}, group.name, {}, {}, {}});
        MessageBoxes::error(this, Messages::kError, Messages::pageFailed(e));
        return;
    }

    if (!webMain->showPage(result.pageText)) {
        panel->showGroup(GroupPanel::Content{group.number, {}, group.name, {}, {}, {}});
        MessageBoxes::error(this, Messages::kError, HtmlView::pageFailureMessage());
        return;
    }

    if (result.filterListRebuilt) {
        // The list was started before the yield; the flag is already set again, so the selection
        // must not count as a pick.
        const QSignalBlocker blocker(lstGrepList);
        for (qsizetype i = 1; i < result.filterItems.size(); ++i)
            lstGrepList->addItem(result.filterItems[i]);
        lstGrepList->setCurrentRow(0);
    }

    panel->showGroup(GroupPanel::Content{group.number, result.typeText, group.name, result.zaikeiText,
                                         result.tokuseiText, result.documents});
}

bool DetailScreen::lblMORegist_Click() {
    if (m_registering)
        return false; // a click during the export's yields
    m_registering = true;
    const QPointer<DetailScreen> self(this);
    auto done = qScopeGuard([&] {
        if (self)
            m_registering = false;
    });

    StockpileSelection& selection = context().selection();
    const QString& title = Messages::kRegistration;
    try {
        selection.load(context().folder());
    } catch (const FileError& e) {
        MessageBoxes::error(this, title, Messages::selectionUnreadable(e));
        return false;
    }

    const auto form = webMain->readForm(QStringLiteral("regform"));
    if (!self)
        return false;
    std::optional<QString> merged;
    if (form) {
        QVector<StockpileRegistration::Tick> ticks;
        ticks.reserve(form->size());
        for (const HtmlView::FormElement& e : *form)
            ticks.append(StockpileRegistration::Tick{e.name, e.checked});
        merged = StockpileRegistration::merge(selection.text(), ticks, m_rowCount);
    }
    if (!merged) {
        MessageBoxes::exclamation(this, title, Messages::ticksUnreadable());
        return false;
    }

    try {
        StockpileRegistration::save(context().folder(), *merged);
    } catch (const FileError& e) {
        MessageBoxes::error(this, title, Messages::selectionUnsaved(e));
        return false;
    }
    selection.replace(*merged);

    ExportStockpileCsv();
    if (!self)
        return false;
    MessageBoxes::information(this, title, Messages::registered());
    return true;
}

void DetailScreen::ExportStockpileCsv() {
    StockpileSelection& selection = context().selection();
    const QPointer<DetailScreen> self(this);
    setStatusText(kRegistering);
    webMain->hide();
    prgStatus->setRange(0, int(qMin<qint64>(StockpileCsv::progressMaximum(context().store()), INT_MAX)));
    prgStatus->setValue(0);
    prgStatus->show();

    QString problem;
    try {
        selection.load(context().folder());
        StockpileCsv::ExportStockpileCsv(
            context().store(), selection.text(), [&](qint64 value, qint64 maximum) {
                if (!self)
                    return;
                prgStatus->setMaximum(int(qMin<qint64>(maximum, INT_MAX)));
                prgStatus->setValue(int(qMin<qint64>(value, prgStatus->maximum())));
                QCoreApplication::processEvents();
            });
    } catch (const FileError& e) {
        problem = Messages::exportFailed(e);
    }
    if (!self)
        return;
    prgStatus->hide();
    webMain->show();
    setStatusText(kSearching);
    if (!problem.isEmpty())
        MessageBoxes::exclamation(this, Messages::kRegistration, problem);
}

void DetailScreen::setStatusText(const QString& text) {
    m_busy->setText(text);
}

void DetailScreen::lblMOPrint_Click() {
    context().printGroup(this, GroupKey{txtNumber->text(), txtName->text()});
}
