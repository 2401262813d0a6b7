#include "print/gui/PrintJobDialog.h"

#include "app/ProductInfo.h"
#include "app/gui/AppContext.h"
#include "app/gui/MessageBoxes.h"
#include "app/gui/Modal.h"
#include "print/GroupKeys.h"
#include "print/PrintFile.h"
#include "print/ReportLayout.h"
#include "print/StockpileReport.h"
#include "print/gui/PrintOutput.h"
#include "print/gui/PrintProgress.h"
#include "print/gui/ReportRenderer.h"
#include "store/FileError.h"
#include "store/FileErrorMessage.h"

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

namespace {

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
    caption->setGeometry(0, 0, width(), height());

    m_startTimer.setObjectName(QStringLiteral("startTimer"));
    m_startTimer.setSingleShot(true);
    m_startTimer.setInterval(100);
    connect(&m_startTimer, &QTimer::timeout, this, &PrintJobDialog::runNow);
}

PrintJobDialog::~PrintJobDialog() = default;

void PrintJobDialog::setPageHook(PageHook hook) {
    pageHook() = std::move(hook);
}

int PrintJobDialog::printGroup(const GroupKey& group) {
    m_group = group;
    m_startTimer.start();
    return exec();
}

int PrintJobDialog::printAll(const QString& category) {
    m_category = category;
    return printGroup(GroupKey{});
}

void PrintJobDialog::runNow() {
    m_startTimer.stop();
    try {
        m_context.selection().load(m_context.folder());
        m_context.pharmacy().load(m_context.folder());
    } catch (const FileError& e) {
        MessageBoxes::error(this, QStringLiteral("エラー"),
                            FileErrorMessage::text(FileErrorMessage::Task::ReadStockpile, e));
        done(QDialog::Rejected);
        return;
    }
    if (!m_group.name.isEmpty() && !m_group.number.isEmpty())
        runOneList(m_group.number, m_group.name);
    else
        runAllLists();
    done(QDialog::Accepted);
}

struct PrintJobDialog::Run {
    Run(QPrinter& printer, QWidget* parent) : output(printer), progress(parent) {}
    PrintOutput output;
    QPainter painter;
    PrintProgress progress;
    int pages = 0; // sent so far
    bool failed = false;
};

void PrintJobDialog::runOneList(const QString& number, const QString& name) {
    if (!BuildListReport(number, name))
        return;
    QPrinter printer(QPrinter::HighResolution);
    if (!openPrintDialog(printer))
        return;
    const auto run = startRun(printer);
    printCurrent(*run);
    finishRun(*run);
}

void PrintJobDialog::runAllLists() {
    const QString& checkedList = m_context.selection().text();
    ReportData report;
    try {
        const auto database = m_context.store().database();
        report = StockpileReport::build(*database, checkedList, m_context.pharmacy(), QDate::currentDate(),
                                        m_category);
    } catch (const FileError& e) {
        MessageBoxes::error(this, QStringLiteral("エラー"),
                            FileErrorMessage::text(FileErrorMessage::Task::MakePrintData, e));
        return;
    }
    if (report.isEmpty()) {
        MessageBoxes::exclamation(this, QStringLiteral("エラー"),
                                  QStringLiteral("印刷する備蓄医薬品がありません。"));
        return;
    }
    // The lists one by one, in the order the selection first names their groups.
    QStringList keys;
    for (const QString& key : GroupKeys::fromCheckedList(checkedList)) {
        const auto group = GroupKeys::split(key);
        if (m_category.isEmpty() || (group && group->number == m_category))
            keys.append(key);
    }
    const QLocale japanese(QLocale::Japanese, QLocale::Japan);
    const QString question =
        QStringLiteral("備蓄医薬品 %1 を印刷します。よろしいですか？\r\n\r\n"
                       "「はい」：すべてを続けて一つの一覧に印刷します。\r\n"
                       "「いいえ」：成分ごとに別々の一覧として印刷します（%2件）。")
            .arg(StockpileReport::countText(report.rows.rowCount(), report.groups.size()),
                 japanese.toString(keys.size()));
    const auto answer = MessageBoxes::show(this, QStringLiteral("確認"), question,
                                           QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                                           QMessageBox::Information, QMessageBox::Yes);
    if (answer == QMessageBox::Yes)
        printContinuous(std::move(report));
    else if (answer == QMessageBox::No)
        printEachGroup(keys);
}

void PrintJobDialog::printContinuous(ReportData report) {
    QPrinter printer(QPrinter::HighResolution);
    if (!openPrintDialog(printer))
        return;
    const auto run = startRun(printer);
    m_report = std::move(report);
    m_layout = &ReportLayout::continuousStockpileReport();
    printCurrent(*run);
    finishRun(*run);
}

void PrintJobDialog::printEachGroup(const QStringList& keys) {
    QPrinter printer(QPrinter::HighResolution);
    if (!openPrintDialog(printer))
        return;
    const auto run = startRun(printer);
    for (const QString& key : keys) {
        const auto group = GroupKeys::split(key);
        if (!group || !BuildListReport(group->number, group->name)) {
            if (m_dataFailed)
                break;
            continue;
        }
        if (!printCurrent(*run))
            break;
    }
    finishRun(*run);
}

bool PrintJobDialog::BuildListReport(const QString& number, const QString& name) {
    m_layout = &ReportLayout::stockpileReport();
    // Let the window paint itself before the database is read.
    QApplication::processEvents();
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
    ReportRenderer::preparePage(printer, ReportLayout::stockpileReport());
    printer.setDocName(QStringLiteral("備蓄医薬品一覧"));
    return Modal::printDialog(this, printer);
}

std::unique_ptr<PrintJobDialog::Run> PrintJobDialog::startRun(QPrinter& printer) {
    auto run = std::make_unique<Run>(printer, this);
    run->output.setTitle(QStringLiteral("備蓄医薬品一覧"));
    // The output device and where it leads: the file, or the printer's location as the system
    // knows it (its name when it knows none).
    const QString device = printer.printerName().isEmpty() ? QStringLiteral("PDF") : printer.printerName();
    QString port = run->output.fileName();
    if (!run->output.toFile()) {
        const QPrinterInfo info = QPrinterInfo::printerInfo(printer.printerName());
        port = !info.location().isEmpty() ? info.location() : device;
    }
    run->progress.setDevice(device, port);
    run->progress.setPage(1);
    run->progress.show();
    QApplication::processEvents();
    return run;
}

bool PrintJobDialog::printCurrent(Run& run) {
    const ReportLayout& layout = *m_layout;
    QPagedPaintDevice& device = run.output.device();
    run.progress.setPage(run.pages + 1);
    if (run.painter.isActive()) {
        device.newPage();
    } else {
        ReportRenderer::preparePage(device, layout);
        if (!run.painter.begin(&device)) {
            run.failed = true;
            MessageBoxes::error(this, QStringLiteral("エラー"),
                                QStringLiteral("印刷を開始できませんでした。"));
            return false;
        }
    }
    ReportRenderer::renderOn(run.painter, device, layout, m_report, [&](int page, int pages) {
        ++run.pages;
        if (pageHook())
            pageHook()(run.progress, run.pages);
        QApplication::processEvents();
        if (run.progress.cancelled())
            return false;
        if (page < pages)
            run.progress.setPage(run.pages + 1);
        return true;
    });
    // On a printer every list is a job of its own.
    if (!run.output.toFile())
        run.painter.end();
    return !run.progress.cancelled();
}

void PrintJobDialog::finishRun(Run& run) {
    if (run.painter.isActive())
        run.painter.end();
    run.progress.hide();
    if (!run.output.toFile() || run.failed || run.progress.cancelled() || run.pages == 0)
        return;
    try {
        run.output.commit();
    } catch (const FileError& e) {
        MessageBoxes::error(this, QStringLiteral("エラー"),
                            FileErrorMessage::text(FileErrorMessage::Task::SavePdf, e));
    }
}
