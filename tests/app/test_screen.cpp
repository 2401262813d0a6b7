#include "app/gui/HtmlView.h"
#include "app/gui/PictureButton.h"
#include "detail/gui/DetailScreen.h"
#include "search/gui/SearchScreen.h"
#include "shell/gui/AppWindows.h"
#include "shell/gui/MainMenuScreen.h"
#include "shell/gui/Startup.h"
#include "stockpile/gui/StockpileScreen.h"
#include "support/Controls.h"
#include "support/GuiTest.h"
#include "support/TempAppFolder.h"

#include <QAbstractButton>
#include <memory>

namespace {

Screen* screenNamed(AppWindows& context, const QString& name) {
    if (name == QLatin1String("frmMain"))
        return context.mainWindow();
    if (name == QLatin1String("frmList"))
        return context.searchScreen();
    if (name == QLatin1String("frmDetail"))
        return context.detailScreen();
    return context.stockpileScreen();
}

} // namespace

class TestScreen : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { MessageBoxes::clear(); }

    // Every screen can grow and be maximised; its page pane takes the room, the rest stays where
    // the background picture draws it.
    void panesTakeTheExtraRoom_data() {
        QTest::addColumn<QString>("screen");
        QTest::newRow("menu") << QStringLiteral("frmMain");
        QTest::newRow("search") << QStringLiteral("frmList");
        QTest::newRow("detail") << QStringLiteral("frmDetail");
        QTest::newRow("stockpile") << QStringLiteral("frmDetail2");
    }
    void panesTakeTheExtraRoom() {
        QFETCH(QString, screen);
        TempAppFolder app;
        AppWindows context(app.folder());
        context.setEndProgramHook([] {});
        Screen* s = screenNamed(context, screen);
        QVERIFY(s->windowFlags() & Qt::WindowMaximizeButtonHint);
        QCOMPARE(s->minimumSize(), QSize(Screen::kWidth, Screen::kHeight));
        QVERIFY(s->maximumSize().width() > 4000);
        auto* pane = s->findChild<HtmlView*>(QStringLiteral("webMain"));
        QVERIFY(pane);
        const QRect before = pane->geometry();
        QList<QPair<QWidget*, QRect>> fixed;
        for (QAbstractButton* b : s->findChildren<QAbstractButton*>())
            fixed.append({b, b->geometry()});

        s->show();
        s->resize(Screen::kWidth + 300, Screen::kHeight + 200);
        QTRY_COMPARE(s->size(), QSize(Screen::kWidth + 300, Screen::kHeight + 200));
        QCOMPARE(pane->geometry(), before.adjusted(0, 0, 300, 200));
        QVERIFY(s->rect().contains(pane->geometry()));
        for (const auto& [widget, place] : fixed)
            QCOMPARE(widget->geometry(), place);

        // Back to the smallest size, back to the drawn layout.
        s->resize(Screen::kWidth, Screen::kHeight);
        QTRY_COMPARE(pane->geometry(), before);
        s->hide();
    }

    // The screens act as one window: each takes the place and size of the one it replaces, and
    // the next run opens where the last one ended.
    void placeAndSizeSurviveARestart() {
        TempAppFolder app;
        const QRect place(60, 50, Screen::kWidth + 250, Screen::kHeight + 120);
        {
            AppWindows context(app.folder());
            context.setEndProgramHook([] {});
            QVERIFY(Startup::run(context));
            MainMenuScreen* menu = context.mainWindow();
            menu->setGeometry(place);
            QTRY_COMPARE(menu->geometry(), place);
            control<PictureButton>(menu, "lblMOList")->click();
            SearchScreen* list = context.searchScreen();
            QVERIFY(list->isVisible());
            QCOMPARE(list->geometry(), place);
            // The program ends with the search screen still on screen.
        }
        AppWindows again(app.folder());
        again.setEndProgramHook([] {});
        QVERIFY(Startup::run(again));
        QTRY_COMPARE(again.mainWindow()->geometry(), place);
    }
};

TANSY_GUI_TEST_MAIN(TestScreen)
#include "test_screen.moc"
