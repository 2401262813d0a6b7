// The review screen: reached from the menu and the stockpile list, its sections, settings,
// printing, preview and CSV export.
#include "app/gui/HtmlView.h"
#include "app/gui/MessageBoxes.h"
#include "app/gui/Modal.h"
#include "app/gui/PictureButton.h"
#include "review/gui/ReviewScreen.h"
#include "shell/gui/AppWindows.h"
#include "shell/gui/MainMenuScreen.h"
#include "stockpile/gui/StockpileScreen.h"
#include "store/AnsiCodec.h"
#include "support/Controls.h"
#include "support/GuiTest.h"
#include "support/TempAppFolder.h"

#include <QDoubleSpinBox>
#include <QFile>
#include <QListWidget>
#include <QPdfDocument>
#include <QPrinter>
#include <QPushButton>
#include <QSpinBox>

namespace {

// Builds one database line for the test folder, filling the brand, price, mark, originator,
// long-listed and approval columns from the arguments. Every other column set here is fixed, so
// all rows land in one group: category 217, generic アムロジピン, tablets of one strength.
QString line(const QString& code, const QString& brand, const QString& price, const QString& mark,
             const QString& originator, const QString& longListed, const QString& approval) {
    return TempAppFolder::databaseLine({{2, code},
                                        {3, QStringLiteral("217")},
                                        {6, QStringLiteral("アムロジピン")},
                                        {7, QStringLiteral("錠")},
                                        {13, brand},
                                        {15, QStringLiteral("製薬")},
                                        {17, originator},
                                        {18, price},
                                        {23, mark},
                                        {24, QStringLiteral("５ｍｇ１錠")},
                                        {25, approval},
                                        {29, QStringLiteral("アムロジピンベシル酸塩")},
                                        {33, longListed}});
}

// Makes a checked-list entry in the /category/generic/brand/ form for the fixed group of line().
QString entry(const QString& brand) {
    return QStringLiteral("/217/アムロジピン/%1/").arg(brand);
}

} // namespace

class TestReviewScreen : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() {
        // Answers queued by an earlier test are dropped first.
        Modal::clear();
        m_app = std::make_unique<TempAppFolder>();
        // Writes four preparations after a header line: the long-listed originator at 15.2 yen,
        // two named generics at 10.1 and 9.8 yen (the latter expiring R8.3.31), and a generic at
        // 9.9 yen whose name looks like a spreadsheet formula.
        m_app->writeScrambled(
            QStringLiteral("\\Data\\data1.txt"),
            {QStringLiteral("header line"),
             line("2171022F2025", "先発錠５ｍｇ", "15.2", "", "先発品", "○", ""),
             line("2171022F2017", "後発錠５ｍｇ「甲」", "10.1", "後発品", "", "", ""),
             line("2171022F2018", "後発錠５ｍｇ「乙」", "9.8", "後発品", "", "", "経過措置 R8.3.31まで"),
             line("2171022F2019", "=cmd|' /C calc'!A0", "9.9", "後発品", "", "", "")});
        // Ticks the originator, the expiring generic and the formula-named generic; 後発錠５ｍｇ「甲」 is
        // left unticked.
        m_app->writeLines(QStringLiteral("\\Data\\Checked.txt"),
                          {entry("先発錠５ｍｇ"), entry("後発錠５ｍｇ「乙」"), entry("=cmd|' /C calc'!A0")});
        m_context = std::make_unique<AppWindows>(m_app->folder());
        // With a fixed today, the March 2026 expiry falls within six months but beyond one month.
        m_context->reviewScreen()->setToday(QDate(2026, 1, 15));
    }
    void cleanup() {
        // Every queued dialog answer must have been used by the test.
        QCOMPARE(Modal::pendingAnswers(), 0);
        // The windows are destroyed before the folder they were built on.
        m_context.reset();
        m_app.reset();
    }

    void reachedFromMenuAndStockpileList() {
        MainMenuScreen* menu = m_context->mainWindow();
        menu->show();
        control<QPushButton>(menu, "cmdReview")->click();
        ReviewScreen* w = m_context->reviewScreen();
        QTRY_VERIFY(w->isVisible());
        QVERIFY(!menu->isVisible());
        // The page loads asynchronously, so its visibility is polled.
        QTRY_VERIFY(control<HtmlView>(w, "webMain")->isVisible());
        // section 1 first: the expiring stockpiled generic, marked soon (R8.3.31 within 6 months)
        QCOMPARE(control<QListWidget>(w, "lstSections")->currentRow(), 0);
        // what the browser shows, not only what was written
        QTRY_VERIFY(control<HtmlView>(w, "webMain")
                        ->runScript(QStringLiteral("document.body ? document.body.innerText : ''"))
                        .toString()
                        .contains(QStringLiteral("後発錠５ｍｇ「乙」")));
        // documentText is the HTML given to the view, checked after the rendered text.
        QVERIFY(
            control<HtmlView>(w, "webMain")->documentText().contains(QStringLiteral("後発錠５ｍｇ「乙」")));
        QVERIFY(control<HtmlView>(w, "webMain")->documentText().contains(QStringLiteral("6か月以内")));

        // Goes back to the menu and then into the stockpile list, where the expiring row carries
        // the same mark with its date.
        control<PictureButton>(w, "lblMOMenu")->click();
        QTRY_VERIFY(menu->isVisible());
        m_context->showStockpile(menu);
        StockpileScreen* list = m_context->stockpileScreen();
        QTRY_VERIFY(control<HtmlView>(list, "webMain")->isVisible());
        QVERIFY(control<HtmlView>(list, "webMain")
                    ->documentText()
                    .contains(QStringLiteral("&#9888;期限<br>2026/03/31")));
        // The list's own review button leads back to the same review screen and hides the list.
        control<QPushButton>(list, "cmdReview")->click();
        QTRY_VERIFY(w->isVisible());
        QVERIFY(!list->isVisible());
    }

    void sectionsFollowTheSettings() {
        ReviewScreen* w = m_context->reviewScreen();
        m_context->showReview(m_context->mainWindow());
        QTRY_VERIFY(control<HtmlView>(w, "webMain")->isVisible());
        // The cheapest generic is 9.8 yen, so (15.2 − 9.8) / 4 = 1.35 yen a day, which is 1 point.
        // 330 yen matches 10 yen a day for 30 days with tax.
        control<QListWidget>(w, "lstSections")->setCurrentRow(StockpileReview::Surcharge);
        QTRY_VERIFY(control<HtmlView>(w, "webMain")->documentText().contains(QStringLiteral("330円")));
        QVERIFY(control<HtmlView>(w, "webMain")->documentText().contains(QStringLiteral("厚生労働省")));
        // Changing the days redraws the section: 10 × 14 = 140 yen, 154 yen with tax.
        control<QSpinBox>(w, "spnDays")->setValue(14);
        QTRY_VERIFY(control<HtmlView>(w, "webMain")->documentText().contains(QStringLiteral("154円")));
        QTRY_VERIFY_WITH_TIMEOUT(control<HtmlView>(w, "webMain")->isVisible(), 20000);

        // three months: the March expiry is no longer soon, and the choice is remembered
        control<QListWidget>(w, "lstSections")->setCurrentRow(StockpileReview::Expiry);
        // From 2026-01-15, one month does not reach 2026-03-31, so the expiry is listed as beyond
        // the window.
        control<QSpinBox>(w, "spnMonths")->setValue(1);
        QTRY_VERIFY(control<HtmlView>(w, "webMain")->documentText().contains(QStringLiteral("1か月より先")));
        QTRY_VERIFY_WITH_TIMEOUT(control<HtmlView>(w, "webMain")->isVisible(), 20000);
        // Only the months setting is in the file; the 14 days chosen above is not written.
        QCOMPARE(m_app->readBytes(QStringLiteral("\\Data\\Review.txt")), QByteArray("months\t1\r\n"));
        // A second screen on the same context reads the saved setting back.
        ReviewScreen again(*m_context);
        QCOMPARE(control<QSpinBox>(&again, "spnMonths")->value(), 1);

        // a folder without the previous edition's summary
        control<QListWidget>(w, "lstSections")->setCurrentRow(StockpileReview::EditionChanges);
        // This folder has no PreviousEdition.txt, so the section shows its empty text instead of
        // rows.
        QTRY_VERIFY(control<HtmlView>(w, "webMain")->documentText().contains(QStringLiteral("次の版")));
    }

    void printsOneReport() {
        ReviewScreen* w = m_context->reviewScreen();
        m_context->showReview(m_context->mainWindow());
        QTRY_VERIFY(control<HtmlView>(w, "webMain")->isVisible());
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("review.pdf"));
        // The queued dialog answers for the user: it points the printer at a PDF file and accepts.
        Modal::queuePrintDialog([&](QPrinter& printer, QWidget*) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(pdf);
            return true;
        });
        control<QPushButton>(w, "cmdPrint")->click();
        QPdfDocument document;
        QCOMPARE(document.load(pdf), QPdfDocument::Error::None);
        QVERIFY(document.pageCount() >= 1);
        QString text;
        for (int p = 0; p < document.pageCount(); ++p)
            text += document.getAllText(p).text();
        // Every section appears in the one printout. Each title is matched from its fourth
        // character on.
        for (int s = 0; s < StockpileReview::SectionCount; ++s)
            QVERIFY2(text.contains(StockpileReview::sectionTitle(StockpileReview::Section(s)).mid(3)),
                     qPrintable(text.left(400)));
        QVERIFY(text.contains(QStringLiteral("先発錠５ｍｇ")));

        // a cancelled dialog writes nothing
        const QString other = dir.filePath(QStringLiteral("other.pdf"));
        // Returning false cancels the dialog, so no PDF is written even though a file name was
        // set.
        Modal::queuePrintDialog([&](QPrinter& printer, QWidget*) {
            printer.setOutputFileName(other);
            return false;
        });
        control<QPushButton>(w, "cmdPrint")->click();
        QVERIFY(!QFile::exists(other));
    }

    void previewsInThePdfWindow() {
        ReviewScreen* w = m_context->reviewScreen();
        m_context->showReview(m_context->mainWindow());
        QTRY_VERIFY(control<HtmlView>(w, "webMain")->isVisible());
        // The queued answer makes the open succeed, and the opened path is recorded for the checks
        // below.
        Modal::queuePdfOpened(true);
        control<QPushButton>(w, "cmdPreview")->click();
        QCOMPARE(Modal::openedPdfs().size(), 1);
        QPdfDocument document;
        QCOMPARE(document.load(Modal::openedPdfs().first()), QPdfDocument::Error::None);
        QVERIFY(document.pageCount() >= 1);
    }

    void exportsTheShownSection() {
        ReviewScreen* w = m_context->reviewScreen();
        m_context->showReview(m_context->mainWindow());
        QTRY_VERIFY(control<HtmlView>(w, "webMain")->isVisible());
        control<QListWidget>(w, "lstSections")->setCurrentRow(StockpileReview::Generics);
        // The Ok answer closes the message box that reports where the file went.
        MessageBoxes::queueAnswer(QMessageBox::Ok);
        control<QPushButton>(w, "cmdCsv")->click();
        QVERIFY(MessageBoxes::last().text.contains(QStringLiteral("ReviewGenerics.csv")));
        // The file is read back through the same ANSI codec it was written with.
        const QString csv = AnsiCodec::decode(m_app->readBytes(QStringLiteral("\\Data\\ReviewGenerics.csv")));
        const QStringList lines = csv.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        // the originator's three generics, cheapest first; the formula-like name is kept as text
        QCOMPARE(lines.size(), 4);
        QVERIFY(lines[1].contains(QStringLiteral("後発錠５ｍｇ「乙」")));
        QVERIFY(lines[2].contains(QStringLiteral("\"'=cmd|' /C calc'!A0\"")));
        QVERIFY(lines[3].contains(QStringLiteral("後発錠５ｍｇ「甲」")));
    }

private:
    std::unique_ptr<TempAppFolder> m_app;
    std::unique_ptr<AppWindows> m_context;
};

TANSY_GUI_TEST_MAIN(TestReviewScreen)
#include "test_reviewscreen.moc"
