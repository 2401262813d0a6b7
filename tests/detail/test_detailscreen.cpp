/*
 * Drives the detail window through AppWindows as a user would. Tests open a group, read the
 * rendered page in its HtmlView, tick checkboxes by script, pick filter items and click the
 * picture labels. Each test body runs inside the window's own event loop through openGroup, and
 * waits with pageReady for the render to finish before touching the page. Registering writes
 * Checked.txt and Bichiku.csv and ends with a message box, which registerTicks counts to know it
 * has finished. Other tests cover the question asked when leaving with unregistered ticks, failed
 * writes, pages replaced mid-registration, the layout of long names and a missing database.
 */
#include "app/gui/HtmlView.h"
#include "app/gui/Modal.h"
#include "app/gui/PictureButton.h"
#include "app/gui/ScreenLayout.h"
#include "detail/gui/DetailScreen.h"
#include "detail/gui/GroupPanel.h"
#include "detail/gui/NameBox.h"
#include "print/gui/PrintJobDialog.h"
#include "shell/gui/AppWindows.h"
#include "store/AnsiCodec.h"
#include "support/Controls.h"
#include "support/DetailFixture.h"
#include "support/FileSizeLimit.h"
#include "support/FormAnswer.h"
#include "support/GuiTest.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTextCursor>
#include <QTimer>
#include <functional>

using DetailFixture::documentLine;
using DetailFixture::preparation;

namespace {

const QString kGroup = QStringLiteral("アスピリン");
// A brand with a quote, an ampersand, a tag and an apostrophe, used to check that it round-trips
// from the page to the files unchanged.
const QString kOddBrand = QStringLiteral("アスピリン錠\"特\"&<b>'");
// The first line of Bichiku.csv: each heading quoted, the line ended by CRLF.
const QString kHeader = QStringLiteral(
    "\"薬効群\",\"有効成分\",\"含量\",\"販売名\",\"製造販売\",\"現行薬価\",\"後発品\",\"規格\"\r\n");

// Builds the bytes a selection file is expected to hold: each entry encoded by AnsiCodec and ended
// by CRLF.
QByteArray lines(const QStringList& entries) {
    QByteArray bytes;
    for (const QString& e : entries)
        bytes += AnsiCodec::encode(e) + "\r\n";
    return bytes;
}

// Texts of all list rows, top to bottom.
QStringList items(const QListWidget* list) {
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out.append(list->item(i)->text());
    return out;
}

// For every cell reading "後発品": the number of lines its text takes, and whether it shows whole.
QVariantList markCells(HtmlView* view, const QString& text = QStringLiteral("後発品")) {
    // A cell's line count is the number of distinct rounded top edges among its text's client
    // rectangles, so text on one line gives 1. The cell counts as whole when its content is no
    // wider than its box. The script returns one [lines, whole] pair per matching cell.
    return view
        ->runScript(QStringLiteral(
                        "(function(){var out=[];var cells=document.querySelectorAll('td,th');"
                        "for(var i=0;i<cells.length;i++){var c=cells[i];if(c.textContent!=='%1')continue;"
                        "var r=document.createRange();r.selectNodeContents(c);var "
                        "rects=r.getClientRects();var tops={};"
                        "for(var j=0;j<rects.length;j++)tops[Math.round(rects[j].top)]=1;"
                        "out.push([Object.keys(tops).length,c.scrollWidth<=c.clientWidth]);}return out;})()")
                        .arg(text))
        .toList();
}

} // namespace

class TestDetailScreen : public QObject {
    Q_OBJECT

    std::unique_ptr<TempAppFolder> m_app;
    // Owns the windows; rebuilt for each test in init and destroyed in cleanup.
    std::unique_ptr<AppWindows> m_context;

    // Opens the group as the search screen does and runs body inside the modal window; returns
    // once the window is hidden again.
    void openGroup(const QString& number, const QString& name,
                   const std::function<void(DetailScreen*)>& body) {
        DetailScreen* d = m_context->detailScreen();
        d->move(0, 0);
        // Guards against the body deleting the window, as some tests do.
        QPointer<DetailScreen> window(d);
        bool ran = false;
        // The body is queued first because openGroup runs the window and returns only once it is
        // hidden; the zero timer fires inside that loop.
        QTimer::singleShot(0, d, [&] {
            // Hides the window however the body ends, including an early return from a failed
            // QVERIFY, so openGroup is never left waiting.
            auto close = qScopeGuard([&] {
                if (window && window->isVisible())
                    window->hide();
            });
            body(d);
            ran = true;
        });
        d->openGroup(GroupKey{number, name});
        // ran stays false when the body returned early, so a failure inside the window also fails
        // the test.
        QVERIFY2(ran, "the test body failed inside the window");
    }

    // Waits until the rendering started by the timer or a filter pick has finished.
    static bool pageReady(DetailScreen* d) {
        // Both conditions must hold: the view is shown and the filter list has been rebuilt. The
        // HtmlView must then also report its load as done.
        if (!QTest::qWaitFor(
                [&] { return control<HtmlView>(d, "webMain")->isVisible() && d->filterListReady(); }, 20000))
            return false;
        return control<HtmlView>(d, "webMain")->waitForLoad();
    }

    // Ticks exactly the given rows of the page as a user would; returns the number of elements.
    static int setTicks(DetailScreen* d, const QList<int>& ticked) {
        QStringList rows;
        for (int i : ticked)
            rows.append(QString::number(i));
        // Sets checked on each element of regform by position, so rows left out of the list are
        // unticked rather than left as they were. Returns the element count, which equals the row
        // count on a rendered page.
        const QString script =
            QStringLiteral("(function(){var t=[%1];var e=document.forms['regform'].elements;"
                           "for(var i=0;i<e.length;i++)e[i].checked=t.indexOf(i)>=0;"
                           "return e.length;})()")
                .arg(rows.join(QLatin1Char(',')));
        return control<HtmlView>(d, "webMain")->runScript(script).toInt();
    }

    // Clicks the register label and waits until the registration has ended: it always ends with a
    // message.
    static bool registerTicks(DetailScreen* d) {
        // Counting from the current total still works when earlier messages were shown.
        const qsizetype before = MessageBoxes::shown().size();
        control<PictureButton>(d, "lblMORegist")->click();
        // Gives up after 20 seconds and returns false.
        return QTest::qWaitFor([&] { return MessageBoxes::shown().size() > before; }, 20000);
    }

    static QList<bool> pageTicks(DetailScreen* d) {
        // When the form cannot be read the list is empty, which matches no expected tick list.
        const auto form = readFormAnswer(*control<HtmlView>(d, "webMain"), QStringLiteral("regform"));
        QList<bool> out;
        if (form)
            for (const auto& e : *form)
                out.append(e.checked);
        return out;
    }

private Q_SLOTS:
    void init() {
        m_app = std::make_unique<TempAppFolder>();
        // Builds a preparation of the test group with the columns the header texts and the CSV
        // draw on; only 散 gets the trait 散剤.
        auto full = [](const QString& form, const QString& brand, const QString& maker) {
            return preparation("112", kGroup, form, brand,
                               {{Record::CategoryName, "解熱鎮痛消炎剤"},
                                {Record::FormulationTrait, form == "散" ? "散剤" : "素錠"},
                                {Record::Content, "\"100\"mg"},
                                {Record::MarketingCompany, maker},
                                {Record::UnitPrice, "5.70"},
                                {Record::Strength, "○"}});
        };
        // The first line is a header line, and records of other categories sit between the group's
        // three rows; rowCount must still come out as 3.
        m_app->writeScrambled("\\Data\\data1.txt",
                              {QStringLiteral("header line"), full("錠", "P0", "Ａ製薬（販売）"),
                               preparation("113", "X", "錠", "Y"), full("散", "P1", "B(C)"),
                               full("錠", kOddBrand, "D"), preparation("114", "Z", "液", "W")});
        // The group's documents have no butsuri file, so that button stays hidden; 114's line has
        // only that file.
        m_app->writeLines("\\Data\\data2.txt",
                          {documentLine("112", kGroup, "局外規あり", "溶出あり", "物性あり", "kyokugai/a.pdf",
                                        "kyodou/a.pdf", ""),
                           documentLine("114", "Z", "z1", "z2", "z3", "", "", "z.pdf")});
        // One entry of another group, to check it survives every registration.
        m_app->writeLines("\\Data\\Checked.txt", {"/113/X/Y/"});
        m_context = std::make_unique<AppWindows>(m_app->folder());
        // The end-of-program hook is replaced by one that does nothing.
        m_context->setEndProgramHook([] {});
        m_context->loadTemplates();
        // Clearing the recorded message boxes lets each test count from zero.
        MessageBoxes::clear();
    }
    void cleanup() {
        // The windows go first, and their deferred deletions run before the folder is removed.
        m_context.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_app.reset();
    }

    void openTickAndRegister() {
        openGroup("112", kGroup, [&](DetailScreen* d) {
            QVERIFY(pageReady(d));
            QCOMPARE(d->windowTitle(), QStringLiteral("詳細表示 - タンジー"));
            QCOMPARE(d->rowCount(), 3);
            // The list holds 全て, then each form in data order, with 全て selected.
            QCOMPARE(items(control<QListWidget>(d, "lstGrepList")), (QStringList{"全て", "錠", "散"}));
            QCOMPARE(control<QListWidget>(d, "lstGrepList")->currentRow(), 0);
            QCOMPARE(control<QPlainTextEdit>(d, "txtType")->toPlainText(), QStringLiteral("解熱鎮痛消炎剤"));
            // The CRLF lines of the header texts show as plain newlines in the boxes.
            QCOMPARE(control<QPlainTextEdit>(d, "txtZaikei")->toPlainText(), QStringLiteral(" 錠\n 散"));
            QCOMPARE(control<QPlainTextEdit>(d, "txtTokusei")->toPlainText(), QStringLiteral(" 素錠\n 散剤"));
            QCOMPARE(control<QLabel>(d, "lblKyokugai")->text(), QStringLiteral("局外規あり"));
            QCOMPARE(control<QLabel>(d, "lblButsuri")->text(), QStringLiteral("物性あり"));
            QVERIFY(control<QPushButton>(d, "cmdKyokugai")->isVisible() &&
                    control<QPushButton>(d, "cmdKyodou")->isVisible());
            // The butsuri button is hidden because the group's document line has no file for it,
            // though its status text is shown.
            QVERIFY(!control<QPushButton>(d, "cmdButsuri")->isVisible());
            QCOMPARE(control<GroupPanel>(d, "GroupPanel")->documents().kyodouPdf,
                     QStringLiteral("kyodou/a.pdf"));
            QVERIFY(control<QLineEdit>(d, "txtNumber")->isVisible() &&
                    control<NameBox>(d, "txtName")->isVisible());
            // Nothing of group 112 is stockpiled yet; the /113/X/Y/ entry ticks no row here.
            QCOMPARE(pageTicks(d), (QList<bool>{false, false, false}));

            // Ticks P0 and the odd brand, leaving P1 unticked.
            QCOMPARE(setTicks(d, {0, 2}), 3);
            QVERIFY(registerTicks(d));
            QCOMPARE(MessageBoxes::shown().size(), 1);
            QCOMPARE(MessageBoxes::last().title, QStringLiteral("備蓄一覧更新"));
            QCOMPARE(MessageBoxes::last().text, QStringLiteral("備蓄一覧を更新しました。"));
            QCOMPARE(MessageBoxes::last().icon, QMessageBox::Information);
            // The odd brand reads back from the page exactly as the database holds it.
            QCOMPARE(m_app->readBytes("\\Data\\Checked.txt"),
                     lines({"/113/X/Y/", "/112/アスピリン/P0/", "/112/アスピリン/" + kOddBrand + "/"}));
            // Bichiku.csv lists each stockpiled entry in the order of data1.txt, not of
            // Checked.txt: P0, then 113's Y, then the odd brand. Content loses its quotes and the
            // full-width bracketed part of the maker is dropped, so Ａ製薬（販売） becomes Ａ製薬. Quotes
            // inside a value are doubled, and an entry with no values gets empty fields.
            QCOMPARE(AnsiCodec::decode(m_app->readBytes("\\Data\\Bichiku.csv")),
                     kHeader +
                         QStringLiteral(
                             "\"112\",\"アスピリン\",\"100mg\",\"P0\",\"Ａ製薬\",\"5.70\",\"\",\"○\"\r\n"
                             "\"113\",\"X\",\"\",\"Y\",\"\",\"\",\"\",\"\"\r\n"
                             "\"112\",\"アスピリン\",\"100mg\",\"アスピリン錠\"\"特\"\"&<b>'\",\"D\","
                             "\"5.70\",\"\",\"○\"\r\n"));
            // After registering, the status labels return to their idle text and the progress bar
            // is hidden again.
            QCOMPARE(control<QLabel>(d, "lblStatus1")->text(), QStringLiteral("検索中..."));
            QCOMPARE(control<QLabel>(d, "lblStatus3")->text(), QStringLiteral("検索中..."));
            QVERIFY(!control<QProgressBar>(d, "prgStatus")->isVisible());
            QVERIFY(control<HtmlView>(d, "webMain")->isVisible());
            // The page is not rebuilt: the ticks stay as the user left them.
            QCOMPARE(pageTicks(d), (QList<bool>{true, false, true}));

            // Unticking P0 removes its entry, while the other group's entry and the odd brand stay
            // in place.
            QCOMPARE(setTicks(d, {2}), 3);
            QVERIFY(registerTicks(d));
            QCOMPARE(m_app->readBytes("\\Data\\Checked.txt"),
                     lines({"/113/X/Y/", "/112/アスピリン/" + kOddBrand + "/"}));
            // The selection in memory matches the file, with CRLF between entries.
            QCOMPARE(d->context().selection().text(),
                     QStringLiteral("/113/X/Y/\r\n/112/アスピリン/") + kOddBrand + QStringLiteral("/\r\n"));

            // The menu label hides the window, which ends openGroup.
            control<PictureButton>(d, "lblMOMenu")->click();
            QTRY_VERIFY_WITH_TIMEOUT(!d->isVisible(), 20000);
        });
        // The menu label only hides the window: it keeps its group until the next opening.
        QVERIFY(control<NameBox>(m_context->detailScreen(), "txtName")->text() == kGroup);
    }

    void progressShownWhileExporting() {
        // 1500 rows make the export last through several event-loop turns, so its progress can be
        // sampled.
        QStringList many{QStringLiteral("header line")};
        for (int i = 0; i < 1500; ++i)
            many.append(preparation("112", kGroup, "錠", QStringLiteral("P%1").arg(i)));
        m_app->writeScrambled("\\Data\\data1.txt", many);
        openGroup("112", kGroup, [&](DetailScreen* d) {
            QVERIFY(pageReady(d));
            QStringList seen;
            bool barShown = false;
            bool tableHidden = true;
            // Runs in the export's yields.
            QTimer probe;
            // A zero-interval timer fires whenever the event loop is free, so it samples the
            // window during the export's yields.
            probe.setInterval(0);
            connect(&probe, &QTimer::timeout, d, [&] {
                if (!control<QProgressBar>(d, "prgStatus")->isVisible())
                    return;
                barShown = true;
                // The table must stay hidden at every sample where the bar is shown.
                tableHidden = tableHidden && !control<HtmlView>(d, "webMain")->isVisible();
                seen.append(control<QLabel>(d, "lblStatus2")->text());
            });
            probe.start();
            // All 1500 rows are elements, but only the first is ticked.
            QCOMPARE(setTicks(d, {0}), 1500);
            QVERIFY(registerTicks(d));
            probe.stop();
            QVERIFY(barShown);
            QVERIFY(tableHidden);
            QVERIFY(!seen.isEmpty());
            // The status reads 登録中... from the first sample on, and is back to 検索中... once
            // registering ends.
            QCOMPARE(seen.first(), QStringLiteral("登録中..."));
            QCOMPARE(control<QLabel>(d, "lblStatus2")->text(), QStringLiteral("検索中..."));
            // The bar's range is the size of data1.txt in 128-byte steps, plus one. A 100,000-byte
            // file gives 781 + 1 = 782.
            QCOMPARE(control<QProgressBar>(d, "prgStatus")->maximum(),
                     int(QFileInfo(m_app->path("\\Data\\data1.txt")).size() / 128 + 1));
        });
    }

    void filterPick() {
        // P0 is stockpiled beforehand, so the first page shows one tick.
        m_app->writeLines("\\Data\\Checked.txt", {"/112/アスピリン/P0/"});
        openGroup("112", kGroup, [&](DetailScreen* d) {
            QVERIFY(pageReady(d));
            QCOMPARE(pageTicks(d), (QList<bool>{true, false, false}));
            // A click on 散, as the user picks it.
            QTest::mouseClick(control<QListWidget>(d, "lstGrepList")->viewport(), Qt::LeftButton, {},
                              control<QListWidget>(d, "lstGrepList")
                                  ->visualItemRect(control<QListWidget>(d, "lstGrepList")->item(2))
                                  .center());
            // Picking a filter item starts a new render, so the test waits again.
            QVERIFY(pageReady(d));
            QCOMPARE(d->rowCount(), 1);
            QVERIFY(control<HtmlView>(d, "webMain")
                        ->documentText()
                        .contains(QStringLiteral("name=\"112/アスピリン/P1\"")));
            QVERIFY(!control<HtmlView>(d, "webMain")
                         ->documentText()
                         .contains(QStringLiteral("name=\"112/アスピリン/P0\"")));
            // The filter list is kept as it was with the pick selected, and the zaikei text still
            // covers the whole group.
            QCOMPARE(items(control<QListWidget>(d, "lstGrepList")), (QStringList{"全て", "錠", "散"}));
            QCOMPARE(control<QListWidget>(d, "lstGrepList")->currentRow(), 2);
            QCOMPARE(control<QPlainTextEdit>(d, "txtZaikei")->toPlainText(), QStringLiteral(" 錠\n 散"));

            // Registering the filtered page leaves the hidden rows' entries alone.
            QCOMPARE(setTicks(d, {0}), 1);
            QVERIFY(registerTicks(d));
            // P1 is added, while P0, hidden by the filter, keeps its entry.
            QCOMPARE(m_app->readBytes("\\Data\\Checked.txt"),
                     lines({"/112/アスピリン/P0/", "/112/アスピリン/P1/"}));

            // Back at 全て all three rows show, with the two stockpiled ones ticked.
            control<QListWidget>(d, "lstGrepList")->setCurrentRow(0);
            QVERIFY(pageReady(d));
            QCOMPARE(pageTicks(d), (QList<bool>{true, true, false}));
        });
    }

    void pickDuringTheOpeningRenderIsIgnored() {
        openGroup("112", kGroup, [&](DetailScreen* d) {
            QStringList pages;
            // Records each load whose address contains /page, so a second render would show up as
            // a second entry.
            connect(control<HtmlView>(d, "webMain"), &HtmlView::loadFinished, d, [&] {
                if (control<HtmlView>(d, "webMain")->currentUrl().contains(QLatin1String("/page")))
                    pages.append(control<HtmlView>(d, "webMain")->currentUrl());
            });
            // Runs in the rendering's yield, while the list holds only 全て.
            int picks = 0;
            QTimer probe;
            probe.setInterval(0);
            // While the opening render runs the list holds only 全て. Moving the current row onto it
            // acts as a pick, and that pick must start no second render.
            connect(&probe, &QTimer::timeout, d, [&] {
                if (!d->filterListReady() && control<QListWidget>(d, "lstGrepList")->count() == 1 &&
                    control<QListWidget>(d, "lstGrepList")->currentRow() != 0) {
                    control<QListWidget>(d, "lstGrepList")->setCurrentRow(0);
                    ++picks;
                }
            });
            probe.start();
            QVERIFY(pageReady(d));
            probe.stop();
            // Leaves time for any render the picks might have started.
            QTest::qWait(200);
            QVERIFY(picks >= 1);
            QCOMPARE(pages.size(), 1);
            QCOMPARE(items(control<QListWidget>(d, "lstGrepList")), (QStringList{"全て", "錠", "散"}));
        });
    }

    void secondGroupReplacesTheFirst() {
        openGroup("112", kGroup, [&](DetailScreen* d) {
            QVERIFY(pageReady(d));
            // A filter pick in the first group, which must not carry over to the next one.
            control<QListWidget>(d, "lstGrepList")->setCurrentRow(1);
            QVERIFY(pageReady(d));
            control<PictureButton>(d, "lblMOMenu")->click();
        });
        openGroup("114", "Z", [&](DetailScreen* d) {
            QVERIFY(pageReady(d));
            // Only Z's form is listed, with the current row back at 全て.
            QCOMPARE(items(control<QListWidget>(d, "lstGrepList")), (QStringList{"全て", "液"}));
            QCOMPARE(control<QListWidget>(d, "lstGrepList")->currentRow(), 0);
            QCOMPARE(d->rowCount(), 1);
            // Group 114's document line supplies z1 and only a butsuri file, so only that button
            // is visible.
            QCOMPARE(control<QLabel>(d, "lblKyokugai")->text(), QStringLiteral("z1"));
            QVERIFY(!control<QPushButton>(d, "cmdKyokugai")->isVisible() &&
                    !control<QPushButton>(d, "cmdKyodou")->isVisible() &&
                    control<QPushButton>(d, "cmdButsuri")->isVisible());
            // Z's record has no category name, so the type box is empty.
            QCOMPARE(control<QPlainTextEdit>(d, "txtType")->toPlainText(), QString());
        });
    }

    // Ticks not yet registered are never lost silently: leaving asks to register, discard or stay,
    // whichever way the window is left.
    void unregisteredTicksAsk_data() {
        QTest::addColumn<QString>("way");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("stays");
        QTest::addColumn<QByteArray>("selection");
        // Expected Checked.txt bytes: Yes writes the tick on P1 before leaving, while No and
        // Cancel leave the file as it was.
        const QByteArray before = lines({"/113/X/Y/"});
        const QByteArray registered = lines({"/113/X/Y/", "/112/アスピリン/P1/"});
        QTest::newRow("close label, register") << "label" << int(QMessageBox::Yes) << false << registered;
        QTest::newRow("close label, stay") << "label" << int(QMessageBox::Cancel) << true << before;
        QTest::newRow("window close, discard") << "close" << int(QMessageBox::No) << false << before;
        QTest::newRow("window close, stay") << "close" << int(QMessageBox::Cancel) << true << before;
        QTest::newRow("Escape, register") << "escape" << int(QMessageBox::Yes) << false << registered;
        QTest::newRow("Escape, discard") << "escape" << int(QMessageBox::No) << false << before;
    }
    void unregisteredTicksAsk() {
        QFETCH(QString, way);
        QFETCH(int, answer);
        QFETCH(bool, stays);
        QFETCH(QByteArray, selection);
        openGroup("112", kGroup, [&](DetailScreen* d) {
            QVERIFY(pageReady(d));
            // Ticks P1, which differs from the group's registered selection.
            QCOMPARE(setTicks(d, {1}), 3);
            // The queued answer is taken by the question asked on leaving.
            MessageBoxes::queueAnswer(QMessageBox::StandardButton(answer));
            if (way == QLatin1String("label"))
                control<PictureButton>(d, "lblMOMenu")->click();
            else if (way == QLatin1String("close"))
                d->closeByUser();
            else
                QTest::keyClick(d, Qt::Key_Escape);
            // Each way of leaving asks once, offering all three choices.
            QTRY_VERIFY_WITH_TIMEOUT(!MessageBoxes::shown().isEmpty(), 20000);
            const auto asked = MessageBoxes::shown().first();
            QCOMPARE(asked.title, QStringLiteral("備蓄一覧更新"));
            QVERIFY2(
                asked.text.startsWith(QStringLiteral("備蓄のチェックに、まだ登録していない変更があります。")),
                qPrintable(asked.text));
            QCOMPARE(asked.buttons, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
            // Cancel keeps the window shown; Yes and No let it close.
            QTRY_COMPARE_WITH_TIMEOUT(d->isVisible(), stays, 20000);
            QCOMPARE(m_app->readBytes("\\Data\\Checked.txt"), selection);
            if (stays)
                QCOMPARE(pageTicks(d), (QList<bool>{false, true, false}));
        });
    }

    // Leaving with the ticks as registered asks nothing; Escape closes the window.
    void unchangedTicksLeaveWithoutAsking() {
        // P1 is already registered, so ticking it again leaves nothing unregistered.
        m_app->writeLines("\\Data\\Checked.txt", {"/112/アスピリン/P1/"});
        openGroup("112", kGroup, [&](DetailScreen* d) {
            QVERIFY(pageReady(d));
            QCOMPARE(setTicks(d, {1}), 3);
            QTest::keyClick(d, Qt::Key_Escape);
            QTRY_VERIFY_WITH_TIMEOUT(!d->isVisible(), 20000);
        });
        QVERIFY(MessageBoxes::shown().isEmpty());
    }

    // Unlike the menu label, closing by the user deletes the window. The next detailScreen call
    // then builds a new one with no group.
    void userCloseDiscardsTheWindow() {
        QPointer<DetailScreen> first;
        openGroup("112", kGroup, [&](DetailScreen* d) {
            QVERIFY(pageReady(d));
            first = d;
            d->closeByUser();
            QTRY_VERIFY_WITH_TIMEOUT(!d->isVisible(), 20000);
        });
        QVERIFY(MessageBoxes::shown().isEmpty());
        // Runs the deferred deletion so the QPointer can be checked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(first.isNull());
        DetailScreen* fresh = m_context->detailScreen();
        QVERIFY(control<NameBox>(fresh, "txtName")->text().isEmpty());
    }

    void printHandsTheGroupOver() {
        openGroup("112", kGroup, [&](DetailScreen* d) {
            QVERIFY(pageReady(d));
            QString number, name;
            bool timerStarted = false;
            // Queued to run during the print dialog's run, while the dialog still exists as a
            // child of the window.
            QTimer::singleShot(0, d, [&] {
                auto* print = d->findChild<PrintJobDialog*>();
                QVERIFY(print);
                number = print->group().number;
                name = print->group().name;
                timerStarted = control<QTimer>(print, "startTimer")->isActive();
            });
            // The user cancels the printer dialog.
            Modal::queuePrintDialog([](QPrinter&, QWidget*) { return false; });
            control<PictureButton>(d, "lblMOPrint")->click();
            QCOMPARE(number, QStringLiteral("112"));
            QCOMPARE(name, kGroup);
            QVERIFY(timerStarted);
            QVERIFY(!d->findChild<PrintJobDialog*>()); // discarded after the run
        });
    }

    void failedSaveChangesNothing() {
        openGroup("112", kGroup, [&](DetailScreen* d) {
            QVERIFY(pageReady(d));
            QCOMPARE(setTicks(d, {1}), 3);
            {
                // While this object lives the file size is limited, so saving fails; the limit
                // ends with the scope.
                FileSizeLimit full(8);
                QVERIFY(registerTicks(d));
            }
            QCOMPARE(MessageBoxes::shown().size(), 1);
            QCOMPARE(MessageBoxes::last().icon, QMessageBox::Critical);
            QVERIFY(MessageBoxes::last().text.contains(QStringLiteral("保存できませんでした")));
            // A failed save changes neither file nor the selection in memory, and the user's ticks
            // remain on the page.
            QCOMPARE(m_app->readBytes("\\Data\\Checked.txt"), lines({"/113/X/Y/"}));
            QVERIFY(!QFileInfo::exists(m_app->path("\\Data\\Bichiku.csv")));
            QCOMPARE(d->context().selection().text(), QStringLiteral("/113/X/Y/\r\n"));
            QCOMPARE(pageTicks(d), (QList<bool>{false, true, false}));
            // Once the disk has room again, the same ticks register.
            QVERIFY(registerTicks(d));
            QCOMPARE(m_app->readBytes("\\Data\\Checked.txt"), lines({"/113/X/Y/", "/112/アスピリン/P1/"}));
        });
    }

    void unreadablePageWritesNothing_data() {
        QTest::addColumn<QString>("page");
        // A checkbox with a valid name but outside regform must not be read.
        QTest::newRow("no regform")
            << "<html><body><form name=\"other\"><input type=\"checkbox\" name=\"112/"
               "アスピリン/P0\" checked><input type=\"checkbox\" name=\"a\"></form></body></html>";
        // regform holds one element, while the page was rendered with three rows.
        QTest::newRow("fewer elements than rows") << "<html><body><form name=\"regform\"><input "
                                                     "type=\"checkbox\" name=\"112/アスピリン/P0\" checked>"
                                                     "</form></body></html>";
    }
    void unreadablePageWritesNothing() {
        QFETCH(QString, page);
        openGroup("112", kGroup, [&](DetailScreen* d) {
            QVERIFY(pageReady(d));
            QCOMPARE(d->rowCount(), 3);
            // Replaces the rendered document with the given page, while the window's row count
            // stays 3.
            control<HtmlView>(d, "webMain")->clearDocument();
            control<HtmlView>(d, "webMain")->openDocument();
            control<HtmlView>(d, "webMain")->write(page);
            control<HtmlView>(d, "webMain")->closeDocument();
            QVERIFY(control<HtmlView>(d, "webMain")->waitForLoad());
            QVERIFY(registerTicks(d));
            QCOMPARE(MessageBoxes::shown().size(), 1);
            QCOMPARE(MessageBoxes::last().icon, QMessageBox::Warning);
            QVERIFY(MessageBoxes::last().text.contains(QStringLiteral("登録は行われていません")));
            QCOMPARE(m_app->readBytes("\\Data\\Checked.txt"), lines({"/113/X/Y/"}));
            QVERIFY(!QFileInfo::exists(m_app->path("\\Data\\Bichiku.csv")));
        });
    }

    // The ticks are read after the click returns: what happens meanwhile decides. A window gone
    // hears nothing and writes nothing; ticks of a page replaced meanwhile are not registered.
    void ticksReadAfterTheWindowChanged_data() {
        QTest::addColumn<QString>("meanwhile");
        QTest::newRow("window gone") << "window gone";
        QTest::newRow("page replaced") << "page replaced";
    }
    void ticksReadAfterTheWindowChanged() {
        QFETCH(QString, meanwhile);
        openGroup("112", kGroup, [&](DetailScreen* d) {
            QVERIFY(pageReady(d));
            QCOMPARE(setTicks(d, {0, 1}), 3);
            // The click returns before the ticks are read, and no message has appeared yet.
            control<PictureButton>(d, "lblMORegist")->click();
            QVERIFY(MessageBoxes::shown().isEmpty());
            if (meanwhile == QLatin1String("window gone")) {
                const QPointer<DetailScreen> window(d);
                // The window is deleted before it reads the ticks: nothing may be shown or
                // written, even after 1.5 seconds.
                m_context->discardDetail();
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                QVERIFY(window.isNull());
                QTest::qWait(1500);
                QVERIFY(MessageBoxes::shown().isEmpty());
            } else {
                // A filter pick replaces the page before the ticks are read. Registration is
                // refused with a warning, and the new page shows one row.
                control<QListWidget>(d, "lstGrepList")->setCurrentRow(2);
                QTRY_VERIFY_WITH_TIMEOUT(!MessageBoxes::shown().isEmpty(), 20000);
                QCOMPARE(MessageBoxes::shown().size(), 1);
                QCOMPARE(MessageBoxes::last().icon, QMessageBox::Warning);
                QVERIFY(MessageBoxes::last().text.contains(QStringLiteral("登録は行われていません")));
                QVERIFY(pageReady(d));
                QCOMPARE(d->rowCount(), 1);
            }
            QCOMPARE(m_app->readBytes("\\Data\\Checked.txt"), lines({"/113/X/Y/"}));
            QVERIFY(!QFileInfo::exists(m_app->path("\\Data\\Bichiku.csv")));
        });
    }

    void unwritableCsvKeepsTheSelection() {
        // A non-empty directory where Bichiku.csv should be makes writing the CSV fail.
        QDir().mkpath(m_app->path("\\Data\\Bichiku.csv") + QStringLiteral("/held"));
        openGroup("112", kGroup, [&](DetailScreen* d) {
            QVERIFY(pageReady(d));
            QCOMPARE(setTicks(d, {0}), 3);
            QVERIFY(registerTicks(d));
            // Checked.txt is saved even though the CSV is not.
            QCOMPARE(m_app->readBytes("\\Data\\Checked.txt"), lines({"/113/X/Y/", "/112/アスピリン/P0/"}));
            const auto shown = MessageBoxes::shown();
            // First comes a warning naming the CSV and saying the registration was saved, then the
            // usual success message.
            QCOMPARE(shown.size(), 2);
            QCOMPARE(shown[0].icon, QMessageBox::Warning);
            QVERIFY(shown[0].text.contains(QStringLiteral("Bichiku.csv")));
            QVERIFY(shown[0].text.contains(QStringLiteral("備蓄の登録は保存されています")));
            QCOMPARE(shown[1].text, QStringLiteral("備蓄一覧を更新しました。"));
            QVERIFY(control<HtmlView>(d, "webMain")->isVisible() &&
                    !control<QProgressBar>(d, "prgStatus")->isVisible());
            QCOMPARE(control<QLabel>(d, "lblStatus1")->text(), QStringLiteral("検索中..."));
        });
    }

    // The generic name reads in full from its first character, wrapped within its box, whatever
    // its length; a very long one is set smaller, never below a readable size.
    void longNameShownWhole_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("one ingredient") << QStringLiteral("ロキソプロフェンナトリウム水和物");
        QTest::newRow("combination") << QStringLiteral(
            "フルチカゾンフランカルボン酸エステル・ウメクリジニウム臭化物・ビランテロールトリフェニル酢酸塩");
        QTest::newRow("longest in the national list")
            << QStringLiteral("ペルツズマブ（遺伝子組換え）・トラスツズマブ（遺伝子組換え）・"
                              "ボルヒアルロニダーゼ　アルファ（遺伝子組換え）");
        // 48 characters with no space or other break opportunity, so the text has to be broken
        // mid-word.
        QTest::newRow("no break opportunity") << QStringLiteral("Ab").repeated(24);
    }
    void longNameShownWhole() {
        QFETCH(QString, name);
        m_app->writeScrambled("\\Data\\data1.txt",
                              {QStringLiteral("header line"), preparation("114", name, "錠", "P0")});
        openGroup("114", name, [&](DetailScreen* d) {
            QVERIFY(pageReady(d));
            NameBox* box = control<NameBox>(d, "txtName");
            QCOMPARE(box->text(), name);
            QCOMPARE(d->rowCount(), 1);
            QCOMPARE(box->lineWrapMode(), QTextEdit::WidgetWidth);
            // The laid-out document must fit the viewport in height and, within half a pixel, in
            // width, leaving nothing to scroll.
            const QSizeF laidOut = box->document()->size();
            QVERIFY2(laidOut.height() <= box->viewport()->height(),
                     qPrintable(QString::number(laidOut.height())));
            QVERIFY(laidOut.width() <= box->viewport()->width() + 0.5);
            QCOMPARE(box->verticalScrollBar()->maximum(), 0);
            // The cursor at the document's start marks the first character. It must lie inside the
            // viewport and within 10 pixels of the left edge.
            const QRect first = box->cursorRect(QTextCursor(box->document()));
            QVERIFY(box->viewport()->rect().contains(first.center()));
            QVERIFY(first.left() < 10);
            // The font may shrink for long names, but never below about 7 points.
            QVERIFY(QFontInfo(box->font()).pointSizeF() >= 6.9);
            if (name.size() < 20)
                QCOMPARE(box->font().pointSizeF(), QApplication::font().pointSizeF()); // no shrinking needed
        });
    }

    // The shown values are not inputs: the window never opens with the category number focused
    // and selected, and Tab passes them by.
    void headerBoxesTakeNoFocus() {
        openGroup("112", kGroup, [&](DetailScreen* d) {
            QVERIFY(pageReady(d));
            QVERIFY(!control<QLineEdit>(d, "txtNumber")->hasFocus());
            QVERIFY(!control<QLineEdit>(d, "txtNumber")->hasSelectedText());
            // Each header box refuses focus, so Tab skips it and none can start focused.
            for (QWidget* w : std::initializer_list<QWidget*>{
                     control<QLineEdit>(d, "txtNumber"), control<NameBox>(d, "txtName"),
                     control<QPlainTextEdit>(d, "txtType"), control<QPlainTextEdit>(d, "txtZaikei"),
                     control<QPlainTextEdit>(d, "txtTokusei")})
                QCOMPARE(w->focusPolicy(), Qt::NoFocus);
        });
    }

    // "後発品" stays on one line, whole, in the table, and so does the heading "区分" of its column
    // in both heading strips.
    void genericMarkOnOneLine() {
        // Only P0 carries 後発品; P1's ★ gives no matching cell.
        m_app->writeScrambled("\\Data\\data1.txt",
                              {QStringLiteral("header line"),
                               preparation("112", kGroup, "錠", "P0", {{Record::GenericMark, "後発品"}}),
                               preparation("112", kGroup, "錠", "P1", {{Record::GenericMark, "★"}})});
        // One line, shown whole.
        const QVariantList whole{1, true};
        openGroup("112", kGroup, [&](DetailScreen* d) {
            QVERIFY(pageReady(d));
            const QVariantList rows = markCells(control<HtmlView>(d, "webMain"));
            // Exactly one cell reads 後発品.
            QCOMPARE(rows.size(), 1);
            QCOMPARE(rows[0].toList(), whole);
            // The heading strip is a separate view with its own load.
            QVERIFY(control<HtmlView>(d, "webHeader")->waitForLoad());
            const QVariantList heads = markCells(control<HtmlView>(d, "webHeader"), QStringLiteral("区分"));
            QCOMPARE(heads.size(), 1);
            QCOMPARE(heads[0].toList(), whole);
        });
        // The second heading strip, Detail_Header2.html, is checked on its own, at the size the
        // layout gives the header view.
        HtmlView stockpileHeader;
        stockpileHeader.resize(ScreenLayout::kWebHeader.size());
        stockpileHeader.show();
        stockpileHeader.navigate(m_app->path("\\HTML\\Detail_Header2.html"));
        QVERIFY(stockpileHeader.waitForLoad());
        const QVariantList heads = markCells(&stockpileHeader, QStringLiteral("区分"));
        QCOMPARE(heads.size(), 1);
        QCOMPARE(heads[0].toList(), whole);
    }

    void missingDatabase() {
        // Without data1.txt the render fails.
        QFile::remove(m_app->path("\\Data\\data1.txt"));
        openGroup("112", kGroup, [&](DetailScreen* d) {
            // The failure is reported in one Critical message that names data1.txt and mentions
            // データの更新.
            QVERIFY(QTest::qWaitFor([] { return !MessageBoxes::shown().isEmpty(); }, 20000));
            QCOMPARE(MessageBoxes::last().icon, QMessageBox::Critical);
            QVERIFY(MessageBoxes::last().text.contains(QStringLiteral("data1.txt")));
            QVERIFY(MessageBoxes::last().text.contains(QStringLiteral("データの更新")));
            QTRY_VERIFY_WITH_TIMEOUT(control<HtmlView>(d, "webMain")->isVisible(),
                                     20000); // shown once the empty page has loaded
            QCOMPARE(d->rowCount(), 0);
            // Waiting a while shows that the render is not retried.
            QTest::qWait(300);
            QCOMPARE(MessageBoxes::shown().size(), 1); // tried once, not again and again
        });
    }
};

TANSY_GUI_TEST_MAIN(TestDetailScreen)
#include "test_detailscreen.moc"
