#include "detail/gui/DetailScreen.h"

#include "app/ProductInfo.h"
#include "app/gui/AppContext.h"
#include "app/gui/BusyCaption.h"
#include "app/gui/HtmlView.h"
#include "app/gui/MessageBoxes.h"
#include "app/gui/PendingEvents.h"
#include "app/gui/PictureButton.h"
#include "app/gui/ScreenLayout.h"
#include "detail/DetailPage.h"
#include "detail/gui/NameBox.h"
#include "documents/gui/OpenReferencePdf.h"
#include "selection/StockpileCsv.h"
#include "selection/StockpileRegistration.h"
#include "store/FileError.h"

#include <QDir>
#include <QFutureWatcher>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QtConcurrent/QtConcurrentRun>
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

QVector<StockpileRegistration::Tick> ticksOf(const QVector<HtmlView::FormElement>& form) {
    QVector<StockpileRegistration::Tick> ticks;
    ticks.reserve(form.size());
    for (const HtmlView::FormElement& e : form)
        ticks.append(StockpileRegistration::Tick{e.name, e.checked});
    return ticks;
}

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
    connect(registerButton, &PictureButton::clicked, this, [this] { registerTicks([](bool) {}); });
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
    ++m_opening;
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
    context().mod().FilterListReady = false;
    RenderDetailPage();
}

void DetailScreen::filterChosen() {
    if (context().mod().FilterListReady)
        RenderDetailPage();
}

void DetailScreen::leave() {
    checkLeave([this](bool mayGo) {
        if (mayGo)
            hide();
    });
}

void DetailScreen::reject() {
    if (isVisible())
        leave();
}

void DetailScreen::checkClose(std::function<void(bool mayGo)> decided) {
    checkLeave(std::move(decided));
}

void DetailScreen::checkLeave(std::function<void(bool mayGo)> decided) {
    if (m_registering || m_leaving) {
        decided(false);
        return;
    }
    ModMain& mod = context().mod();
    // Before the first page is there nothing can have been ticked.
    if (!mod.FilterListReady) {
        decided(true);
        return;
    }
    try {
        mod.LoadCheckedList();
    } catch (const FileError&) {
        decided(true); // nothing could be registered anyway; the register button says why
        return;
    }
    m_leaving = true;
    const int opening = m_opening;
    m_table->readForm(QStringLiteral("regform"), this,
                      [this, decided, opening](std::optional<QVector<HtmlView::FormElement>> form) {
                          m_leaving = false;
                          if (opening != m_opening || !isVisible())
                              return; // left meanwhile, or opened for another group: nothing to decide
                          if (!form) {
                              decided(true);
                              return;
                          }
                          ModMain& current = context().mod();
                          const auto merged = StockpileRegistration::merge(
                              current.CheckedList, ticksOf(*form), current.DetailRowCount);
                          if (!merged || *merged == current.CheckedList) {
                              decided(true);
                              return;
                          }
                          const auto answer =
                              MessageBoxes::show(this, Messages::kRegistration, Messages::unregisteredTicks(),
                                                 QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                                                 QMessageBox::Question, QMessageBox::Yes);
                          if (answer == QMessageBox::Yes)
                              registerTicks(decided);
                          else
                              decided(answer == QMessageBox::No);
                      });
}

void DetailScreen::RenderDetailPage() {
    ModMain& mod = context().mod();
    m_table->hide();
    m_panel->hide();
    if (!mod.FilterListReady) {
        m_filter->clear();
        m_filter->addItem(DetailPage::allForms());
    }
    // The hidden pane and the busy caption paint first.
    afterPendingEvents(this, [this] { renderPainted(); });
}

void DetailScreen::renderPainted() {
    ModMain& mod = context().mod();
    const GroupKey group = shownGroup();
    const int index = m_filter->currentRow();
    const QString item = index >= 0 ? m_filter->item(index)->text() : QString();
    DetailPageResult result;
    try {
        mod.LoadCheckedList();
        result = DetailPage::RenderDetailPage(context().store(), mod, group.number, group.name, index, item);
        mod.DetailRowCount = result.rowCount;
        mod.FilterListReady = true;
    } catch (const FileError& e) {
        // The empty table counts no rows.
        mod.DetailRowCount = 0;
        // Not retried: a missing database stays missing. The empty table has no checkbox, so
        // registering from it changes nothing.
        m_table->showPage(DetailPage::emptyPage(mod, context().folder()));
        m_panel->showGroup(GroupPanel::Content{group.number, {}, group.name, {}, {}, {}});
        MessageBoxes::error(this, Messages::kError, Messages::pageFailed(e));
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

void DetailScreen::registerTicks(std::function<void(bool registered)> done) {
    if (m_registering || m_leaving) {
        done(false); // a click while the ticks are read or exported
        return;
    }
    ModMain& mod = context().mod();
    try {
        mod.LoadCheckedList();
    } catch (const FileError& e) {
        MessageBoxes::error(this, Messages::kRegistration, Messages::selectionUnreadable(e));
        done(false);
        return;
    }
    m_registering = true;
    const int opening = m_opening;
    m_table->readForm(
        QStringLiteral("regform"), this,
        [this, done, opening](std::optional<QVector<HtmlView::FormElement>> form) {
            if (opening != m_opening) {
                // Opened for another group meanwhile: these ticks went with their page.
                m_registering = false;
                done(false);
                return;
            }
            ModMain& current = context().mod();
            const QString& title = Messages::kRegistration;
            std::optional<QString> merged;
            if (form)
                merged =
                    StockpileRegistration::merge(current.CheckedList, ticksOf(*form), current.DetailRowCount);
            if (!merged) {
                MessageBoxes::exclamation(this, title, Messages::ticksUnreadable());
                m_registering = false;
                done(false);
                return;
            }
            try {
                StockpileRegistration::save(context().folder(), *merged);
            } catch (const FileError& e) {
                MessageBoxes::error(this, title, Messages::selectionUnsaved(e));
                m_registering = false;
                done(false);
                return;
            }
            current.CheckedList = *merged;
            ExportStockpileCsv([this, done] {
                MessageBoxes::information(this, Messages::kRegistration, Messages::registered());
                m_registering = false;
                done(true);
            });
        });
}

void DetailScreen::ExportStockpileCsv(std::function<void()> then) {
    ModMain& mod = context().mod();
    setStatusText(kRegistering);
    m_table->hide();
    m_progress->setRange(0, int(qMin<qint64>(StockpileCsv::progressMaximum(context().store()), INT_MAX)));
    m_progress->setValue(0);
    m_progress->show();

    // The store is read here; the worker gets its own copies and touches no window.
    StockpileCsv::Export job;
    try {
        mod.LoadCheckedList();
        job = StockpileCsv::prepareExport(context().store(), mod.CheckedList);
    } catch (const FileError& e) {
        exportEnded(Messages::exportFailed(e), std::move(then));
        return;
    }
    auto* watcher = new QFutureWatcher<QString>(this);
    connect(watcher, &QFutureWatcherBase::progressRangeChanged, m_progress,
            [this](int, int maximum) { m_progress->setMaximum(maximum); });
    connect(watcher, &QFutureWatcherBase::progressValueChanged, m_progress,
            [this](int value) { m_progress->setValue(qMin(value, m_progress->maximum())); });
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, then = std::move(then)]() mutable {
        watcher->deleteLater();
        exportEnded(watcher->result(), std::move(then));
    });
    // The problem's message, empty when the file was written.
    watcher->setFuture(QtConcurrent::run([job = std::move(job)](QPromise<QString>& promise) {
        try {
            StockpileCsv::writeExport(job, [&promise](qint64 value, qint64 maximum) {
                promise.setProgressRange(0, int(qMin<qint64>(maximum, INT_MAX)));
                promise.setProgressValue(int(qMin<qint64>(value, INT_MAX)));
            });
            promise.addResult(QString());
        } catch (const FileError& e) {
            promise.addResult(Messages::exportFailed(e));
        }
    }));
}

void DetailScreen::exportEnded(const QString& problem, std::function<void()> then) {
    m_progress->hide();
    m_table->show();
    setStatusText(kSearching);
    if (!problem.isEmpty())
        MessageBoxes::exclamation(this, Messages::kRegistration, problem);
    then();
}

void DetailScreen::setStatusText(const QString& text) {
    m_busy->setText(text);
}

GroupKey DetailScreen::shownGroup() const {
    return GroupKey{m_panel->txtNumber->text(), m_panel->txtName->text()};
}
