#include "app/gui/HtmlView.h"
#include "app/gui/PictureButton.h"
#include "detail/gui/DetailScreen.h"
#include "search/gui/SearchScreen.h"
#include "settings/gui/PharmacySettingsScreen.h"
#include "shell/gui/AppWindows.h"
#include "shell/gui/MainMenuScreen.h"
#include "shell/gui/Startup.h"
#include "stockpile/gui/StockpileScreen.h"
#include "store/FileError.h"
#include "support/Controls.h"
#include "support/GuiTest.h"
#include "support/TempAppFolder.h"
#include "update/UpdateJournal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QTimer>
#include <QUrl>
#include <QWebEngineView>
#include <memory>

namespace {

// A started program on a temporary folder; ending it only counts.
struct Program {
    // Declared before context, so the folder is built first and destroyed after the windows that
    // use it.
    TempAppFolder app;
    std::unique_ptr<AppWindows> context;
    // Counts calls of the end-program hook; tests compare it with 0 or 1.
    int ends = 0;

    Program() {
        // Boxes recorded by an earlier test are cleared, so counts start from zero.
        MessageBoxes::clear();
        context = std::make_unique<AppWindows>(app.folder());
        // The hook captures this, so a Program must not be moved or copied after construction.
        context->setEndProgramHook([this] { ++ends; });
    }
    MainMenuScreen* start() {
        // Startup::run returns false when the start stops, for example on a missing start file,
        // and then no menu is returned.
        if (!Startup::run(*context))
            return nullptr;
        return context->mainWindow();
    }
};

// Maps the form names used in the closingAsks rows to screens; any other name, such as frmDetail2,
// falls through to the stockpile screen.
Screen* screenNamed(AppWindows& context, const QString& name) {
    if (name == QLatin1String("frmMain"))
        return context.mainWindow();
    if (name == QLatin1String("frmList"))
        return context.searchScreen();
    if (name == QLatin1String("frmSetting"))
        return context.pharmacySettingsScreen();
    if (name == QLatin1String("frmDetail"))
        return context.detailScreen();
    return context.stockpileScreen();
}

} // namespace

class TestMainMenuScreen : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void startUpShowsVersionCautionAndNews() {
        Program p;
        MainMenuScreen* menu = p.start();
        QVERIFY(menu);
        QVERIFY(menu->isVisible());
        QCOMPARE(menu->windowTitle(), QStringLiteral("タンジー"));
        QCOMPARE(control<QLabel>(menu, "lblVersion")->text(),
                 QStringLiteral("タンジー Version 8.0 Revision 3"));
        QVERIFY(!control<QLabel>(menu, "lblCopyRight")->text().isEmpty());
        // A pharmacy's start: the normal mode, no caution.
        QVERIFY(!p.context->mod().OpCheckPdf);
        QVERIFY(!p.context->mod().OpCheckServer);
        QVERIFY(!control<QLabel>(menu, "lblDemoCaution")->isVisible());
        // The templates are in memory and the two windows loaded in advance exist, hidden.
        QVERIFY(p.context->mod().ListMainTop.contains(QLatin1String("<table")));
        QVERIFY(p.context->mod().DetailMainTop.contains(QLatin1String("regform")));
        QVERIFY(!p.context->pharmacySettingsScreen()->isVisible());
        QVERIFY(!p.context->detailScreen()->isVisible());
        // The news pane must finish loading before its URL and title are read.
        QVERIFY(control<HtmlView>(menu, "webMain")->waitForLoad());
        QVERIFY(control<HtmlView>(menu, "webMain")->currentUrl().endsWith(QLatin1String("/Topic.html")));
        QCOMPARE(control<HtmlView>(menu, "webMain")->runScript(QStringLiteral("document.title")).toString(),
                 QStringLiteral("お知らせ"));
        // A normal start shows no message box at all.
        QVERIFY(MessageBoxes::shown().isEmpty());
    }

    // --check-mode sets both switches before the start; the menu keeps them and warns.
    void checkModeStartWarns() {
        Program p;
        p.context->mod().OpCheckPdf = true;
        p.context->mod().OpCheckServer = true;
        MainMenuScreen* menu = p.start();
        QVERIFY(menu);
        QVERIFY(p.context->mod().OpCheckPdf);
        QVERIFY(p.context->mod().OpCheckServer);
        // With both switches on, the caution label is shown with its fixed text.
        QVERIFY(control<QLabel>(menu, "lblDemoCaution")->isVisible());
        QCOMPARE(control<QLabel>(menu, "lblDemoCaution")->text(),
                 QStringLiteral("※注意：動作確認用モードで実行中です..."));
    }

    // An update interrupted after its point of no return is finished before the menu reads anything.
    void startUpCompletesAnInterruptedUpdate() {
        Program p;
        // Old contents are written first, so the test can tell whether the staged files replaced
        // them.
        p.app.writeBytes(QStringLiteral("\\Data\\data2.txt"), "old data2");
        p.app.writeBytes(QStringLiteral("\\HTML\\Topic.html"),
                         "<html><head><title>old</title></head></html>");
        UpdateJournal journal(p.app.folder());
        // begin comes before any file is staged; each staged copy is then written at the path
        // stagedPath gives for its name.
        journal.begin();
        const QByteArray newTopic = "<html><head><title>new</title></head></html>";
        // The staged names are lower case while one target is Topic.html; each journal entry pairs
        // a staged name with its full target path.
        for (const auto& [name, bytes] : {std::pair<const char*, QByteArray>{"data2.txt", "new data2"},
                                          std::pair<const char*, QByteArray>{"topic.html", newTopic}}) {
            QFile f(journal.stagedPath(QLatin1String(name)));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(bytes);
        }
        // Once the journal lists both entries, start-up finds an update to finish; the third field
        // is false in both.
        journal.writeJournal(
            {{QStringLiteral("data2.txt"), p.app.path(QStringLiteral("\\Data\\data2.txt")), false},
             {QStringLiteral("topic.html"), p.app.path(QStringLiteral("\\HTML\\Topic.html")), false}});
        MainMenuScreen* menu = p.start();
        QVERIFY(menu);
        // Start-up moved the staged data into place and removed the staging folder.
        QCOMPARE(p.app.readBytes(QStringLiteral("\\Data\\data2.txt")), QByteArray("new data2"));
        QVERIFY(!QFileInfo::exists(journal.stagingDir()));
        QVERIFY(control<HtmlView>(menu, "webMain")->waitForLoad());
        // The news pane shows the new title, so the update was finished before the menu loaded
        // Topic.html.
        QCOMPARE(control<HtmlView>(menu, "webMain")->runScript(QStringLiteral("document.title")).toString(),
                 QStringLiteral("new"));
    }

    void missingStartFileIsNamedAndStopsTheStart_data() {
        QTest::addColumn<QString>("remove");
        QTest::addColumn<QString>("named");
        // Each row removes one start file or folder and gives the name the error box must contain.
        QTest::newRow("list top") << QStringLiteral("HTML/List_MainTop.html")
                                  << QStringLiteral("List_MainTop.html");
        QTest::newRow("detail bottom")
            << QStringLiteral("HTML/Detail_MainBot.html") << QStringLiteral("Detail_MainBot.html");
        QTest::newRow("data folder") << QStringLiteral("Data") << QStringLiteral("Data");
    }
    void missingStartFileIsNamedAndStopsTheStart() {
        QFETCH(QString, remove);
        QFETCH(QString, named);
        Program p;
        QDir root(p.app.folder().root());
        // A name with a dot is removed as a file, any other name as a folder with rmdir, which
        // removes only an empty folder, so the fresh Data folder must be empty.
        QVERIFY(remove.contains(QLatin1Char('.')) ? root.remove(remove) : root.rmdir(remove));
        QVERIFY(!p.start());
        // The main window object exists but is not shown when the start stops.
        QVERIFY(!p.context->mainWindow()->isVisible());
        QCOMPARE(MessageBoxes::shown().size(), 1);
        const auto box = MessageBoxes::last();
        QCOMPARE(box.icon, QMessageBox::Critical);
        QVERIFY2(box.text.contains(named), qPrintable(box.text));
        // The critical box also carries the sentence saying the program will end.
        QVERIFY(box.text.contains(QStringLiteral("プログラムを終了します。")));
    }

    // The news page comes from the update server: its links and frames must not turn the pane into
    // a viewer of local files, and web links go to the system browser.
    void newsLinksOpenOnlyTheWeb_data() {
        QTest::addColumn<QString>("href");
        QTest::addColumn<QString>("opened"); // what reaches the system browser; empty for nothing
        QTest::newRow("https") << QStringLiteral("https://example.org/news?id=1")
                               << QStringLiteral("https://example.org/news?id=1");
        QTest::newRow("http") << QStringLiteral("http://example.org/a")
                              << QStringLiteral("http://example.org/a");
        // Local paths, paths relative to the HTML folder, scripts, data URLs, the private detail
        // scheme and other schemes all open nothing.
        QTest::newRow("local file") << QStringLiteral("file:///etc/passwd") << QString();
        QTest::newRow("relative file") << QStringLiteral("../Data/Checked.txt") << QString();
        QTest::newRow("page beside it") << QStringLiteral("Blank.html") << QString();
        QTest::newRow("script") << QStringLiteral("javascript:document.title='hacked'") << QString();
        QTest::newRow("data") << QStringLiteral("data:text/html,<title>hacked</title>") << QString();
        QTest::newRow("private scheme") << QStringLiteral("QVDetail:114/x") << QString();
        QTest::newRow("ftp") << QStringLiteral("ftp://example.org/") << QString();
    }
    void newsLinksOpenOnlyTheWeb() {
        QFETCH(QString, href);
        QFETCH(QString, opened);
        QList<QUrl> browser;
        // The external opener is static and is replaced so web links are recorded rather than sent
        // to the system browser; it is reset to null before the checks below.
        HtmlView::setExternalOpener([&](const QUrl& url) { browser.append(url); });
        Program p;
        // Topic.html is rewritten after the Program is built but before start, so the menu loads
        // this page; the link fills 600 by 80 pixels from the top left, and the click at 40,40
        // hits it.
        p.app.writeBytes(QStringLiteral("\\HTML\\Topic.html"),
                         "<html><head><title>news</title></head><body style=\"margin:0\"><a href=\"" +
                             href.toUtf8() +
                             "\" style=\"display:block;width:600px;height:80px\">link</a></body></html>");
        MainMenuScreen* menu = p.start();
        QVERIFY(menu);
        QVERIFY(control<HtmlView>(menu, "webMain")->waitForLoad());
        const QString page = control<HtmlView>(menu, "webMain")->currentUrl();
        QTest::mouseClick(control<HtmlView>(menu, "webMain")->view()->focusProxy(), Qt::LeftButton, {},
                          QPoint(40, 40));
        // When a link should open, the test waits for it; the fixed wait after that gives any
        // wrong navigation time to show up.
        if (!opened.isEmpty())
            QTRY_COMPARE(browser.size(), 1);
        QTest::qWait(300);
        HtmlView::setExternalOpener(nullptr);
        QCOMPARE(browser.size(), opened.isEmpty() ? 0 : 1);
        if (!opened.isEmpty())
            QCOMPARE(browser[0], QUrl(opened));
        // Whatever the link, the pane stays on the news page with its title unchanged.
        QCOMPARE(control<HtmlView>(menu, "webMain")->currentUrl(), page);
        QCOMPARE(control<HtmlView>(menu, "webMain")->runScript(QStringLiteral("document.title")).toString(),
                 QStringLiteral("news"));
    }

    // Without a click the news page goes nowhere, and nothing opens in the browser.
    void newsPageCannotMoveItself_data() {
        QTest::addColumn<QString>("target");
        QTest::newRow("local file") << QStringLiteral("file:///etc/passwd");
        QTest::newRow("web") << QStringLiteral("https://example.org/");
    }
    void newsPageCannotMoveItself() {
        QFETCH(QString, target);
        QList<QUrl> browser;
        HtmlView::setExternalOpener([&](const QUrl& url) { browser.append(url); });
        Program p;
        // A zero-second meta refresh tries to move the page without a click.
        p.app.writeBytes(QStringLiteral("\\HTML\\Topic.html"),
                         "<html><head><title>news</title><meta http-equiv=\"refresh\" content=\"0;url=" +
                             target.toUtf8() + "\"></head><body>news</body></html>");
        MainMenuScreen* menu = p.start();
        QVERIFY(menu);
        QVERIFY(control<HtmlView>(menu, "webMain")->waitForLoad());
        const QString page = control<HtmlView>(menu, "webMain")->currentUrl();
        // 1.5 seconds gives the refresh time to happen before the test checks that nothing moved.
        QTest::qWait(1500);
        HtmlView::setExternalOpener(nullptr);
        QVERIFY(browser.isEmpty());
        QCOMPARE(control<HtmlView>(menu, "webMain")->currentUrl(), page);
        QCOMPARE(control<HtmlView>(menu, "webMain")->runScript(QStringLiteral("document.title")).toString(),
                 QStringLiteral("news"));
    }

    // Frames of the news page may show what lies in the HTML folder, nothing else.
    void newsFramesStayInTheHtmlFolder_data() {
        QTest::addColumn<QString>("src");
        QTest::addColumn<bool>("shown");
        QTest::newRow("beside it") << QStringLiteral("Frame.html") << true;
        QTest::newRow("system file") << QStringLiteral("file:///etc/passwd") << false;
        QTest::newRow("data folder") << QStringLiteral("../Data/Secret.html") << false;
        // @ROOT@ is replaced below with the file URL of the application folder's root, which gives
        // an absolute path outside the HTML folder.
        QTest::newRow("absolute outside") << QStringLiteral("@ROOT@/Data/Secret.html") << false;
        // Escape.html is a symbolic link in the HTML folder that points into Data; the row expects
        // it not to be shown although its name lies in the HTML folder.
        QTest::newRow("link out of the folder") << QStringLiteral("Escape.html") << false;
        QTest::newRow("web") << QStringLiteral("http://127.0.0.1:9/") << false;
    }
    void newsFramesStayInTheHtmlFolder() {
        QFETCH(QString, src);
        QFETCH(bool, shown);
        Program p;
        const QByteArray framePage = "<html><head><title>frame</title></head><body>frame</body></html>";
        p.app.writeBytes(QStringLiteral("\\HTML\\Frame.html"), framePage);
        p.app.writeBytes(QStringLiteral("\\Data\\Secret.html"), framePage);
        // QFile::link takes the existing file first and the new link's path second.
        QVERIFY(QFile::link(p.app.path(QStringLiteral("\\Data\\Secret.html")),
                            p.app.path(QStringLiteral("\\HTML\\Escape.html"))));
        src.replace(QLatin1String("@ROOT@"), QUrl::fromLocalFile(p.app.folder().root()).toString());
        p.app.writeBytes(QStringLiteral("\\HTML\\Topic.html"),
                         "<html><head><title>news</title></head><body><iframe src=\"" + src.toUtf8() +
                             "\"></iframe></body></html>");
        MainMenuScreen* menu = p.start();
        QVERIFY(menu);
        QVERIFY(control<HtmlView>(menu, "webMain")->waitForLoad());
        // The frame's own load is recorded in the page's resource timing when it happens.
        const auto frameLoads = [&] {
            return control<HtmlView>(menu, "webMain")
                ->runScript(QStringLiteral("performance.getEntriesByType('resource').filter(function(e){"
                                           "return e.initiatorType==='iframe';}).length"))
                .toInt();
        };
        // For a shown frame the test waits for its load; after a further pause the count must be
        // exactly 1 when shown and 0 otherwise, so a late load of a refused frame is also caught.
        if (shown)
            QTRY_COMPARE(frameLoads(), 1);
        QTest::qWait(500);
        QCOMPARE(frameLoads(), shown ? 1 : 0);
    }

    void hiddenGesture_data() {
        QTest::addColumn<Qt::MouseButton>("button");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<bool>("switchesOn");
        // Only the right button with Ctrl and Shift and no other modifier turns the switch on; the
        // left button, fewer modifiers and an added Alt do not.
        QTest::newRow("right + Ctrl + Shift")
            << Qt::RightButton << Qt::KeyboardModifiers(Qt::ControlModifier | Qt::ShiftModifier) << true;
        QTest::newRow("left + Ctrl + Shift")
            << Qt::LeftButton << Qt::KeyboardModifiers(Qt::ControlModifier | Qt::ShiftModifier) << false;
        QTest::newRow("right alone") << Qt::RightButton << Qt::KeyboardModifiers() << false;
        QTest::newRow("right + Ctrl")
            << Qt::RightButton << Qt::KeyboardModifiers(Qt::ControlModifier) << false;
        QTest::newRow("right + Ctrl + Shift + Alt")
            << Qt::RightButton
            << Qt::KeyboardModifiers(Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier) << false;
    }
    void hiddenGesture() {
        QFETCH(Qt::MouseButton, button);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(bool, switchesOn);
        Program p;
        MainMenuScreen* menu = p.start();
        QVERIFY(menu);
        ModMain& mod = p.context->mod();
        // The switches and the caution are reset after start, so each row begins from off.
        mod.OpCheckPdf = false;
        mod.OpCheckServer = false;
        control<QLabel>(menu, "lblDemoCaution")->hide();
        QTest::mousePress(control<QLabel>(menu, "lblCopyRight"), button, modifiers, QPoint(300, 8));
        QTest::mouseRelease(control<QLabel>(menu, "lblCopyRight"), button, modifiers, QPoint(300, 8));
        // The gesture sets only OpCheckServer, and the caution's visibility follows it; OpCheckPdf
        // stays off in every row.
        QCOMPARE(mod.OpCheckServer, switchesOn);
        QVERIFY(!mod.OpCheckPdf);
        QCOMPARE(control<QLabel>(menu, "lblDemoCaution")->isVisible(), switchesOn);
    }

    void menuEntriesMoveByPosition() {
        Program p;
        MainMenuScreen* menu = p.start();
        QVERIFY(menu);
        // The menu is moved, so the position the next screen takes can be compared with it.
        menu->move(123, 87);
        const QPoint where = menu->pos();

        // Each menu entry hides the current window and shows its target at the same position.
        control<PictureButton>(menu, "lblMOSetting")->click();
        PharmacySettingsScreen* setting = p.context->pharmacySettingsScreen();
        QVERIFY(setting->isVisible());
        QVERIFY(!menu->isVisible());
        QCOMPARE(setting->pos(), where);
        // The settings screen's loadTimer is already running right after the click.
        QVERIFY(setting->findChild<QTimer*>(QStringLiteral("loadTimer"))->isActive());

        setting->move(40, 30);
        setting->findChild<PictureButton*>(QStringLiteral("lblMOMenu"))->click();
        QVERIFY(menu->isVisible());
        QVERIFY(!setting->isVisible());
        // Going back, the menu takes the settings screen's new position, 40,30.
        QCOMPARE(menu->pos(), setting->pos());

        menu->move(200, 10);
        control<PictureButton>(menu, "lblMOList")->click();
        QVERIFY(p.context->searchScreen()->isVisible());
        QVERIFY(!menu->isVisible());
        QCOMPARE(p.context->searchScreen()->pos(), menu->pos());
        // moveTo with the menu leaves the search screen and shows the menu again.
        p.context->searchScreen()->moveTo(menu);
        QVERIFY(menu->isVisible());

        control<PictureButton>(menu, "lblMOBichiku")->click();
        StockpileScreen* stock = p.context->stockpileScreen();
        QVERIFY(stock->isVisible());
        QVERIFY(!menu->isVisible());
        QCOMPARE(stock->pos(), menu->pos());
        // The stockpile screen starts its renderTimer, and its webMain is not yet visible within
        // it at this point.
        QVERIFY(stock->findChild<QTimer*>(QStringLiteral("renderTimer"))->isActive());
        QVERIFY(!control<HtmlView>(stock, "webMain")->isVisibleTo(stock));
        // Windows are reused, never rebuilt by navigation.
        QCOMPARE(p.context->pharmacySettingsScreen(), setting);
        // No navigation called the end hook.
        QVERIFY(p.ends == 0);
    }

    void decliningTheUpdateChangesNothing() {
        Program p;
        MainMenuScreen* menu = p.start();
        QVERIFY(menu);
        QVERIFY(control<HtmlView>(menu, "webMain")->waitForLoad());
        // The queued No answers the confirmation box, so the menu stays on the news page.
        MessageBoxes::queueAnswer(QMessageBox::No);
        control<PictureButton>(menu, "lblMOUpdate")->click();
        const auto box = MessageBoxes::last();
        QCOMPARE(box.title, QStringLiteral("更新の確認"));
        // The text must match exactly, CRLF line breaks included.
        QCOMPARE(box.text,
                 QStringLiteral(
                     "データの内容が更新されます。\r\nインターネット経由でデータを更新します。よろしいで"
                     "すか？\r\n(通信環境により数分から十数分程度かかります)"));
        QCOMPARE(box.buttons, QMessageBox::Yes | QMessageBox::No);
        QCOMPARE(box.defaultButton, QMessageBox::No);
        QCOMPARE(box.icon, QMessageBox::Information);
        QVERIFY(menu->isVisible());
        QVERIFY(control<HtmlView>(menu, "webMain")->currentUrl().endsWith(QLatin1String("/Topic.html")));
    }

    void newsPageIsReadAgainFromDisk() {
        Program p;
        MainMenuScreen* menu = p.start();
        QVERIFY(menu);
        QVERIFY(control<HtmlView>(menu, "webMain")->waitForLoad());
        // The file changes on disk after the first load; reloadNews must read it again, and
        // QTRY_COMPARE polls until the new text appears, guarding against a missing element.
        p.app.writeBytes(QStringLiteral("\\HTML\\Topic.html"),
                         "<html><body><p id=\"n\">fresh news</p></body></html>\r\n");
        menu->reloadNews();
        QTRY_COMPARE(control<HtmlView>(menu, "webMain")
                         ->runScript(QStringLiteral("document.getElementById('n') ? "
                                                    "document.getElementById('n').textContent : ''"))
                         .toString(),
                     QStringLiteral("fresh news"));
    }

    void closingAsks_data() {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<bool>("asks");
        // Every screen except the detail screen asks before ending; the detail screen closes
        // without asking and the menu is shown.
        QTest::newRow("menu") << QStringLiteral("frmMain") << true;
        QTest::newRow("search") << QStringLiteral("frmList") << true;
        QTest::newRow("pharmacy") << QStringLiteral("frmSetting") << true;
        QTest::newRow("stockpile") << QStringLiteral("frmDetail2") << true;
        QTest::newRow("detail") << QStringLiteral("frmDetail") << false;
    }
    void closingAsks() {
        QFETCH(QString, screen);
        QFETCH(bool, asks);
        Program p;
        QVERIFY(p.start());
        Screen* window = screenNamed(*p.context, screen);
        window->show();
        // Boxes from start-up are cleared, so only the box of this close is counted.
        MessageBoxes::clear();

        // Cancel is queued first: the box appears, the hook is not called and the window stays
        // visible.
        MessageBoxes::queueAnswer(QMessageBox::Cancel);
        window->closeByUser();
        QCOMPARE(p.ends, 0);
        if (!asks) {
            QVERIFY(MessageBoxes::shown().isEmpty());
            QVERIFY(!window->isVisible());
            QVERIFY(p.context->mainWindow()->isVisible());
            return;
        }
        QCOMPARE(MessageBoxes::shown().size(), 1);
        const auto box = MessageBoxes::last();
        QCOMPARE(box.title, QStringLiteral("終了確認"));
        QCOMPARE(box.text, QStringLiteral("終了してもよろしいですか？"));
        QCOMPARE(box.buttons, QMessageBox::Ok | QMessageBox::Cancel);
        QCOMPARE(box.defaultButton, QMessageBox::Cancel);
        QCOMPARE(box.icon, QMessageBox::Information);
        QVERIFY(window->isVisible());
        QVERIFY(p.context->mainWindow()); // the program and its windows are still there

        // OK ends the program although other windows exist hidden.
        QVERIFY(p.context->pharmacySettingsScreen()->isHidden() ||
                window == p.context->pharmacySettingsScreen());
        // OK on a second close calls the end hook once, and the context then reports that it is
        // ending.
        MessageBoxes::queueAnswer(QMessageBox::Ok);
        window->closeByUser();
        QCOMPARE(p.ends, 1);
        QVERIFY(p.context->ending());
    }

    void closingForOtherReasonsAsksNothing() {
        Program p;
        MainMenuScreen* menu = p.start();
        QVERIFY(menu);
        MessageBoxes::clear();
        menu->close(); // not the user's close control
        // Only closeByUser asks; a plain close hides the window with no box and no call of the end
        // hook.
        QVERIFY(MessageBoxes::shown().isEmpty());
        QVERIFY(!menu->isVisible());
        QCOMPARE(p.ends, 0);
    }
};

TANSY_GUI_TEST_MAIN(TestMainMenuScreen)
#include "test_mainmenuscreen.moc"
