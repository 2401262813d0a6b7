/*
 * Runs the group detail screen without blocking calls. loadGroup starts a timer; its timeout
 * renders the page once pending events have painted the hidden table. Reading the form goes
 * through callbacks, and the stockpile CSV is written on a worker thread watched by a
 * QFutureWatcher. Registering and leaving share the merge: checkLeave compares the merged ticks
 * with the selection and, when they differ, asks whether to register first. m_opening rises with
 * each loadGroup; callbacks compare it with the value they captured and drop work for a group no
 * longer shown. m_registering and m_leaving keep these operations from overlapping.
 */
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
#include "store/FileErrorMessage.h"

#include <QCoreApplication>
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

// Shown by checkLeave; its Yes, No and Cancel answers mean register then leave, leave without
// registering, and stay.
QString unregisteredTicks() {
    return QStringLiteral("備蓄のチェックに、まだ登録していない変更があります。\r\n"
                          "登録してから閉じますか？\r\n\r\n"
                          "「はい」: 登録して閉じます。\r\n"
                          "「いいえ」: 変更を破棄して閉じます。\r\n"
                          "「キャンセル」: 閉じずにこの画面に戻ります。");
}

} // namespace Messages

// Copies each form element's name and checked state into the tick form that
// StockpileRegistration::merge takes.
QVector<StockpileRegistration::Tick> ticksOf(const QVector<HtmlView::FormElement>& form) {
    QVector<StockpileRegistration::Tick> ticks;
    ticks.reserve(form.size());
    for (const HtmlView::FormElement& e : form)
        ticks.append(StockpileRegistration::Tick{e.name, e.checked});
    return ticks;
}

// Plain text format, so no text in these labels is read as markup.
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

    // GroupPanel holds the header fields and PDF buttons; its pdfRequested signal carries the name
    // to open.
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
    // The header widens with the window, and the table grows in both directions.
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
    // A 50 ms single shot: loadGroup restarts it, and renderAfresh stops it before rendering.
    m_renderTimer.setInterval(50);
    connect(&m_renderTimer, &QTimer::timeout, this, &DetailScreen::renderAfresh);
    connect(m_filter, &QListWidget::currentRowChanged, this, [this] { filterChosen(); });
    connect(menuButton, &PictureButton::clicked, this, &DetailScreen::leave);
    connect(printButton, &PictureButton::clicked, this,
            [this] { this->context().printGroup(this, shownGroup()); });
    // The button's callback ignores the outcome; registerTicks has already shown its messages.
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
    // A new opening: callbacks still pending from the previous group see a different count and
    // drop their work.
    ++m_opening;
    m_table->hide();
    // The page is built when the timer fires, not here, so this call returns at once.
    m_renderTimer.start();
}

int DetailScreen::openGroup(const GroupKey& group) {
    loadGroup(group);
    // Loads the group and runs the screen modally, returning exec()'s result.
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
    checkLeave([this](bool mayGo) {
        if (mayGo)
            hide();
    });
}

// Escape goes through the leave check instead of closing outright; a hidden screen ignores it.
void DetailScreen::reject() {
    if (isVisible())
        leave();
}

// Closing the window asks the same question as the menu button.
void DetailScreen::checkClose(std::function<void(bool mayGo)> decided) {
    checkLeave(std::move(decided));
}

void DetailScreen::checkLeave(std::function<void(bool mayGo)> decided) {
    // Refused while a registration or another leave check is in progress.
    if (m_registering || m_leaving) {
        decided(false);
        return;
    }
    StockpileSelection& selection = context().selection();
    // Before the first page is there nothing can have been ticked.
    if (!m_filterListReady) {
        decided(true);
        return;
    }
    try {
        // Reloaded, so the comparison is made against the file as it is now.
        selection.load(context().folder());
    } catch (const FileError&) {
        decided(true); // nothing could be registered anyway; the register button says why
        return;
    }
    // Stays set until the form's callback runs, so a second check or a register click is refused
    // meanwhile.
    m_leaving = true;
    const int opening = m_opening;
    m_table->readForm(QStringLiteral("regform"), this,
                      [this, decided, opening](std::optional<QVector<HtmlView::FormElement>> form) {
                          // Cleared first, so that registerTicks, called below on Yes, is not
                          // refused.
                          m_leaving = false;
                          // In this case decided is not called at all.
                          if (opening != m_opening || !isVisible())
                              return; // left meanwhile, or opened for another group: nothing to decide
                          // An unreadable form has no changes to ask about, so leaving is allowed.
                          if (!form) {
                              decided(true);
                              return;
                          }
                          const StockpileSelection& current = context().selection();
                          const auto merged =
                              StockpileRegistration::merge(current.text(), ticksOf(*form), m_rowCount);
                          // Example: ticks that match the file make merge rebuild the same text,
                          // so the screen closes without asking; a merge refused for too few ticks
                          // also lets it close.
                          if (!merged || *merged == current.text()) {
                              decided(true);
                              return;
                          }
                          const auto answer =
                              MessageBoxes::show(this, Messages::kRegistration, Messages::unregisteredTicks(),
                                                 QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                                                 QMessageBox::Question, QMessageBox::Yes);
                          // On Yes, leaving waits for the registration and goes only if it
                          // succeeded; on No it leaves and drops the ticks; on Cancel, or if the
                          // box is closed, the screen stays.
                          if (answer == QMessageBox::Yes)
                              registerTicks(decided);
                          else
                              decided(answer == QMessageBox::No);
                      });
}

void DetailScreen::RenderDetailPage() {
    m_table->hide();
    m_panel->hide();
    if (!m_filterListReady) {
        m_filter->clear();
        m_filter->addItem(DetailPage::allForms());
    }
    // The hidden pane and the busy caption paint first.
    afterPendingEvents(this, [this] { renderPainted(); });
}

// The second half of the render, run after painting: builds the page from the store, templates and
// selection, then fills the table, the filter list and the header panel.
void DetailScreen::renderPainted() {
    StockpileSelection& selection = context().selection();
    const GroupKey group = shownGroup();
    const int index = m_filter->currentRow();
    const QString item = index >= 0 ? m_filter->item(index)->text() : QString();
    DetailPageResult result;
    try {
        selection.load(context().folder());
        // m_filterListReady tells DetailPage whether the filter items must be rebuilt.
        result = DetailPage::RenderDetailPage(context().store(), context().templates(), selection,
                                              group.number, group.name, index, item, m_filterListReady);
        // Kept for registering: only this many ticks are merged.
        m_rowCount = result.rowCount;
        m_filterListReady = true;
    } catch (const FileError& e) {
        // The empty table counts no rows.
        m_rowCount = 0;
        // Not retried: a missing database stays missing. The empty table has no checkbox, so
        // registering from it changes nothing.
        m_table->showPage(DetailPage::emptyPage(context().templates(), context().folder()));
        // On failure the panel shows only the group's number and name.
        m_panel->showGroup(GroupPanel::Content{group.number, {}, group.name, {}, {}, {}});
        MessageBoxes::error(this, Messages::kError,
                            FileErrorMessage::text(FileErrorMessage::Task::ShowGroup, e));
        return;
    }

    // showPage reports whether the page could be shown; if not, the header gets only the number
    // and name.
    if (!m_table->showPage(result.pageText)) {
        m_panel->showGroup(GroupPanel::Content{group.number, {}, group.name, {}, {}, {}});
        MessageBoxes::error(this, Messages::kError, HtmlView::pageFailureMessage());
        return;
    }

    if (result.filterListRebuilt) {
        // The list was started before the yield; the flag is already set again, so the selection
        // must not count as a pick.
        const QSignalBlocker blocker(m_filter);
        // The loop starts at 1 because item 0, the all-forms entry, was added before the yield.
        for (qsizetype i = 1; i < result.filterItems.size(); ++i)
            m_filter->addItem(result.filterItems[i]);
        m_filter->setCurrentRow(0);
    }

    m_panel->showGroup(GroupPanel::Content{group.number, result.typeText, group.name, result.zaikeiText,
                                           result.tokuseiText, result.documents});
}

// done(true) comes only after the selection is saved and the export has ended, even if the CSV
// could not be written. Every refusal or failure calls done(false) with a message, except a
// concurrent click or a changed group.
void DetailScreen::registerTicks(std::function<void(bool registered)> done) {
    if (m_registering || m_leaving) {
        done(false); // a click while the ticks are read or exported
        return;
    }
    StockpileSelection& selection = context().selection();
    try {
        // Loaded before the flag is set, so a read failure leaves the screen free for another try.
        selection.load(context().folder());
    } catch (const FileError& e) {
        MessageBoxes::error(this, Messages::kRegistration,
                            FileErrorMessage::text(FileErrorMessage::Task::ReadRegistration, e));
        done(false);
        return;
    }
    // Stays set through the form read, the save and the export; each exit clears it.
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
            StockpileSelection& current = context().selection();
            const QString& title = Messages::kRegistration;
            std::optional<QString> merged;
            if (form)
                merged = StockpileRegistration::merge(current.text(), ticksOf(*form), m_rowCount);
            if (!merged) {
                MessageBoxes::exclamation(this, title, Messages::ticksUnreadable());
                m_registering = false;
                done(false);
                return;
            }
            try {
                // The file is written before the in-memory selection is replaced, so a failed
                // write leaves both as they were.
                StockpileRegistration::save(context().folder(), *merged);
            } catch (const FileError& e) {
                MessageBoxes::error(this, title,
                                    FileErrorMessage::text(FileErrorMessage::Task::SaveRegistration, e));
                m_registering = false;
                done(false);
                return;
            }
            current.replace(*merged);
            // The success message and done(true) come after the export, once any export problem
            // has been shown.
            ExportStockpileCsv([this, done] {
                MessageBoxes::information(this, Messages::kRegistration, Messages::registered());
                m_registering = false;
                done(true);
            });
        });
}

void DetailScreen::ExportStockpileCsv(std::function<void()> then) {
    StockpileSelection& selection = context().selection();
    setStatusText(kRegistering);
    m_table->hide();
    // The bar's range is clamped into an int; progress reported by the worker may reset it.
    m_progress->setRange(0, int(qMin<qint64>(StockpileCsv::progressMaximum(context().store()), INT_MAX)));
    m_progress->setValue(0);
    m_progress->show();

    // The store is read here; the worker gets its own copies and touches no window.
    StockpileCsv::Export job;
    try {
        selection.load(context().folder());
        // Everything the worker needs is gathered here on the GUI thread.
        job = StockpileCsv::prepareExport(context().store(), selection.text());
    } catch (const FileError& e) {
        exportEnded(FileErrorMessage::text(FileErrorMessage::Task::ExportRegistered, e), std::move(then));
        return;
    }
    // Parented to this screen and deleted once finished; its progress signals reach the bar on the
    // GUI thread.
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
            // Progress values above INT_MAX are clamped, since QPromise progress is an int.
            StockpileCsv::writeExport(job, [&promise](qint64 value, qint64 maximum) {
                promise.setProgressRange(0, int(qMin<qint64>(maximum, INT_MAX)));
                promise.setProgressValue(int(qMin<qint64>(value, INT_MAX)));
            });
            // The empty result tells exportEnded that the file was written.
            promise.addResult(QString());
        } catch (const FileError& e) {
            promise.addResult(FileErrorMessage::text(FileErrorMessage::Task::ExportRegistered, e));
        }
    }));
}

// Restores the table and the caption text, shows any problem, then continues with then; a failure
// before the worker started takes the same path.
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

// The group is read back from the panel's fields, which loadGroup set.
GroupKey DetailScreen::shownGroup() const {
    return GroupKey{m_panel->txtNumber->text(), m_panel->txtName->text()};
}
