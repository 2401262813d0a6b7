/*
 * Drives the stockpile list screen end to end. Each test's init writes a temporary application
 * folder with a scrambled drug database, a checked-selection file, a document table and one PDF,
 * then shows the main menu, and each test reaches the list through the menu button. The
 * anonymous-namespace helpers build database lines by column number and read list items back by
 * their UserRole filter value. The private helpers click list items and page links and count
 * detail links by running script in the web view. Dialog answers are queued on Modal and
 * MessageBoxes before the action that shows them, and cleanup fails if any queued answer was left
 * unused.
 */
#include "app/gui/HtmlView.h"
#include "app/gui/MessageBoxes.h"
#include "app/gui/PictureButton.h"
#include "detail/gui/NameBox.h"
#include "documents/gui/OpenReferencePdf.h"
#include "print/PdfText.h"
#include "shell/gui/AppWindows.h"
#include "shell/gui/MainMenuScreen.h"
#include "stockpile/gui/StockpileScreen.h"
#include "support/Controls.h"
#include "support/GuiTest.h"
#include "support/ShowRecorder.h"
#include "support/TempAppFolder.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPushButton>
#include <QWebEngineView>

namespace {

// Builds one data1.txt row with category in column 3, type in 4, generic in 6, form in 7, trait in
// 8 and brand in 13. Columns not named here are left to databaseLine.
QString line(const QString& category, const QString& generic, const QString& brand, const QString& type,
             const QString& form, const QString& trait) {
    return TempAppFolder::databaseLine(
        {{3, category}, {4, type}, {6, generic}, {7, form}, {8, trait}, {13, brand}});
}

// Builds a Checked.txt entry in slash-delimited form: entry("213", "フロセミド", "ラシックス錠") gives
// "/213/フロセミド/ラシックス錠/".
QString entry(const QString& category, const QString& generic, const QString& brand) {
    return QStringLiteral("/%1/%2/%3/").arg(category, generic, brand);
}

// Builds one data2.txt row for a generic. statuses is read at indexes 0 to 2, so it needs at least
// three elements. As the labels show later, they are the kyokugai, kyodou and butsuri statuses, in
// that order.
QString documentLine(const QString& category, const QString& generic, const QStringList& statuses,
                     const QString& kyokugaiPdf, const QString& kyodouPdf, const QString& butsuriPdf) {
    return TempAppFolder::databaseLine({{4, generic},
                                        {24, category},
                                        {17, statuses[0]},
                                        {18, statuses[1]},
                                        {19, statuses[2]},
                                        {23, kyokugaiPdf},
                                        {22, kyodouPdf},
                                        {21, butsuriPdf}},
                                       25);
}

// The filter values of the list's items.
QStringList items(const QListWidget* list) {
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out.append(list->item(i)->data(Qt::UserRole).toString());
    return out;
}

// Unlike items(), reads the visible text, which carries the category name and count beside the
// number.
QStringList labels(const QListWidget* list) {
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out.append(list->item(i)->text());
    return out;
}

// Returns the first item whose UserRole value equals value, or null; callers check the result with
// QVERIFY.
QListWidgetItem* itemOf(const QListWidget* list, const QString& value) {
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->data(Qt::UserRole).toString() == value)
            return list->item(i);
    return nullptr;
}

} // namespace

// Qt Test runs init before and cleanup after every private slot, so each test starts with a fresh
// folder and fresh windows.
class TestStockpileScreen : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() {
        // Cleared first so that queued answers or recorded dialogs from an earlier test cannot
        // leak into this one.
        Modal::clear();
        m_app = std::make_unique<TempAppFolder>();
        // Six rows after the header: two in category 112, three in 213, one in 399. フロセミド錠「未備蓄」
        // has no Checked.txt entry, so five items and four generics are stockpiled. That gives 112
        // and 213 two items each and 399 one.
        m_app->writeScrambled(
            QStringLiteral("\\Data\\data1.txt"),
            {QStringLiteral("header line"),
             line("112", "アスピリン", "バイアスピリン錠", "解熱鎮痛剤", "錠", "腸溶"),
             line("213", "フロセミド", "ラシックス錠", "利尿剤", "錠", "普通"),
             line("213", "フロセミド", "フロセミド錠「未備蓄」", "利尿剤", "錠", "普通"),
             line("399", "メトホルミン", "メトグルコ錠", "糖尿病用剤", "錠", "徐放"),
             line("213", "トラセミド", "ルプラック錠", "利尿剤", "錠", "フィルム"),
             line("112", "アスピリン", "アスピリン「ヨシダ」", "解熱鎮痛剤", "末", "普通")});
        // The five checked entries; removing one here changes every count and link total the tests
        // expect.
        m_app->writeLines(
            QStringLiteral("\\Data\\Checked.txt"),
            {entry("112", "アスピリン", "バイアスピリン錠"), entry("213", "フロセミド", "ラシックス錠"),
             entry("399", "メトホルミン", "メトグルコ錠"), entry("213", "トラセミド", "ルプラック錠"),
             entry("112", "アスピリン", "アスピリン「ヨシダ」")});
        // アスピリン names all three PDFs, none of which is written to disk. トラセミド has an empty first
        // status and only a kyodou PDF, which is the one file written below.
        m_app->writeLines(
            QStringLiteral("\\Data\\data2.txt"),
            {documentLine("112", "アスピリン", {"有", "有", "有"}, "k/a.pdf", "y/a.pdf", "b/a.pdf"),
             documentLine("213", "トラセミド", {"", "掲載あり", "<b>未</b>"}, "", "kyodou/torasemide.pdf",
                          "")});
        // The kyodou folder must exist before the file inside it can be written.
        QDir(m_app->path(QStringLiteral("\\PDF"))).mkpath(QStringLiteral("kyodou"));
        // Only the PDF header bytes are written, which is enough for the file to exist when the
        // opener looks for it.
        m_app->writeBytes(QStringLiteral("\\PDF\\kyodou\\torasemide.pdf"), "%PDF-1.4\n");

        m_context = std::make_unique<AppWindows>(m_app->folder());
        // The hook counts end-program requests instead of ending the process, so
        // closeCancelKeepsScreen can see whether closing went through.
        m_context->setEndProgramHook([this] { ++m_endRequests; });
        m_endRequests = 0;
        // Started with --check-mode: a PDF asks before it opens.
        m_context->mod().OpCheckPdf = true;
        m_context->mod().OpCheckServer = true;
        // The menu is loaded and shown here so that openFromMenu can start from a visible menu.
        m_context->mainWindow()->load();
        m_context->mainWindow()->show();
    }

    void cleanup() {
        // A non-zero count means a queued answer was never used, so a dialog the test expected did
        // not appear.
        QCOMPARE(Modal::pendingAnswers(), 0);
        // The windows are released before the temporary folder they were opened on.
        m_context.reset();
        m_app.reset();
    }

    // From the menu to a filtered list, then a row's link into the top panel.
    // A new list never shows the previous one: the busy caption stays until the new page has loaded.
    void filterChoiceShowsOnlyTheNewList() {
        StockpileScreen* w = nullptr;
        QVERIFY(openFromMenu(w));
        QCOMPARE(linkCount(w), 5);
        // The list page URL before filtering; the single recorded show must be of a different
        // page.
        const QUrl before = control<HtmlView>(w, "webMain")->view()->page()->url();
        // The recorder notes each time webMain is shown, with the URL and loading state at that
        // moment.
        ShowRecorder recorder(control<HtmlView>(w, "webMain"));
        QListWidgetItem* found = itemOf(control<QListWidget>(w, "lstGrepList"), QStringLiteral("213"));
        QVERIFY(found);
        QTest::mouseClick(control<QListWidget>(w, "lstGrepList")->viewport(), Qt::LeftButton, {},
                          control<QListWidget>(w, "lstGrepList")->visualItemRect(found).center());
        // Checked straight after the click, with no waiting: the pane is already hidden and the
        // busy caption uncovered.
        QVERIFY(!control<HtmlView>(w, "webMain")->isVisible());
        QVERIFY(control<QLabel>(w, "lblStatus1")->isVisible());
        QTRY_VERIFY(control<HtmlView>(w, "webMain")->isVisible());
        // Exactly one show, of a new URL and not while loading, so neither the old list nor a
        // half-loaded page was shown.
        QCOMPARE(recorder.seen.size(), 1);
        QVERIFY(recorder.seen[0].url != before);
        QVERIFY(!recorder.seen[0].loading);
        // Filter 213 leaves its two stockpiled items, ラシックス錠 and ルプラック錠.
        QCOMPARE(linkCount(w), 2);
    }

    // The filter names each category and counts its preparations; the count line says how much is
    // stockpiled and how much of it the filter shows.
    void countsAndCategoryNames() {
        StockpileScreen* w = nullptr;
        QVERIFY(openFromMenu(w));
        // The counts come from the checked entries of init: 112 has two, 213 two, 399 one.
        QCOMPARE(labels(control<QListWidget>(w, "lstGrepList")),
                 QStringList(
                     {" 全て", "112 解熱鎮痛剤（2品目）", "213 利尿剤（2品目）", "399 糖尿病用剤（1品目）"}));
        QCOMPARE(control<QLabel>(w, "lblCount")->text(), QStringLiteral("備蓄 5品目（4成分）"));
        clickItem(w, QStringLiteral("213"));
        // The second line appears only once a filter narrows the list.
        QCOMPARE(control<QLabel>(w, "lblCount")->text(), QStringLiteral("備蓄 5品目（4成分）\n表示中 2品目"));
        QVERIFY(control<QLabel>(w, "lblCount")->isVisible());
    }

    // Printing from the screen prints what the filter shows, as one report.
    void printFromTheScreen() {
        StockpileScreen* w = nullptr;
        QVERIFY(openFromMenu(w));
        clickItem(w, QStringLiteral("213"));
        const QString output = m_app->path(QStringLiteral("\\out.pdf"));
        // Answers the print confirmation, which is shown before the print dialog.
        MessageBoxes::queueAnswer(QMessageBox::Yes);
        // Stands in for the print dialog: the printer writes a PDF to output, and returning true
        // acts as accepting the dialog.
        Modal::queuePrintDialog([&](QPrinter& printer, QWidget*) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(output);
            return true;
        });
        QVERIFY(control<QPushButton>(w, "cmdPrint")->isVisible());
        QTest::mouseClick(control<QPushButton>(w, "cmdPrint"), Qt::LeftButton);
        // 213 shows two items, ラシックス錠 and ルプラック錠, under two generics, フロセミド and トラセミド.
        QVERIFY(MessageBoxes::shown().value(0).text.startsWith(
            QStringLiteral("備蓄医薬品 2品目（2成分） を印刷します。")));
        // Only page 1 is read; the two rows of the 213 filter are expected there.
        const QString text = PdfText::page(output, 1);
        QVERIFY2(text.contains(QStringLiteral("ルプラック錠")), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("ラシックス錠")));
        // An item of category 112 must not be printed while the 213 filter is active.
        QVERIFY(!text.contains(QStringLiteral("バイアスピリン錠")));
    }

    // Saving asks where and in which form; cancelling the dialog saves nothing and says nothing.
    void exportFromTheScreen() {
        StockpileScreen* w = nullptr;
        QVERIFY(openFromMenu(w));
        // An empty answer acts as cancelling the save dialog.
        Modal::queueSaveFile({});
        QTest::mouseClick(control<QPushButton>(w, "cmdExportCsv"), Qt::LeftButton);
        // Nothing shown at all, neither an error nor a notice, after the cancel.
        QVERIFY(MessageBoxes::shown().isEmpty());

        const QString target = m_app->path(QStringLiteral("\\備蓄.csv"));
        Modal::queueSaveFile({target, 0});
        QTest::mouseClick(control<QPushButton>(w, "cmdExportCsv"), Qt::LeftButton);
        // Both clicks opened the save dialog, including the cancelled one.
        QCOMPARE(Modal::saveDialogs().size(), 2);
        QCOMPARE(MessageBoxes::last().icon, QMessageBox::Information);
        QVERIFY(MessageBoxes::last().text.startsWith(QStringLiteral("備蓄一覧（5品目）を保存しました。")));
        const QByteArray bytes = m_app->readBytes(QStringLiteral("\\備蓄.csv"));
        // The file starts with the UTF-8 byte order mark, which is skipped before the text is
        // read.
        QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
        const QString text = QString::fromUtf8(bytes.mid(3));
        QVERIFY(text.startsWith(QStringLiteral("\"薬効群\"")));
        QVERIFY(text.contains(QStringLiteral("\"薬価基準収載医薬品コード\"\r\n")));
        // One header line plus five item lines, each ending in CRLF, gives six.
        QCOMPARE(text.count(QStringLiteral("\r\n")), 6);
    }

    void openFilterAndFollowLink() {
        StockpileScreen* w = nullptr;
        QVERIFY(openFromMenu(w));
        QCOMPARE(w->windowTitle(), QStringLiteral("備蓄一覧 - タンジー"));
        QCOMPARE(control<QLabel>(w, "Label1")->text(), QStringLiteral("薬効番号絞り込み表示"));
        QCOMPARE(items(control<QListWidget>(w, "lstGrepList")), QStringList({" 全て", "112", "213", "399"}));
        QCOMPARE(control<QListWidget>(w, "lstGrepList")->currentRow(), 0);
        // rowLines holds one more line than there are items: 6 for five items, 3 for the two of
        // filter 213, and 1 when the database is missing.
        QCOMPARE(w->rowLines().size(), 6);
        QCOMPARE(m_context->mod().DetailRowCount, 5);
        QCOMPARE(linkCount(w), 5);
        // The detail panel stays hidden until a link is followed.
        QVERIFY(!control<QLineEdit>(w, "txtNumber")->isVisible());
        QVERIFY(!control<QPushButton>(w, "cmdKyodou")->isVisible());

        clickItem(w, QStringLiteral("213"));
        QTRY_VERIFY(control<HtmlView>(w, "webMain")->isVisible());
        QCOMPARE(w->rowLines().size(), 3);
        QCOMPARE(items(control<QListWidget>(w, "lstGrepList")), QStringList({" 全て", "112", "213", "399"}));
        QVERIFY(control<HtmlView>(w, "webMain")->waitForLoad());
        QCOMPARE(linkCount(w), 2);
        QVERIFY(control<HtmlView>(w, "webMain")->documentText().contains(QStringLiteral("ルプラック錠")));
        QVERIFY(!control<HtmlView>(w, "webMain")->documentText().contains(QStringLiteral("メトグルコ錠")));

        // The second row of the filtered page is トラセミド: only its dissolution PDF exists.
        clickLink(w, 1);
        QTRY_VERIFY(control<QLineEdit>(w, "txtNumber")->isVisible());
        QCOMPARE(control<QLineEdit>(w, "txtNumber")->text(), QStringLiteral("213"));
        QCOMPARE(control<QPlainTextEdit>(w, "txtType")->toPlainText(), QStringLiteral("利尿剤"));
        QCOMPARE(control<NameBox>(w, "txtName")->toPlainText(), QStringLiteral("トラセミド"));
        QCOMPARE(control<QPlainTextEdit>(w, "txtZaikei")->toPlainText(), QStringLiteral("錠"));
        QCOMPARE(control<QPlainTextEdit>(w, "txtTokusei")->toPlainText(), QStringLiteral("フィルム"));
        // The empty first status of トラセミド in data2 gives an empty kyokugai label.
        QCOMPARE(control<QLabel>(w, "lblKyokugai")->text(), QString());
        QCOMPARE(control<QLabel>(w, "lblKyodou")->text(), QStringLiteral("掲載あり"));
        // A status from the downloaded table is shown as written, markup included.
        QCOMPARE(control<QLabel>(w, "lblButsuri")->text(), QStringLiteral("<b>未</b>"));
        // Plain text format keeps the markup from being rendered.
        QCOMPARE(control<QLabel>(w, "lblButsuri")->textFormat(), Qt::PlainText);
        QVERIFY(control<QLabel>(w, "lblKyodou")->isVisible());
        QVERIFY(!control<QPushButton>(w, "cmdKyokugai")->isVisible());
        QVERIFY(control<QPushButton>(w, "cmdKyodou")->isVisible());
        QVERIFY(!control<QPushButton>(w, "cmdButsuri")->isVisible());
        // The link did not leave the list.
        QVERIFY(control<HtmlView>(w, "webMain")->currentUrl().endsWith(QLatin1String(".html")));
        QCOMPARE(linkCount(w), 2);

        // The shared opener: confirmation in operation-check mode, then the file inside PDF.
        MessageBoxes::queueAnswer(QMessageBox::Yes);
        Modal::queuePdfOpened(true);
        QTest::mouseClick(control<QPushButton>(w, "cmdKyodou"), Qt::LeftButton);
        QCOMPARE(MessageBoxes::last().title, QStringLiteral("確認"));
        QVERIFY(MessageBoxes::last().text.contains(QStringLiteral("kyodou\\torasemide.pdf")));
        QCOMPARE(Modal::openedPdfs().size(), 1);
        // Canonical paths are compared, so separator style and relative parts do not matter.
        QCOMPARE(QFileInfo(Modal::openedPdfs()[0]).canonicalFilePath(),
                 QFileInfo(m_app->path(QStringLiteral("\\PDF\\kyodou\\torasemide.pdf"))).canonicalFilePath());

        // The first row's group (フロセミド) has no document line: empty labels, no button.
        clickLink(w, 0);
        QTRY_COMPARE(control<NameBox>(w, "txtName")->toPlainText(), QStringLiteral("フロセミド"));
        // The labels are shown but empty, while the buttons stay hidden.
        QTRY_VERIFY(control<QLabel>(w, "lblKyodou")->isVisible());
        QCOMPARE(control<QLabel>(w, "lblKyodou")->text(), QString());
        QCOMPARE(control<QLabel>(w, "lblButsuri")->text(), QString());
        QVERIFY(!control<QPushButton>(w, "cmdKyokugai")->isVisible() &&
                !control<QPushButton>(w, "cmdKyodou")->isVisible() &&
                !control<QPushButton>(w, "cmdButsuri")->isVisible());

        // Back to " 全て": all rows again, the panel hidden until the next link.
        clickItem(w, StockpileAll());
        QTRY_VERIFY(control<HtmlView>(w, "webMain")->isVisible());
        QCOMPARE(w->rowLines().size(), 6);
        QVERIFY(!control<QLineEdit>(w, "txtNumber")->isVisible());
    }

    void groupWithAllDocumentsShowsEveryButton() {
        StockpileScreen* w = nullptr;
        QVERIFY(openFromMenu(w));
        // The first link on the unfiltered page is a 112 row, whose generic アスピリン has all three
        // PDFs named.
        clickLink(w, 0);
        QTRY_VERIFY(control<QLineEdit>(w, "txtNumber")->isVisible());
        QCOMPARE(control<NameBox>(w, "txtName")->toPlainText(), QStringLiteral("アスピリン"));
        QVERIFY(control<QPushButton>(w, "cmdKyokugai")->isVisible() &&
                control<QPushButton>(w, "cmdKyodou")->isVisible() &&
                control<QPushButton>(w, "cmdButsuri")->isVisible());

        // A document that is not on disk: the shared message, nothing opened.
        MessageBoxes::queueAnswer(QMessageBox::Yes);
        QTest::mouseClick(control<QPushButton>(w, "cmdButsuri"), Qt::LeftButton);
        QCOMPARE(MessageBoxes::last().text, QStringLiteral("PDFファイルが見つかりませんでした。"));
        QVERIFY(Modal::openedPdfs().isEmpty());
    }

    void missingDocumentTable() {
        // data2.txt is removed before the screen opens, so no document table is found.
        QFile::remove(m_app->path(QStringLiteral("\\Data\\data2.txt")));
        StockpileScreen* w = nullptr;
        QVERIFY(openFromMenu(w));
        clickLink(w, 0);
        QTRY_VERIFY(control<QLineEdit>(w, "txtNumber")->isVisible());
        QCOMPARE(control<QLineEdit>(w, "txtNumber")->text(), QStringLiteral("112"));
        QCOMPARE(control<QLabel>(w, "lblKyokugai")->text(), QString());
        QVERIFY(!control<QPushButton>(w, "cmdKyokugai")->isVisible() &&
                !control<QPushButton>(w, "cmdKyodou")->isVisible() &&
                !control<QPushButton>(w, "cmdButsuri")->isVisible());
    }

    void emptySelection() {
        // With no checked entries, only " 全て" remains and the page shows its no-match text.
        m_app->writeLines(QStringLiteral("\\Data\\Checked.txt"), {});
        StockpileScreen* w = nullptr;
        QVERIFY(openFromMenu(w));
        QCOMPARE(items(control<QListWidget>(w, "lstGrepList")), QStringList({" 全て"}));
        QCOMPARE(m_context->mod().DetailRowCount, 0);
        QVERIFY(control<HtmlView>(w, "webMain")
                    ->documentText()
                    .contains(QStringLiteral("一致するデータはありませんでした。")));
        QCOMPARE(linkCount(w), 0);
        QVERIFY(!control<QLineEdit>(w, "txtNumber")->isVisible());
    }

    void missingDatabaseShowsMessageOnce() {
        QFile::remove(m_app->path(QStringLiteral("\\Data\\data1.txt")));
        StockpileScreen* w = nullptr;
        QVERIFY(openFromMenu(w));
        // Gives time for a second error message to appear if the load were repeated; exactly one
        // is expected.
        QTest::qWait(300);
        QCOMPARE(MessageBoxes::shown().size(), 1);
        QCOMPARE(MessageBoxes::last().icon, QMessageBox::Critical);
        QVERIFY(MessageBoxes::last().text.contains(QStringLiteral("data1.txt")));
        QVERIFY(w->isVisible());
        QCOMPARE(items(control<QListWidget>(w, "lstGrepList")), QStringList({" 全て"}));
        // The single remaining row line matches the one extra line noted in
        // openFilterAndFollowLink.
        QCOMPARE(w->rowLines().size(), 1);
        QVERIFY(control<HtmlView>(w, "webMain")->isVisible());
        // Still usable: the menu label works.
        control<PictureButton>(w, "lblMOMenu")->click();
        QVERIFY(m_context->mainWindow()->isVisible());
        QVERIFY(!w->isVisible());
    }

    void closeCancelKeepsScreen() {
        StockpileScreen* w = nullptr;
        QVERIFY(openFromMenu(w));
        // Cancel keeps the screen open and sends no end request.
        MessageBoxes::queueAnswer(QMessageBox::Cancel);
        w->closeByUser();
        QCOMPARE(MessageBoxes::last().title, QStringLiteral("終了確認"));
        QCOMPARE(MessageBoxes::last().text, QStringLiteral("終了してもよろしいですか？"));
        // Cancel is the default button, so pressing Enter does not end the program.
        QCOMPARE(MessageBoxes::last().defaultButton, QMessageBox::Cancel);
        QVERIFY(w->isVisible());
        QCOMPARE(m_endRequests, 0);

        // Ok ends the program through the hook exactly once.
        MessageBoxes::queueAnswer(QMessageBox::Ok);
        w->closeByUser();
        QCOMPARE(m_endRequests, 1);
    }

    // Returning to the menu and opening again rebuilds the filter list from the current selection.
    void menuReturnAndReopen() {
        StockpileScreen* w = nullptr;
        QVERIFY(openFromMenu(w));
        MainMenuScreen* menu = m_context->mainWindow();
        // The screen is moved so that the menu taking over its position can be told apart from the
        // default position.
        w->move(w->pos() + QPoint(30, 20));
        const QPoint where = w->pos();
        control<PictureButton>(w, "lblMOMenu")->click();
        QVERIFY(menu->isVisible());
        QVERIFY(!w->isVisible());
        QCOMPARE(menu->pos(), where);

        // Narrows the selection to one 213 item before reopening.
        m_app->writeLines(QStringLiteral("\\Data\\Checked.txt"),
                          {entry("213", "フロセミド", "ラシックス錠")});
        StockpileScreen* again = nullptr;
        QVERIFY(openFromMenu(again));
        // The same screen object is reused, and its list and rows are rebuilt from the new file.
        QVERIFY(again == w);
        QCOMPARE(items(control<QListWidget>(w, "lstGrepList")), QStringList({" 全て", "213"}));
        // One item plus the extra line gives 2.
        QCOMPARE(w->rowLines().size(), 2);
    }

private:
    static QString StockpileAll() { return QStringLiteral(" 全て"); }

    // Opens the list from the menu and waits for its page; false when it did not come.
    bool openFromMenu(StockpileScreen*& w) {
        MainMenuScreen* menu = m_context->mainWindow();
        // Set true before the click; the wait below passes only after the screen's timer has reset
        // the flag and it is true again.
        m_context->mod().FilterListReady = true; // the timer must reset it
        control<PictureButton>(menu, "lblMOBichiku")->click();
        w = m_context->stockpileScreen();
        // Until the timer has rendered, the hidden pane uncovers the busy caption beneath it.
        const QPoint middle =
            control<QLabel>(w, "lblStatus1")->mapTo(w, control<QLabel>(w, "lblStatus1")->rect().center());
        auto* caption = qobject_cast<QLabel*>(w->childAt(middle));
        // Checked synchronously after the click: the screen is shown, the menu is hidden, the pane
        // is hidden and the caption reads 検索中....
        if (!w->isVisible() || menu->isVisible() || control<HtmlView>(w, "webMain")->isVisible() ||
            !caption || caption->text() != QStringLiteral("検索中..."))
            return false;
        // The pane comes back once the new page has loaded, which takes a while on a busy machine.
        if (!QTest::qWaitFor(
                [&] {
                    // Polled for up to 60 seconds.
                    return m_context->mod().FilterListReady && control<HtmlView>(w, "webMain")->isVisible();
                },
                60000))
            return false;
        // Once loaded, the same point falls inside webMain again, so the pane covers the caption.
        if (!control<HtmlView>(w, "webMain")->isAncestorOf(w->childAt(middle)))
            return false;
        return control<HtmlView>(w, "webMain")->waitForLoad();
    }

    void clickItem(StockpileScreen* w, const QString& value) {
        QListWidgetItem* found = itemOf(control<QListWidget>(w, "lstGrepList"), value);
        QVERIFY(found);
        // The click lands on the item's visual centre in viewport coordinates, as a user's click
        // would.
        const QRect r = control<QListWidget>(w, "lstGrepList")->visualItemRect(found);
        QTest::mouseClick(control<QListWidget>(w, "lstGrepList")->viewport(), Qt::LeftButton, {}, r.center());
        // Waits for the pane to return and its page to finish loading, so callers can read the new
        // list at once.
        QTRY_VERIFY(control<HtmlView>(w, "webMain")->isVisible());
        QVERIFY(control<HtmlView>(w, "webMain")->waitForLoad());
    }

    int linkCount(StockpileScreen* w) {
        // Counts anchors whose href begins with QVDetail:, the detail links of each row.
        return control<HtmlView>(w, "webMain")
            ->runScript(QStringLiteral("document.querySelectorAll('a[href^=\"QVDetail:\"]').length"))
            .toInt();
    }

    // Clicks the index-th "詳細" link of the page as a user would.
    void clickLink(StockpileScreen* w, int index) {
        // The script scrolls the link to the middle of the view and returns its centre in viewport
        // pixels. It returns null when index is past the last link, which makes the size check
        // below fail.
        const QVariant v =
            control<HtmlView>(w, "webMain")
                ->runScript(QStringLiteral(
                                "(function(){var a=document.querySelectorAll('a[href^=\"QVDetail:\"]')[%1];"
                                "if(!a)return null;a.scrollIntoView({block:'center'});var "
                                "r=a.getBoundingClientRect();"
                                "return [r.left+r.width/2,r.top+r.height/2];})()")
                                .arg(index));
        const QVariantList point = v.toList();
        QCOMPARE(point.size(), 2);
        // The focus proxy is the widget that takes the web view's mouse input, so the click goes
        // there and not to the view itself.
        QWidget* target = control<HtmlView>(w, "webMain")->view()->focusProxy();
        QVERIFY(target);
        // A short pause after scrolling before clicking.
        QTest::qWait(100);
        // The coordinates are truncated to whole pixels.
        QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(point[0].toInt(), point[1].toInt()));
    }

    // Owns the temporary folder; it is recreated in init and released in cleanup after m_context.
    std::unique_ptr<TempAppFolder> m_app;
    std::unique_ptr<AppWindows> m_context;
    // Counts calls of the end-program hook; it is reset in init.
    int m_endRequests = 0;
};

TANSY_GUI_TEST_MAIN(TestStockpileScreen)
#include "test_stockpilescreen.moc"
