/*
 * Drives PrintJobDialog end to end against a throwaway application folder, printing to PDF and
 * reading the text back. Each test builds the folder with makeFolder, may queue message box
 * answers and a print dialog handler, then calls run, printGroup or printAll. The queued handler
 * points the printer at m_output and counts how often it was asked. Results are checked through
 * the recorded message boxes, the page count and extracted text of the PDF, and which files exist
 * afterward. init resets the shared counters and page hook before each test, and cleanup requires
 * every queued answer to have been used.
 */
#include "PdfText.h"
#include "app/gui/Modal.h"
#include "print/PrintFile.h"
#include "print/gui/PrintJobDialog.h"
#include "print/gui/PrintProgress.h"
#include "shell/gui/AppWindows.h"
#include "support/Controls.h"
#include "support/GuiTest.h"
#include "support/TempAppFolder.h"

#include <QApplication>
#include <QDate>
#include <QFile>
#include <QLabel>
#include <QPrinter>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <QWidget>

namespace {

// Builds one database line with group number, group name, brand and price at their field
// positions, form and strength fixed, and an optional generic marker that is left empty by
// default.
QString prep(const QString& number, const QString& name, const QString& brand, const QString& price,
             const QString& generic = QString()) {
    return TempAppFolder::databaseLine({{3, number},
                                        {6, name},
                                        {7, QStringLiteral("錠")},
                                        {9, QStringLiteral("5mg")},
                                        {13, brand},
                                        {18, price},
                                        {23, generic}});
}

// Strips every whitespace character, so text compares equal however the PDF extraction spaced it.
QString squeezed(QString s) {
    s.remove(QRegularExpression(QStringLiteral("\\s")));
    return s;
}

// Formats a selection entry as /number/name/brand/; a brand holding "/" adds one more separator to
// the entry.
QString entry(const QString& number, const QString& name, const QString& brand) {
    return QStringLiteral("/%1/%2/%3/").arg(number, name, brand);
}

} // namespace

// Qt Test runs every slot on one instance, so per-test state is rebuilt by makeFolder or reset in
// init.
class TestPrintJobDialog : public QObject {
    Q_OBJECT

    std::unique_ptr<TempAppFolder> m_app;
    // Built only after all the folder's files are written, and shared by every dialog a test
    // creates.
    std::unique_ptr<AppWindows> m_context;
    int m_dialogs = 0;
    // What the print dialog handler returns: true accepts the dialog, false cancels it.
    bool m_confirm = true;
    // Set when a visible PrintJobDialog exists at the moment the print dialog opens.
    bool m_windowShownAtDialog = false;
    // PDF path the handler gives the printer; a test may point it elsewhere after makeFolder.
    QString m_output;

    // Group 214/アムロジピン has one preparation, 112/ゾルピデム two plus 70 more of its own, and
    // a third selection entry names a brand holding "/".
    void makeFolder(const QStringList& checked, int extraZolpidem = 0) {
        // Each call makes a new TempAppFolder and AppWindows, dropping the previous ones.
        m_app = std::make_unique<TempAppFolder>();
        // The first database line is a header; the preparations follow in the order that reports
        // use as database order.
        QStringList db{QStringLiteral("download header")};
        db << prep("112", "ゾルピデム", "マイスリー錠", "20")
           << prep("112", "ゾルピデム", "ゾルピデム錠「サワイ」", "10.5", "後発品")
           << prep("214", "アムロジピン", "ノルバスク錠", "30") << prep("112", "ゾルピデム", "X/Y", "5");
        // Extra preparations all join group 112, each with its own brand so each forms its own
        // row; each one is also selected below.
        for (int i = 0; i < extraZolpidem; ++i)
            db << prep("112", "ゾルピデム", QStringLiteral("追加%1").arg(i + 1), "1");
        m_app->writeScrambled(QStringLiteral("\\Data\\data1.txt"), db);
        QStringList lines = checked;
        for (int i = 0; i < extraZolpidem; ++i)
            lines << entry("112", "ゾルピデム", QStringLiteral("追加%1").arg(i + 1));
        m_app->writeLines(QStringLiteral("\\Data\\Checked.txt"), lines);
        // The pharmacy name and phone number written here are checked for in the printed pages.
        m_app->writeLines(
            QStringLiteral("\\Data\\Name.txt"),
            {QStringLiteral("タンジー薬局"), QStringLiteral("東京都"), QStringLiteral("03-1111-2222")});
        m_context = std::make_unique<AppWindows>(m_app->folder());
        m_output = m_app->path(QStringLiteral("\\out.pdf"));
    }

    // Paths out-1.pdf and up; tests check none exist, showing every list went into the one chosen
    // file.
    QString out(int n) const { return m_app->path(QStringLiteral("\\out-%1.pdf").arg(n)); }

    // Prints one group, or all lists when either argument is empty, and returns printGroup's
    // result unchanged.
    int run(const QString& number, const QString& name) {
        PrintJobDialog window(*m_context);
        const int result = window.printGroup(GroupKey{number, name});
        // The window closed itself; the timer is spent.
        [&] {
            QVERIFY(!window.isVisible());
            QVERIFY(!control<QTimer>(&window, "startTimer")->isActive());
        }();
        return result;
    }

    // The run is expected to open the printer dialog once; it prints to m_output, or is
    // cancelled when m_confirm is off.
    void expectPrintDialog() {
        // Modal serves this handler in place of a real printer dialog; its return value stands for
        // the user's accept or cancel.
        Modal::queuePrintDialog([this](QPrinter& printer, QWidget*) {
            ++m_dialogs;
            // Scans the top-level widgets to learn whether the job window was visible when the
            // dialog opened.
            for (QWidget* w : QApplication::topLevelWidgets())
                if (qobject_cast<PrintJobDialog*>(w) && w->isVisible())
                    m_windowShownAtDialog = true;
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(m_output);
            return m_confirm;
        });
    }

private Q_SLOTS:
    // Qt Test calls this before each test slot.
    void init() {
        MessageBoxes::clear();
        m_dialogs = 0;
        m_confirm = true;
        m_windowShownAtDialog = false;
        // A hook from an earlier test may capture that test's locals by reference, so it is
        // cleared before each test as well as at the end.
        PrintJobDialog::setPageHook({});
    }

    // Every queued answer was asked for.
    void cleanup() { QCOMPARE(Modal::pendingAnswers(), 0); }

    // Checks the window as built, before anything prints: title, status label, every child
    // visible, and the start timer idle.
    void windowTexts() {
        makeFolder({});
        PrintJobDialog window(*m_context);
        QCOMPARE(window.windowTitle(), QStringLiteral("印刷 - タンジー"));
        QCOMPARE(control<QLabel>(&window, "Label1")->text(),
                 QStringLiteral("印刷を開始します...しばらくお待ち下さい。"));
        // No control the user cannot see.
        for (const QWidget* child : window.findChildren<QWidget*>())
            QVERIFY2(child->isVisibleTo(&window), qPrintable(child->objectName()));
        QVERIFY(!control<QTimer>(&window, "startTimer")->isActive());
    }

    void oneListToPdf() {
        makeFolder({entry("112", "ゾルピデム", "マイスリー錠"),
                    entry("112", "ゾルピデム", "ゾルピデム錠「サワイ」")});
        expectPrintDialog();
        run(QStringLiteral("112"), QStringLiteral("ゾルピデム"));
        QCOMPARE(m_dialogs, 1);
        // The dialog opens over the window, which shows what is going on.
        QVERIFY(m_windowShownAtDialog);
        QVERIFY(MessageBoxes::shown().isEmpty());
        QCOMPARE(PdfText::pageCount(m_output), 1);
        const QString text = PdfText::page(m_output, 1);
        QVERIFY(text.contains(QStringLiteral("備蓄医薬品一覧")));
        QVERIFY(text.contains(QStringLiteral("ゾルピデム")));
        QVERIFY(text.contains(QStringLiteral("マイスリー錠")));
        // 9.50 equals the difference between the prices 20 and 10.5 given to the two selected
        // preparations in makeFolder.
        QVERIFY(text.contains(QStringLiteral("9.50")));
        QVERIFY(text.contains(PrintFile::printDate(QDate::currentDate())));
        QVERIFY(text.contains(QStringLiteral("タンジー薬局")));
        QVERIFY(text.contains(QStringLiteral("03-1111-2222")));
        QVERIFY(text.contains(QStringLiteral("ページ 1 / 1")));
        // The run leaves no Print.txt behind in the Data folder.
        QVERIFY(!QFile::exists(m_app->path(QStringLiteral("\\Data\\Print.txt"))));
    }

    // Asking for a group with nothing selected warns once and never opens the dialog.
    void oneListNothingToPrint() {
        makeFolder({entry("112", "ゾルピデム", "マイスリー錠")});
        run(QStringLiteral("214"), QStringLiteral("アムロジピン"));
        QCOMPARE(m_dialogs, 0);
        QCOMPARE(MessageBoxes::shown().size(), 1);
        QCOMPARE(MessageBoxes::last().text, QStringLiteral("印刷するデータがありません。"));
        QCOMPARE(MessageBoxes::last().title, QStringLiteral("エラー"));
        QCOMPARE(MessageBoxes::last().icon, QMessageBox::Warning);
        QCOMPARE(MessageBoxes::last().buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        QVERIFY(!QFile::exists(m_output));
    }

    // With the dialog refused, no PDF is written.
    void oneListDialogCancelled() {
        makeFolder({entry("112", "ゾルピデム", "マイスリー錠")});
        m_confirm = false;
        expectPrintDialog();
        run(QStringLiteral("112"), QStringLiteral("ゾルピデム"));
        QCOMPARE(m_dialogs, 1);
        QVERIFY(!QFile::exists(m_output));
    }

    // The whole stockpile as one report after one question and one dialog: groups in database
    // order headed in the flow, a group that goes on over a page break headed again, page numbers
    // over the whole report, the totals at its end.
    void allListsAsOneReport() {
        // Five entries name four distinct preparations, Norvasc twice; with 40 extras group 112
        // has 43 rows (three named brands plus 40) and group 214 one, so the question says 44
        // items in 2 groups, while the 3 separate lists are the distinct keys the entries form.
        makeFolder({entry("214", "アムロジピン", "ノルバスク錠"), entry("112", "ゾルピデム", "X/Y"),
                    entry("112", "ゾルピデム", "マイスリー錠"), entry("214", "アムロジピン", "ノルバスク錠"),
                    entry("112", "ゾルピデム", "ゾルピデム錠「サワイ」")},
                   40);
        // Yes picks the single combined report.
        MessageBoxes::queueAnswer(QMessageBox::Yes);
        expectPrintDialog();
        run(QString(), QString());
        const auto shown = MessageBoxes::shown();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].text,
                 QStringLiteral("備蓄医薬品 44品目（2成分） を印刷します。よろしいですか？\r\n\r\n"
                                "「はい」：すべてを続けて一つの一覧に印刷します。\r\n"
                                "「いいえ」：成分ごとに別々の一覧として印刷します（3件）。"));
        QCOMPARE(shown[0].title, QStringLiteral("確認"));
        QCOMPARE(shown[0].buttons, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        QCOMPARE(m_dialogs, 1);

        // The 43 rows of group 112 overflow the first page; the rest of them and group 214 share
        // the second.
        QCOMPARE(PdfText::pageCount(m_output), 2);
        // Compared without spaces: the extraction spaces words as it measures them.
        const QString first = squeezed(PdfText::page(m_output, 1));
        const QString second = squeezed(PdfText::page(m_output, 2));
        QVERIFY2(first.contains(QStringLiteral("【112】ゾルピデム（43品目）")), qPrintable(first));
        // マイスリー錠 comes before 追加1, keeping database order within the group.
        QVERIFY(first.indexOf(QStringLiteral("マイスリー錠")) < first.indexOf(QStringLiteral("追加1")));
        QVERIFY(first.contains(QStringLiteral("ページ1/2")));
        QVERIFY(first.contains(squeezed(PrintFile::printDate(QDate::currentDate()))));
        QVERIFY(!first.contains(QStringLiteral("合計")));
        QVERIFY2(second.contains(QStringLiteral("【112】ゾルピデム（43品目）（続き）")), qPrintable(second));
        QVERIFY(second.contains(QStringLiteral("【214】アムロジピン（1品目）")));
        QVERIFY(second.indexOf(QStringLiteral("追加40")) < second.indexOf(QStringLiteral("ノルバスク錠")));
        QVERIFY(second.contains(QStringLiteral("合計44品目（2成分）")));
        QVERIFY(second.contains(QStringLiteral("ページ2/2")));
        QVERIFY(second.contains(QStringLiteral("タンジー薬局")));
        QVERIFY(PdfText::pageSize(m_output).contains(QStringLiteral("A4")));
    }

    // One list per group, when asked for: in order of first occurrence after one dialog, all in
    // the one chosen file, each list from a new page with its own page numbers; a key that selects
    // nothing shows the message and is skipped.
    void allListsOneByOne() {
        makeFolder({entry("214", "アムロジピン", "ノルバスク錠"), entry("112", "ゾルピデム", "X/Y"),
                    entry("112", "ゾルピデム", "マイスリー錠"), entry("214", "アムロジピン", "ノルバスク錠"),
                    entry("112", "ゾルピデム", "ゾルピデム錠「サワイ」")},
                   40);
        // No picks one list per group key, in order of first occurrence, so 214 comes first.
        MessageBoxes::queueAnswer(QMessageBox::No);
        expectPrintDialog();
        run(QString(), QString());
        const auto shown = MessageBoxes::shown();
        QCOMPARE(shown.size(), 2);
        // The key "112/ゾルピデム/X" (brand with "/") is list 2 and prints nothing.
        QCOMPARE(shown[1].text, QStringLiteral("印刷するデータがありません。"));
        QCOMPARE(m_dialogs, 1);

        // One page for group 214 and two for group 112, all in m_output; the list that prints
        // nothing adds no page.
        QCOMPARE(PdfText::pageCount(m_output), 3);
        const QString first = PdfText::page(m_output, 1);
        QVERIFY(first.contains(QStringLiteral("アムロジピン")));
        QVERIFY(first.contains(QStringLiteral("ページ 1 / 1")));
        for (int page = 2; page <= 3; ++page) {
            const QString text = PdfText::page(m_output, page);
            QVERIFY(text.contains(QStringLiteral("ゾルピデム")));
            QVERIFY(!text.contains(QStringLiteral("アムロジピン")));
            // Page numbers restart per list: pages 2 and 3 of the file read 1 / 2 and 2 / 2.
            QVERIFY(text.contains(QStringLiteral("ページ %1 / 2").arg(page - 1)));
            QVERIFY(text.contains(QStringLiteral("タンジー薬局")));
        }
        for (int n = 1; n <= 3; ++n)
            QVERIFY(!QFile::exists(out(n)));
    }

    // An existing file at the chosen path is replaced, not added to: the two one-row groups give a
    // single page.
    void oneFileInPlaceOfAnOlderOne() {
        makeFolder(
            {entry("214", "アムロジピン", "ノルバスク錠"), entry("112", "ゾルピデム", "マイスリー錠")});
        m_app->writeBytes(QStringLiteral("\\out.pdf"), "an older file");
        MessageBoxes::queueAnswer(QMessageBox::Yes);
        expectPrintDialog();
        run(QString(), QString());
        QCOMPARE(PdfText::pageCount(m_output), 1);
        QVERIFY(PdfText::page(m_output, 1).contains(QStringLiteral("ページ 1 / 1")));
    }

    void unwritableFileSaysSo() {
        makeFolder({entry("214", "アムロジピン", "ノルバスク錠")});
        // The output path points into a folder that does not exist, so saving fails after the
        // dialog accepts.
        m_output = m_app->path(QStringLiteral("\\no such folder\\out.pdf"));
        MessageBoxes::queueAnswer(QMessageBox::Yes);
        expectPrintDialog();
        run(QString(), QString());
        // Two messages: the question, then the critical save error naming the file.
        QCOMPARE(MessageBoxes::shown().size(), 2);
        QCOMPARE(MessageBoxes::last().icon, QMessageBox::Critical);
        QVERIFY(MessageBoxes::last().text.startsWith(QStringLiteral("PDFファイルを保存できませんでした。")));
        QVERIFY(MessageBoxes::last().text.contains(QStringLiteral("out.pdf")));
        QVERIFY(!QFile::exists(m_output));
    }

    // expectPrintDialog is not called here, as cleanup would then find the handler unused after
    // Cancel ends the run at the question.
    void allListsCancelled() {
        makeFolder(
            {entry("214", "アムロジピン", "ノルバスク錠"), entry("112", "ゾルピデム", "マイスリー錠")});
        MessageBoxes::queueAnswer(QMessageBox::Cancel);
        run(QString(), QString());
        QCOMPARE(MessageBoxes::shown().size(), 1);
        QVERIFY(
            MessageBoxes::last().text.startsWith(QStringLiteral("備蓄医薬品 2品目（2成分） を印刷します。")));
        QCOMPARE(m_dialogs, 0);
        QVERIFY(!QFile::exists(out(1)) && !QFile::exists(out(2)) && !QFile::exists(m_output));
    }

    // Nothing to print is said at once: no question, no dialog.
    void allListsEmptySelection() {
        makeFolder({});
        run(QString(), QString());
        QCOMPARE(MessageBoxes::shown().size(), 1);
        QCOMPARE(MessageBoxes::last().text, QStringLiteral("印刷する備蓄医薬品がありません。"));
        QCOMPARE(m_dialogs, 0);
        QVERIFY(!QFile::exists(m_output) && !QFile::exists(out(1)));
    }

    // Only one of the two names set counts as all lists.
    void halfFilledParametersMeanAllLists() {
        // The question counts the one selected preparation, showing the all-lists path ran.
        makeFolder({entry("112", "ゾルピデム", "マイスリー錠")});
        MessageBoxes::queueAnswer(QMessageBox::Cancel);
        run(QString(), QStringLiteral("ゾルピデム"));
        QVERIFY(
            MessageBoxes::last().text.startsWith(QStringLiteral("備蓄医薬品 1品目（1成分） を印刷します。")));
        QCOMPARE(m_dialogs, 0);
    }

    // From the stockpile screen with a category chosen: that category's groups only.
    void oneCategory() {
        // printAll with a group number limits both the question and the report to that number's
        // groups.
        makeFolder(
            {entry("214", "アムロジピン", "ノルバスク錠"), entry("112", "ゾルピデム", "マイスリー錠")});
        MessageBoxes::queueAnswer(QMessageBox::Yes);
        expectPrintDialog();
        PrintJobDialog window(*m_context);
        window.printAll(QStringLiteral("214"));
        QVERIFY(
            MessageBoxes::last().text.startsWith(QStringLiteral("備蓄医薬品 1品目（1成分） を印刷します。")));
        const QString text = PdfText::page(m_output, 1);
        QVERIFY(text.contains(QStringLiteral("ノルバスク錠")));
        QVERIFY(!text.contains(QStringLiteral("マイスリー錠")));
    }

    void progressWindowAndCancel() {
        makeFolder({entry("112", "ゾルピデム", "マイスリー錠")}, 70);
        QStringList seen;
        // The hook runs once per page with the progress window and appends three strings each
        // time, so six entries mean it ran for pages 1 and 2 only, the click on page 2 stopping
        // the job before page 3.
        PrintJobDialog::setPageHook([&](PrintProgress& progress, int page) {
            seen << progress.windowTitle() << control<QLabel>(&progress, "lblDevice")->text()
                 << control<QLabel>(&progress, "lblPage")->text();
            QVERIFY(progress.isVisible());
            QCOMPARE(control<QPushButton>(&progress, "cmdCancel")->text(), QStringLiteral("ｷｬﾝｾﾙ"));
            if (page == 2)
                control<QPushButton>(&progress, "cmdCancel")->click();
        });
        // An older file is written first to show that a cancelled run leaves it untouched.
        m_app->writeBytes(QStringLiteral("\\out.pdf"), "an older file");
        expectPrintDialog();
        run(QStringLiteral("112"), QStringLiteral("ゾルピデム"));
        QCOMPARE(seen.size(), 6);
        QCOMPARE(seen[0], QStringLiteral("印刷中...."));
        QCOMPARE(seen[1], QStringLiteral("出力先 PDF ( %1 )").arg(m_output));
        QCOMPARE(seen[2], QStringLiteral("1 ﾍﾟｰｼﾞ目を印刷中"));
        QCOMPARE(seen[5], QStringLiteral("2 ﾍﾟｰｼﾞ目を印刷中"));
        // 71 rows make three pages; the run stopped after the second and left the file as it was.
        QCOMPARE(m_app->readBytes(QStringLiteral("\\out.pdf")), QByteArray("an older file"));
        QVERIFY(MessageBoxes::shown().isEmpty());
    }

    // Cancelling on the first page of the first list also ends the lists after it, and no output
    // file appears; cleanup still requires the question and the dialog to have been used.
    void cancelStopsTheRemainingLists() {
        makeFolder(
            {entry("214", "アムロジピン", "ノルバスク錠"), entry("112", "ゾルピデム", "マイスリー錠")});
        PrintJobDialog::setPageHook(
            [&](PrintProgress& progress, int) { control<QPushButton>(&progress, "cmdCancel")->click(); });
        MessageBoxes::queueAnswer(QMessageBox::No);
        expectPrintDialog();
        run(QString(), QString());
        QVERIFY(!QFile::exists(m_output) && !QFile::exists(out(1)));
    }

    // Without the database the run stops with one error message: no question, no dialog, no file.
    void missingDatabaseStopsWithMessage() {
        makeFolder(
            {entry("214", "アムロジピン", "ノルバスク錠"), entry("112", "ゾルピデム", "マイスリー錠")});
        QFile::remove(m_app->path(QStringLiteral("\\Data\\data1.txt")));
        run(QString(), QString());
        QCOMPARE(MessageBoxes::shown().size(), 1);
        QCOMPARE(MessageBoxes::last().title, QStringLiteral("エラー"));
        QVERIFY(MessageBoxes::last().text.startsWith(QStringLiteral("印刷データを作成できませんでした。")));
        QVERIFY(!QFile::exists(m_output));
    }

    // Clears the hook once all tests have run.
    void cleanupTestCase() { PrintJobDialog::setPageHook({}); }
};

// The Q_OBJECT class is declared in this .cpp, so its moc output is included at the end of the
// file.
TANSY_GUI_TEST_MAIN(TestPrintJobDialog)
#include "test_printjobdialog.moc"
