#pragma once

#include "app/gui/GroupKey.h"
#include "print/ReportData.h"
#include "print/ReportLayout.h"

#include <QDialog>
#include <QTimer>
#include <functional>
#include <memory>

class AppContext;
class PrintProgress;
class QPrinter;

// The print window: printGroup() or printAll() shows it modally, prints and closes it again.
class PrintJobDialog : public QDialog {
    Q_OBJECT
public:
    PrintJobDialog(AppContext& context, QWidget* parent = nullptr);
    ~PrintJobDialog() override;

    // The list of one group; the dialog's result.
    int printGroup(const GroupKey& group);
    // The whole stockpile (only one category when given) as one continuous report, or, when the
    // user asks for it, one list per group; after asking.
    int printAll(const QString& category = QString());
    // The group of the run; both parts empty for all lists.
    const GroupKey& group() const { return m_group; }

    // Builds the report of one list as the current document; false (after its message) when the
    // list has nothing to print or its data cannot be made.
    bool BuildListReport(const QString& number, const QString& name);

    // Called while printing, after each page has been sent, with the progress window and the
    // number of pages sent so far in the run.
    using PageHook = std::function<void(PrintProgress& progress, int page)>;
    static void setPageHook(PageHook hook);

private:
    struct Run;

    // The run itself, once the window is on screen.
    void runNow();
    void runOneList(const QString& number, const QString& name);
    void runAllLists();
    void printContinuous(ReportData report);
    void printEachGroup(const QStringList& keys);
    bool openPrintDialog(QPrinter& printer);
    // The output chosen in the dialog, with the progress window showing.
    std::unique_ptr<Run> startRun(QPrinter& printer);
    // Prints the current document as the next list of the run: a job of its own on a printer,
    // from a new page of the one file otherwise. False when the user cancelled or printing failed.
    bool printCurrent(Run& run);
    // Ends the run and writes its file, unless it was cancelled or printed nothing.
    void finishRun(Run& run);

    AppContext& m_context;
    // Starts the run once the window is on screen.
    QTimer m_startTimer;
    GroupKey m_group;
    ReportData m_report;
    const ReportLayout* m_layout = nullptr;
    QString m_category;
    // A data file that cannot be read fails every list alike, so the run stops at the first.
    bool m_dataFailed = false;
};
