// The HTML pane runs no script of a page: inline scripts, event handlers and javascript: links
// stay inert, whether the page is written or loaded from a file.
#include "app/gui/HtmlView.h"
#include "support/GuiTest.h"
#include "support/TempAppFolder.h"

#include <QFile>
#include <QTest>

namespace {

const QString kScriptPage = QStringLiteral(
    "<html><head><title>safe</title>"
    "<script>document.title='inline'; document.documentElement.setAttribute('data-ran','inline');</script>"
    "</head><body onload=\"document.title='onload'\">"
    "<img src=\"missing.png\" onerror=\"document.title='onerror'\">"
    "<p id=\"p\">text</p>"
    "<script>document.getElementById('p').textContent='changed';</script>"
    "</body></html>");

} // namespace

class TestHtmlViewNoScript : public QObject {
    Q_OBJECT

    static void checkInert(HtmlView& view) {
        QTest::qWait(300);
        QCOMPARE(view.runScript(QStringLiteral("document.title")).toString(), QStringLiteral("safe"));
        QCOMPARE(view.runScript(QStringLiteral("document.getElementById('p').textContent")).toString(),
                 QStringLiteral("text"));
        QVERIFY(
            !view.runScript(QStringLiteral("document.documentElement.hasAttribute('data-ran')")).toBool());
    }

private Q_SLOTS:
    void writtenPageRunsNoScript() {
        HtmlView view;
        view.resize(600, 400);
        view.show();
        view.clearDocument();
        view.openDocument();
        view.write(kScriptPage);
        view.closeDocument();
        QVERIFY(view.waitForLoad());
        checkInert(view);
        // The check can see a change: the program's own script still reaches the page.
        view.runScript(QStringLiteral("document.title='by the program'"));
        QCOMPARE(view.runScript(QStringLiteral("document.title")).toString(),
                 QStringLiteral("by the program"));
    }

    void loadedFileRunsNoScript() {
        TempAppFolder app;
        const QString path = app.path(QStringLiteral("\\HTML\\script.html"));
        app.writeBytes(QStringLiteral("\\HTML\\script.html"), kScriptPage.toUtf8());
        HtmlView view;
        view.resize(600, 400);
        view.show();
        view.navigate(path);
        QVERIFY(view.waitForLoad());
        checkInert(view);
    }
};

TANSY_GUI_TEST_MAIN(TestHtmlViewNoScript)
#include "test_htmlview_noscript.moc"
