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
#include "store/FileErrorMessage.h"

#include <QCoreApplication>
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

// The detail screen's own messages; a file that failed reads through FileErrorMessage.
namespace Messages {

const QString kError = QStringLiteral("エラー");
const QString kRegistration = QStringLiteral("備蓄一覧更新");

QString ticksUnreadable() {
    return QStringLiteral("一覧のチェックを読み取れませんでした。\n"
                          "一覧の表示が終わってから、もう一度「登録する」を押してください。\n\n"
                          "登録は行われていません。");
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

DetailScreen::DetailScreen(AppContext& context)
    : Screen(context, QStringLiteral(":/assets/frmDetail.svg")), m_renderTimer(this) {
    using namespace ScreenLayout;
    setObjectName(QStringLiteral("frmDetail"));
    setWindowTitle(QStringLiteral("詳細表示 - ") + ProductInfo::productName());

    auto* menuButton = addPictureButton(QStringLiteral("lblMOMenu"), kMenu);
    auto* printButton = addPictureButton(QStringLiteral("lblMOPrint"), kPrint);
    auto* registerButton = addPictureButton(QStringLiteral("lblMORegist"), kRegist);

    m_panel = new GroupPanel(this);

    QLabel* filterCaption = makeLabel(this, QStringLiteral("Label1"), kFilterCaption);
    filterCaption->setText(QStringLiteral("剤形別絞り込み表示"));
    filterCaption->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_filter = new QListWidget(this);
    m_filter->setObjectName(QStringLiteral("lstGrepList"));
    m_filter->setGeometry(kFilterList);

    // The table pane covers the caption; it shows while the pane is hidden.
    m_busy = new BusyCaption(
        this, kStatus,
        {QStringLiteral("lblStatus1"), QStringLiteral("lblStatus2"), QStringLiteral("lblStatus3")});

    m_header = new HtmlView(this);
    m_header->setObjectName(QStringLiteral("webHeader"));
    m_header->setGeometry(kWebHeader);
    m_table = new HtmlView(this);
    m_table->setObjectName(QStringLiteral("webMain"));
    m_table->setGeometry(kWebMain);
    growWithWindow(m_header, Qt::Horizontal);
    growWithWindow(m_table, Qt::Horizontal | Qt::Vertical);
    m_table->raise();

    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("prgStatus"));
    m_progress->setGeometry(kProgress);
    growWithWindow(m_progress, Qt::Horizontal, Qt::Vertical);
    m_progress->setTextVisible(false);
    m_progress->hide();

    m_renderTimer.setObjectName(QStringLiteral("renderTimer"));
    m_renderTimer.setSingleShot(true);
    m_renderTimer.setInterval(50);
    connect(&m_renderTimer, &QTimer::timeout, this, &DetailScreen::renderAfresh);
    connect(m_filter, &QListWidget::currentRowChanged, this, [this] { filterChosen(); });
    connect(menuButton, &PictureButton::clicked, this, &DetailScreen::leave);
    connect(printButton, &PictureButton::clicked, this,
            [this] { this->context().printGroup(this, shownGroup()); });
    connect(registerButton, &PictureButton::clicked, this, &DetailScreen::registerTicks);
    connect(m_panel, &GroupPanel::pdfRequested, this,
            [this](const QString& name) { OpenReferencePdf(this, this->context(), name); });

    const AppFolder& folder = context.folder();
    m_header->navigate(folder.path(QStringLiteral("\\HTML\\Detail_Header.html")));
    m_table->navigate(folder.path(QStringLiteral("\\HTML\\Detail_MainTop.html")));
}

DetailScreen::~DetailScreen() = default;

void DetailScreen::loadGroup(const GroupKey& group) {
    m_panel->txtNumber->setText(group.number);
    m_panel->txtName->setText(group.name);
    m_table->hide();
    m_renderTimer.start();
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

void DetailScreen::renderAfresh() {
    m_renderTimer.stop();
    m_filterListReady = false;
    RenderDetailPage();
}

void DetailScreen::filterChosen() {
    if (m_filterListReady)
        RenderDetailPage();
}

void DetailScreen::leave() {
    if (mayLeave())
        hide();
}

void DetailScreen::reject() {
    if (isVisible())
        leave();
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
    const auto form = m_table->readForm(QStringLiteral("regform"));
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
        return registerTicks();
    return answer == QMessageBox::No;
}

void DetailScreen::RenderDetailPage() {
    StockpileSelection& selection = context().selection();
    m_table->hide();
    m_panel->hide();
    if (!m_filterListReady) {
        m_filter->clear();
        m_filter->addItem(DetailPage::allForms());
    }

    const QPointer<DetailScreen> self(this);
    QCoreApplication::processEvents();
    if (!self)
        return;

    const GroupKey group = shownGroup();
    const int index = m_filter->currentRow();
    const QString item = index >= 0 ? m_filter->item(index)->text() : QString();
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
        m_table->showPage(DetailPage::emptyPage(context().templates(), context().folder()));
        m_panel->showGroup(GroupPanel::Content{group.number, {}, group.name, {}, {}, {}});
        MessageBoxes::error(this, Messages::kError,
                            FileErrorMessage::text(FileErrorMessage::Task::ShowGroup, e));
        return;
    }

    if (!m_table->showPage(result.pageText)) {
        m_panel->showGroup(GroupPanel::Content{group.number, {}, group.name, {}, {}, {}});
        MessageBoxes::error(this, Messages::kError, HtmlView::pageFailureMessage());
        return;
    }

    if (result.filterListRebuilt) {
        // The list was started before the yield; the flag is already set again, so the selection
        // must not count as a pick.
        const QSignalBlocker blocker(m_filter);
        for (qsizetype i = 1; i < result.filterItems.size(); ++i)
            m_filter->addItem(result.filterItems[i]);
        m_filter->setCurrentRow(0);
    }

    m_panel->showGroup(GroupPanel::Content{group.number, result.typeText, group.name, result.zaikeiText,
                                           result.tokuseiText, result.documents});
}

bool DetailScreen::registerTicks() {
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
        MessageBoxes::error(this, title, FileErrorMessage::text(FileErrorMessage::Task::ReadRegistration, e));
        return false;
    }

    const auto form = m_table->readForm(QStringLiteral("regform"));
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
        MessageBoxes::error(this, title, FileErrorMessage::text(FileErrorMessage::Task::SaveRegistration, e));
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
    m_table->hide();
    m_progress->setRange(0, int(qMin<qint64>(StockpileCsv::progressMaximum(context().store()), INT_MAX)));
    m_progress->setValue(0);
    m_progress->show();

    QString problem;
    try {
        selection.load(context().folder());
        StockpileCsv::ExportStockpileCsv(
            context().store(), selection.text(), [&](qint64 value, qint64 maximum) {
                if (!self)
                    return;
                m_progress->setMaximum(int(qMin<qint64>(maximum, INT_MAX)));
                m_progress->setValue(int(qMin<qint64>(value, m_progress->maximum())));
                QCoreApplication::processEvents();
            });
    } catch (const FileError& e) {
        problem = FileErrorMessage::text(FileErrorMessage::Task::ExportRegistered, e);
    }
    if (!self)
        return;
    m_progress->hide();
    m_table->show();
    setStatusText(kSearching);
    if (!problem.isEmpty())
        MessageBoxes::exclamation(this, Messages::kRegistration, problem);
}

void DetailScreen::setStatusText(const QString& text) {
    m_busy->setText(text);
}

GroupKey DetailScreen::shownGroup() const {
    return GroupKey{m_panel->txtNumber->text(), m_panel->txtName->text()};
}
