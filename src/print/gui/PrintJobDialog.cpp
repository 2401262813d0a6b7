/*
 * Runs a print job inside a modal window. printGroup or printAll stores what to print, starts a
 * single-shot timer and enters exec(). The timer's runNow reloads the selection and pharmacy
 * details, then takes either the one-list path or the all-lists path. Each step hands on through a
 * continuation that runs after pending events, so the window, the progress window and its cancel
 * button stay live between pages. A Run owns the chosen printer, its output, the painter, the
 * progress window and the pages being drawn. finishRun ends the Run and writes a PDF when one was
 * chosen, and the last continuation closes the dialog.
 */
#include "print/gui/PrintJobDialog.h"

#include "app/ProductInfo.h"
#include "app/gui/AppContext.h"
#include "app/gui/MessageBoxes.h"
#include "app/gui/Modal.h"
#include "app/gui/PendingEvents.h"
#include "print/GroupKeys.h"
#include "print/PrintFile.h"
#include "print/ReportLayout.h"
#include "print/StockpileReport.h"
#include "print/gui/PrintOutput.h"
#include "print/gui/PrintProgress.h"
#include "print/gui/ReportRenderer.h"
#include "store/FileError.h"
#include "store/FileErrorMessage.h"

#include <QDate>
#include <QDir>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

namespace {

// One hook is shared by every dialog; the function-local static is built on first use.
PrintJobDialog::PageHook& pageHook() {
    static PrintJobDialog::PageHook hook;
    return hook;
}

} // namespace

PrintJobDialog::PrintJobDialog(AppContext& context, QWidget* parent)
    : QDialog(parent), m_context(context), m_startTimer(this) {
    setWindowTitle(QStringLiteral("印刷 - ") + ProductInfo::productName());
    setFixedSize(420, 120);

    auto* caption = new QLabel(QStringLiteral("印刷を開始します...しばらくお待ち下さい。"), this);
    caption->setObjectName(QStringLiteral("Label1"));
    QFont big = caption->font();
    big.setBold(true);
    big.setPointSizeF(big.pointSizeF() * 1.3);
    caption->setFont(big);
    caption->setAlignment(Qt::AlignCenter);
    // The caption fills the fixed-size window, so the centred text sits in the middle of it.
    caption->setGeometry(0, 0, width(), height());

    m_startTimer.setObjectName(QStringLiteral("startTimer"));
    m_startTimer.setSingleShot(true);
    // The 100 ms delay lets exec() put the window on screen before runNow starts reading files.
    m_startTimer.setInterval(100);
    connect(&m_startTimer, &QTimer::timeout, this, &PrintJobDialog::runNow);
}

PrintJobDialog::~PrintJobDialog() = default;

void PrintJobDialog::setPageHook(PageHook hook) {
    pageHook() = std::move(hook);
}

// exec() returns only when a step calls done(), so the whole run, including every message box and
// the printer dialog, takes place inside this call.
int PrintJobDialog::printGroup(const GroupKey& group) {
    m_group = group;
    m_startTimer.start();
    return exec();
}

int PrintJobDialog::printAll(const QString& category) {
    m_category = category;
    // An empty GroupKey sends runNow down the all-lists path.
    return printGroup(GroupKey{});
}

void PrintJobDialog::runNow() {
    m_startTimer.stop();
    try {
        // Both files are read again for every run. If either fails, the message is shown and the
        // dialog is rejected without printing.
        m_context.selection().load(m_context.folder());
        m_context.pharmacy().load(m_context.folder());
    } catch (const FileError& e) {
        MessageBoxes::error(this, QStringLiteral("エラー"),
                            FileErrorMessage::text(FileErrorMessage::Task::ReadStockpile, e));
        done(QDialog::Rejected);
        return;
    }
    // Every path ends in this continuation, which accepts the dialog even when nothing was printed
    // or the user cancelled.
    const auto accepted = [this] { done(QDialog::Accepted); };
    // One list is printed only when the key has both a number and a name; anything else prints all
    // lists.
    if (!m_group.name.isEmpty() && !m_group.number.isEmpty())
        runOneList(m_group.number, m_group.name, accepted);
    else
        runAllLists(accepted);
}

// Member order matters. output is built on the printer that precedes it, and pages is destroyed
// before painter because Pages restores the painter's state when it is destroyed.
struct PrintJobDialog::Run {
    Run(std::unique_ptr<QPrinter> chosen, QWidget* parent)
        : printer(std::move(chosen)), output(*printer), progress(parent) {}
    std::unique_ptr<QPrinter> printer;
    PrintOutput output;
    QPainter painter;
    PrintProgress progress;
    std::unique_ptr<ReportRenderer::Pages> pages; // of the list being drawn
    int sent = 0;                                 // pages sent so far
    bool failed = false;
};

void PrintJobDialog::runOneList(const QString& number, const QString& name,
                                const std::function<void()>& then) {
    // The window paints itself before the database is read.
    afterPendingEvents(this, [this, number, name, then] {
        // A failed build has already shown its message, so the run ends without opening the
        // printer dialog.
        if (!BuildListReport(number, name))
            return then();
        // Each run gets its own printer, which is handed to the Run and lives until finishRun
        // resets it.
        auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        if (!openPrintDialog(*printer))
            return then();
        startRun(std::move(printer), [this, then] { printCurrent([this, then](bool) { finishRun(then); }); });
    });
}

void PrintJobDialog::runAllLists(const std::function<void()>& then) {
    // The same selection text builds the report and lists the groups below, so the count in the
    // question and the lists printed agree on what is checked.
    const QString& checkedList = m_context.selection().text();
    ReportData report;
    try {
        // A FileError from reading the database or from building the report ends the run after one
        // message.
        const auto database = m_context.store().database();
        report = StockpileReport::build(*database, checkedList, m_context.pharmacy(), QDate::currentDate(),
                                        m_category);
    } catch (const FileError& e) {
        MessageBoxes::error(this, QStringLiteral("エラー"),
                            FileErrorMessage::text(FileErrorMessage::Task::MakePrintData, e));
        return then();
    }
    // Nothing checked, or nothing in the given category, ends the run here.
    if (report.isEmpty()) {
        MessageBoxes::exclamation(this, QStringLiteral("エラー"),
                                  QStringLiteral("印刷する備蓄医薬品がありません。"));
        return then();
    }
    // The lists one by one, in the order the selection first names their groups.
    QStringList keys;
    // Without a category every key is kept, even one that does not split. With a category, a key
    // is kept only when it splits and its number matches.
    for (const QString& key : GroupKeys::fromCheckedList(checkedList)) {
        const auto group = GroupKeys::split(key);
        if (m_category.isEmpty() || (group && group->number == m_category))
            keys.append(key);
    }
    const QLocale japanese(QLocale::Japanese, QLocale::Japan);
    // The question gives the report's preparation and group counts and the number of separate
    // lists. Yes prints the report already built; No builds each list again from its key.
    const QString question =
        QStringLiteral("備蓄医薬品 %1 を印刷します。よろしいですか？\r\n\r\n"
                       "「はい」：すべてを続けて一つの一覧に印刷します。\r\n"
                       "「いいえ」：成分ごとに別々の一覧として印刷します（%2件）。")
            .arg(StockpileReport::countText(report.rows.rowCount(), report.groups.size()),
                 japanese.toString(keys.size()));
    const auto answer = MessageBoxes::show(this, QStringLiteral("確認"), question,
                                           QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                                           QMessageBox::Information, QMessageBox::Yes);
    // Cancel, or closing the box, ends the run without opening the printer dialog.
    if (answer == QMessageBox::Yes)
        printContinuous(std::move(report), then);
    else if (answer == QMessageBox::No)
        printEachGroup(keys, then);
    else
        then();
}

void PrintJobDialog::printContinuous(ReportData report, const std::function<void()>& then) {
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    if (!openPrintDialog(*printer))
        return then();
    // The report becomes the current document only after the printer dialog is accepted.
    m_report = std::move(report);
    // m_layout chooses the sections printCurrent draws; a one-list run sets the other layout in
    // BuildListReport.
    m_layout = &ReportLayout::continuousStockpileReport();
    startRun(std::move(printer), [this, then] { printCurrent([this, then](bool) { finishRun(then); }); });
}

void PrintJobDialog::printEachGroup(const QStringList& keys, const std::function<void()>& then) {
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    if (!openPrintDialog(*printer))
        return then();
    // The keys are captured by value, because each group schedules the next from its own
    // continuation.
    startRun(std::move(printer), [this, keys, then] { printGroupsFrom(keys, 0, then); });
}

void PrintJobDialog::printGroupsFrom(const QStringList& keys, int index, const std::function<void()>& then) {
    // Past the last key the run ends. An earlier list that returns goOn false ends it too.
    if (index >= keys.size())
        return finishRun(then);
    // The window paints itself before the database is read.
    afterPendingEvents(this, [this, keys, index, then] {
        const auto group = GroupKeys::split(keys[index]);
        // A key that does not split, or a list with nothing to print, is skipped. Only a data
        // error, which would fail every list alike, stops the rest.
        if (!group || !BuildListReport(group->number, group->name)) {
            if (m_dataFailed)
                return finishRun(then);
            return printGroupsFrom(keys, index + 1, then);
        }
        printCurrent([this, keys, index, then](bool goOn) {
            if (!goOn)
                return finishRun(then);
            printGroupsFrom(keys, index + 1, then);
        });
    });
}

// The one-list layout is set even when the build fails. On a FileError the report is cleared and
// m_dataFailed is set, so printGroupsFrom stops at this list.
bool PrintJobDialog::BuildListReport(const QString& number, const QString& name) {
    m_layout = &ReportLayout::stockpileReport();
    try {
        m_report = PrintFile::BuildListReport(m_context.store(), m_context.selection().text(),
                                              m_context.pharmacy(), number, name);
    } catch (const FileError& e) {
        m_report = ReportData();
        m_dataFailed = true;
        MessageBoxes::error(this, QStringLiteral("エラー"),
                            FileErrorMessage::text(FileErrorMessage::Task::MakePrintData, e));
        return false;
    }
    if (m_report.isEmpty()) {
        MessageBoxes::exclamation(this, QStringLiteral("エラー"),
                                  QStringLiteral("印刷するデータがありません。"));
        return false;
    }
    return true;
}

bool PrintJobDialog::openPrintDialog(QPrinter& printer) {
    // The page is prepared before the dialog, so it opens on A4 portrait with the report's
    // margins. printCurrent prepares the page again with the run's own layout before the first
    // page.
    ReportRenderer::preparePage(printer, ReportLayout::stockpileReport());
    printer.setDocName(QStringLiteral("備蓄医薬品一覧"));
    return Modal::printDialog(this, printer);
}

void PrintJobDialog::startRun(std::unique_ptr<QPrinter> printer, const std::function<void()>& then) {
    // An empty printer name means the output is not a named printer, and it is shown as PDF.
    const QString device = printer->printerName().isEmpty() ? QStringLiteral("PDF") : printer->printerName();
    const QString printerName = printer->printerName();
    m_run = std::make_unique<Run>(std::move(printer), this);
    Run& run = *m_run;
    run.output.setTitle(QStringLiteral("備蓄医薬品一覧"));
    // The output device and where it leads: the file, or the printer's location as the system
    // knows it (its name when it knows none).
    QString port = run.output.fileName();
    // For a file the port shown is the file name; for a printer it is the system's location, or
    // the device name.
    if (!run.output.toFile()) {
        const QPrinterInfo info = QPrinterInfo::printerInfo(printerName);
        port = !info.location().isEmpty() ? info.location() : device;
    }
    run.progress.setDevice(device, port);
    run.progress.setPage(1);
    run.progress.show();
    // The progress window paints before the first page.
    afterPendingEvents(this, then);
}

void PrintJobDialog::printCurrent(const std::function<void(bool goOn)>& then) {
    Run& run = *m_run;
    const ReportLayout& layout = *m_layout;
    QPagedPaintDevice& device = run.output.device();
    run.progress.setPage(run.sent + 1);
    // An active painter means an earlier list of this run went into the same PDF, so this list
    // starts on a new page. On a printer the previous list ended its painter, so begin() starts a
    // new job.
    if (run.painter.isActive()) {
        device.newPage();
    } else {
        // The page layout is set before begin(), so the first page of the job already has it.
        ReportRenderer::preparePage(device, layout);
        if (!run.painter.begin(&device)) {
            run.failed = true;
            MessageBoxes::error(this, QStringLiteral("エラー"),
                                QStringLiteral("印刷を開始できませんでした。"));
            return then(false);
        }
    }
    // Replacing pages destroys the previous Pages, which restores the painter. The new one saves
    // it again, sets the twips scale and paginates the current report.
    run.pages = std::make_unique<ReportRenderer::Pages>(run.painter, device, layout, m_report);
    drawPage(1, then);
}

void PrintJobDialog::drawPage(int page, const std::function<void(bool goOn)>& then) {
    Run& run = *m_run;
    if (page <= run.pages->count()) {
        run.pages->draw(page);
        ++run.sent;
        // The hook gets the running total across lists; for example, after two pages of one list
        // and one of the next it receives 3.
        if (pageHook())
            pageHook()(run.progress, run.sent);
    }
    // The progress shows and a click on cancel gets through between pages.
    afterPendingEvents(this, [this, page, then] {
        Run& current = *m_run;
        // Cancel is seen only between pages, so a page already drawn stays in the output.
        if (!current.progress.cancelled() && page < current.pages->count()) {
            current.progress.setPage(current.sent + 1);
            return drawPage(page + 1, then);
        }
        // Pages is destroyed first, restoring the painter state it saved. In a PDF the painter
        // stays active, so the next list continues the same file.
        current.pages.reset();
        // On a printer every list is a job of its own.
        if (!current.output.toFile())
            current.painter.end();
        // goOn is false after a cancel, so printGroupsFrom does not start the next list.
        then(!current.progress.cancelled());
    });
}

void PrintJobDialog::finishRun(const std::function<void()>& then) {
    Run& run = *m_run;
    // A PDF run's painter is still active here. It is ended before commit, so the writer has
    // finished the document in the buffer.
    if (run.painter.isActive())
        run.painter.end();
    run.progress.hide();
    // Nothing is written for a printer, a failed begin, a cancel or a run that sent no page, so an
    // existing file is left as it was.
    if (!run.output.toFile() || run.failed || run.progress.cancelled() || run.sent == 0) {
        m_run.reset();
        return then();
    }
    try {
        run.output.commit();
    } catch (const FileError& e) {
        MessageBoxes::error(this, QStringLiteral("エラー"),
                            FileErrorMessage::text(FileErrorMessage::Task::SavePdf, e));
    }
    m_run.reset();
    then();
}
