/*
 * Tests the update dialog and its main-menu entry through the GUI: confirming an update, declining
 * it, watching its progress and stopping it, and an update that fails. Each test fills a temporary
 * app folder with previous data, serves a sample update tree from a loopback server and points the
 * app's update server setting at that server. MessageBoxes records every box shown and answers
 * each one from a queue. `UpdateFixture::snapshot` is taken before the update and compared
 * afterwards, so a test can prove that the folder was left exactly as it was.
 */
#include "LoopbackServer.h"
#include "UpdateFixture.h"
#include "app/gui/PictureButton.h"

#include "app/gui/HtmlView.h"
#include "app/gui/MessageBoxes.h"
#include "shell/gui/AppWindows.h"
#include "shell/gui/MainMenuScreen.h"
#include "support/Controls.h"
#include "support/GuiTest.h"
#include "update/UpdateJournal.h"
#include "update/gui/UpdateDialog.h"

#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>

namespace {

// Returns the text of the page element with id `news`, or an empty string while that element
// doesn't exist, so `QTRY_COMPARE` can poll it safely before the page has finished loading.
QString newsText(HtmlView* view) {
    return view->runScript(QStringLiteral("var e = document.getElementById('news'); e ? e.textContent : ''"))
        .toString();
}

} // namespace

class TestUpdateDialog : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // QtTest runs this before every test function, so `shown()` and `last()` only report boxes
    // from the current test.
    void init() { MessageBoxes::clear(); }

    // The main menu's update entry: asked, run against the server, completed, news page reread.
    // A pharmacy's program reads the normal directory; the operation check reads the test one.
    void menuUpdateReloadsNewsPage_data() {
        // Only the tree served under `dir` carries news that names `dir`, so reading the other
        // directory fails the final news check.
        QTest::addColumn<bool>("checkMode");
        QTest::addColumn<QString>("dir");
        QTest::newRow("normal") << false << QStringLiteral("200908");
        QTest::newRow("operation check") << true << QStringLiteral("testdir");
    }
    void menuUpdateReloadsNewsPage() {
        QFETCH(bool, checkMode);
        QFETCH(QString, dir);
        TempAppFolder app;
        UpdateFixture::writePreviousData(app);
        LoopbackServer server;
        QVERIFY(server.listen());
        // The tree to be checked goes under `dir`. The other directory gets its own sample tree as
        // a decoy: in the normal row `200908/` holds `tree` and `testdir/` holds the decoy, and
        // check mode swaps them.
        const UpdateFixture::Tree tree = UpdateFixture::sampleTree(dir + QLatin1Char('/'));
        UpdateFixture::serve(server, QStringLiteral("200908/"),
                             checkMode ? UpdateFixture::sampleTree(QStringLiteral("200908/")) : tree);
        UpdateFixture::serve(server, QStringLiteral("testdir/"),
                             checkMode ? tree : UpdateFixture::sampleTree(QStringLiteral("testdir/")));
        UpdateFixture::setUpdateServer(app, server.baseUrl());

        AppWindows context(app.folder());
        // Both operation-check flags follow the data row.
        context.mod().OpCheckPdf = checkMode;
        context.mod().OpCheckServer = checkMode;
        MainMenuScreen* menu = context.mainWindow();
        menu->load();
        menu->show();
        // Waiting for the load first makes sure the previous news was really shown before the
        // update replaces it.
        QVERIFY(control<HtmlView>(menu, "webMain")->waitForLoad());
        QTRY_COMPARE(newsText(control<HtmlView>(menu, "webMain")), QStringLiteral("以前のお知らせ"));

        // The boxes are checked right after `click()` returns, so the click runs the update
        // through to its completion box. The single queued Yes is there for the confirmation box.
        MessageBoxes::queueAnswer(QMessageBox::Yes);
        control<PictureButton>(menu, "lblMOUpdate")->click();

        const auto shown = MessageBoxes::shown();
        // Three boxes in order: the confirmation, a warning listing the skipped file names, and
        // the completion.
        QCOMPARE(shown.size(), 3);
        QCOMPARE(shown[0].title, QStringLiteral("更新の確認"));
        // the list's names that climb out of the PDF folder were skipped, and the user is told
        QCOMPARE(shown[1].icon, QMessageBox::Warning);
        QVERIFY2(shown[1].text.contains(
                     dir + QStringLiteral("/pdf/../../evil.pdf (PDFフォルダーの中のファイル名になりません)")),
                 qPrintable(shown[1].text));
        // This second rejected name climbs out with a backslash separator, so both separators are
        // covered.
        QVERIFY(shown[1].text.contains(dir + QStringLiteral("/pdf/..\\evil2.pdf")));
        QCOMPARE(shown[2].title, QStringLiteral("完了"));
        QCOMPARE(shown[2].text, QStringLiteral("完了しました。"));
        QCOMPARE(shown[2].icon, QMessageBox::Information);
        // The topic page written into the app folder must be the one served from `dir`.
        QCOMPARE(app.readBytes(QStringLiteral("\\HTML\\Topic.html")), tree.topic);
        // The news page is reread after the completion box, asynchronously, so this polls for up
        // to 15 seconds.
        QTRY_COMPARE_WITH_TIMEOUT(newsText(control<HtmlView>(menu, "webMain")),
                                  dir + QStringLiteral(" の新しいお知らせ"), 15000);
    }

    void decliningChangesNothing() {
        TempAppFolder app;
        UpdateFixture::writePreviousData(app);
        LoopbackServer server;
        QVERIFY(server.listen());
        UpdateFixture::serve(server, QStringLiteral("testdir/"),
                             UpdateFixture::sampleTree(QStringLiteral("testdir/")));
        UpdateFixture::setUpdateServer(app, server.baseUrl());
        const auto before = UpdateFixture::snapshot(app);
        AppWindows context(app.folder());
        MainMenuScreen* menu = context.mainWindow();
        menu->load();
        MessageBoxes::queueAnswer(QMessageBox::No);
        control<PictureButton>(menu, "lblMOUpdate")->click();
        // Declining leaves only the confirmation box. The server receives no request and the
        // folder is unchanged.
        QCOMPARE(MessageBoxes::shown().size(), 1);
        QCOMPARE(server.requests(), QStringList());
        QCOMPARE(UpdateFixture::snapshot(app), before);
    }

    // The window: its texts and timer, a progress bar that moves by bytes while the window keeps
    // handling events, and a close that asks, then stops the update and keeps the previous data.
    void windowShowsProgressAndAsksBeforeClosing() {
        TempAppFolder app;
        UpdateFixture::writePreviousData(app);
        LoopbackServer server;
        QVERIFY(server.listen());
        UpdateFixture::Tree tree = UpdateFixture::sampleTree(QStringLiteral("200908/"));
        // The generated database is also served as `data1.txt` by the slow response set up below,
        // so the download is still running when the progress is checked.
        tree.database = UpdateFixture::generatedDatabase(2000, 3);
        UpdateFixture::serve(server, QStringLiteral("200908/"), tree);
        LoopbackServer::Response slow;
        slow.body = UpdateFixture::databaseBytes(tree.database);
        slow.behaviour = LoopbackServer::Behaviour::Slow;
        // This replaces the normal response for `data1.txt` with the slow one.
        server.setResponse(QStringLiteral("200908/data1.txt"), slow);
        UpdateFixture::setUpdateServer(app, server.baseUrl());
        const auto before = UpdateFixture::snapshot(app);

        AppWindows context(app.folder());
        UpdateDialog window(context, nullptr);
        QCOMPARE(window.windowTitle(), QStringLiteral("データアップデート"));
        auto* status = control<QLabel>(&window, "lblStatus");
        auto* progress = control<QProgressBar>(&window, "prgStatus");
        // Before the window is shown it reports step 0, and the active `startTimer` shows the
        // update is started from that timer rather than from the constructor.
        QCOMPARE(status->text(), QStringLiteral("STEP 0/10 : アップデートの準備をしています..."));
        QVERIFY(control<QTimer>(&window, "startTimer")->isActive());
        QVERIFY(window.width() > 3 * window.height());
        window.show();

        QTRY_COMPARE(status->text(), QStringLiteral("STEP 1/10 : データをダウンロードしています..."));
        // The bar's maximum is the body's byte count. A value above zero but below that count
        // (next line) proves progress was shown mid-download while events kept being handled.
        QTRY_VERIFY(progress->maximum() == slow.body.size() && progress->value() > 0);
        QVERIFY(progress->value() < slow.body.size());

        // Answering No to the close question keeps the window open with the update still running.
        MessageBoxes::queueAnswer(QMessageBox::No);
        window.close();
        QVERIFY(window.isVisible());
        QVERIFY(window.procedure().running());
        QCOMPARE(MessageBoxes::last().title, QStringLiteral("中止の確認"));

        // Answering Yes closes the window, reports the stop and leaves the previous data
        // untouched.
        MessageBoxes::queueAnswer(QMessageBox::Yes);
        window.close();
        QTRY_VERIFY(!window.isVisible());
        QCOMPARE(MessageBoxes::last().title, QStringLiteral("中止"));
        QVERIFY(MessageBoxes::last().text.contains(QStringLiteral("以前のデータをそのまま使用します。")));
        QCOMPARE(UpdateFixture::snapshot(app), before);
    }

    void failureIsShownAndWindowCloses() {
        TempAppFolder app;
        UpdateFixture::writePreviousData(app);
        LoopbackServer server;
        QVERIFY(server.listen());
        UpdateFixture::serve(server, QStringLiteral("200908/"),
                             UpdateFixture::sampleTree(QStringLiteral("200908/")));
        // Removing `data2.txt` makes the server answer 404 for it, so the update fails partway
        // through.
        server.remove(QStringLiteral("200908/data2.txt"));
        UpdateFixture::setUpdateServer(app, server.baseUrl());
        const auto before = UpdateFixture::snapshot(app);

        AppWindows context(app.folder());
        UpdateDialog window(context, nullptr);
        window.show();
        // The window closes itself on failure and ends with Rejected. The critical box names the
        // missing file and the HTTP status, and says the previous data stays in use.
        QTRY_VERIFY_WITH_TIMEOUT(!window.isVisible(), 20000);
        QCOMPARE(window.result(), int(QDialog::Rejected));
        const auto last = MessageBoxes::last();
        QCOMPARE(last.icon, QMessageBox::Critical);
        QVERIFY(last.text.contains(QStringLiteral("data2.txt")));
        QVERIFY(last.text.contains(QStringLiteral("HTTP 404")));
        QVERIFY(last.text.contains(QStringLiteral("以前のデータをそのまま使用します。")));
        QCOMPARE(UpdateFixture::snapshot(app), before);
    }
};

TANSY_GUI_TEST_MAIN(TestUpdateDialog)
#include "test_updatedialog.moc"
