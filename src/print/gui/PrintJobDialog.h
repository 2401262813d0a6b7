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
    // Every step of a run hands on to the next through `then` (the window's events run between
    // them) and ends in the one passed to the step that started the run.
    void runOneList(const QString& number, const QString& name, const std::function<void()>& then);
    void runAllLists(const std::function<void()>& then);
    void printContinuous(ReportData report, const std::function<void()>& then);
    void printEachGroup(const QStringList& keys, const std::function<void()>& then);
    void printGroupsFrom(const QStringList& keys, int index, const std::function<void()>& then);
    bool openPrintDialog(QPrinter& printer);
    // The output chosen in the dialog, with the progress window showing.
    void startRun(std::unique_ptr<QPrinter> printer, const std::function<void()>& then);
    // Prints the current document as the next list of the run: a job of its own on a printer,
    // from a new page of the one file otherwise. goOn is false when the user cancelled or printing
    // failed.
    void printCurrent(const std::function<void(bool goOn)>& then);
    void drawPage(int page, const std::function<void(bool goOn)>& then);
    // Ends the run and writes its file, unless it was cancelled or printed nothing.
    void finishRun(const std::function<void()>& then);

    AppContext& m_context;
    // Starts the run once the window is on screen.
    QTimer m_startTimer;
    GroupKey m_group;
    ReportData m_report;
    const ReportLayout* m_layout = nullptr;
    QString m_category;
    // A data file that cannot be read fails every list alike, so the run stops at the first.
    bool m_dataFailed = false;
    std::unique_ptr<Run> m_run;
};
