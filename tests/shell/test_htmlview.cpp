/*
 * Tests HtmlView on a real web engine view. Each document is built with clearDocument,
 * openDocument, several write calls and closeDocument, and waitForLoad must succeed before the
 * page is queried. The tests cover reading a named form's checkboxes, the beforeNavigate callback
 * seeing and cancelling a link click, and a page of several megabytes that still loads every row.
 */
#include "shell/HtmlView.h"
#include "shell/PageText.h"
#include "support/GuiTest.h"
#include "support/TempAppFolder.h"

#include <QMouseEvent>
#include <QSignalSpy>
#include <QWebEngineView>

class TestHtmlView : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void formCheckboxesInDocumentOrder() {
        HtmlView view;
        view.resize(600, 400);
        view.show();
        // The order is clear, open, write the pieces, close; the load is awaited only after the
        // close.
        view.clearDocument();
        view.openDocument();
        view.write(QStringLiteral("<html><body><form name=\"regform\"><table>"));
        view.write(QStringLiteral("<tr><td><input type=\"checkbox\" name=\"112/a/b\" checked></td></tr>"));
        view.write(QStringLiteral("<tr><td><input type=\"checkbox\" name=\"112/a/c\"></td></tr>"));
        view.write(QStringLiteral("</table></form></body></html>"));
        view.closeDocument();
        QVERIFY(view.waitForLoad());
        // readForm gives the named form's inputs in document order with their names and checked
        // states, and no value when no form has that name.
        const auto form = view.readForm(QStringLiteral("regform"));
        QVERIFY(form.has_value());
        QCOMPARE(form->size(), 2);
        QCOMPARE(form->at(0).name, QStringLiteral("112/a/b"));
        QVERIFY(form->at(0).checked);
        QCOMPARE(form->at(1).name, QStringLiteral("112/a/c"));
        QVERIFY(!form->at(1).checked);
        QVERIFY(!view.readForm(QStringLiteral("other")).has_value());
    }

    void linkClickIsReportedAndVetoed() {
        HtmlView view;
        view.resize(600, 400);
        view.show();
        QStringList seen;
        // The callback cancels only the private scheme, matched case-insensitively because the
        // href is written in mixed case.
        view.setBeforeNavigate([&](const QString& url, bool& cancel) {
            if (url.contains(QLatin1String("qvdetail:"), Qt::CaseInsensitive)) {
                seen.append(url);
                cancel = true;
            }
        });
        view.clearDocument();
        view.openDocument();
        view.write(QStringLiteral("<html><body style=\"margin:0\"><a id=\"l\" href=\"QVDetail:112/%2Fa%20b\" "
                                  "style=\"display:block;width:300px;height:100px\">x</a></body></html>"));
        view.closeDocument();
        QVERIFY(view.waitForLoad());
        const QString before = view.currentUrl();
        // Mouse events go to the focus proxy, the child widget that receives input for the web
        // view; with no body margin, the point 50,50 lies inside the 300 by 100 block link.
        QWidget* target = view.view()->focusProxy();
        QVERIFY(target);
        QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(50, 50));
        QTRY_COMPARE(seen.size(), 1);
        // The reported URL has text before the scheme, yet it ends with the link exactly as
        // written, percent escapes kept.
        QVERIFY(!seen[0].startsWith(QLatin1String("qvdetail:"), Qt::CaseInsensitive));
        QVERIFY(seen[0].endsWith(QLatin1String("qvdetail:112/%2Fa%20b")));
        // After a pause the page must still be at its old URL, which shows that the cancel took
        // effect.
        QTest::qWait(200);
        QCOMPARE(view.currentUrl(), before);
    }

    void largePageShows() {
        HtmlView view;
        view.show();
        view.clearDocument();
        view.openDocument();
        view.write(QStringLiteral("<html><body><table>"));
        // Each row carries full-width Japanese text, so the UTF-8 size grows fast: 60000 rows pass
        // 2 MiB, as the check below confirms.
        const QString row = QStringLiteral("<tr><td>アスピリン錠１００ｍｇ「テスト」</td><td>10.5</td></tr>");
        for (int rows = 0; rows < 60000; ++rows)
            view.write(row);
        view.write(QStringLiteral("<tr><td id=\"last\">end</td></tr></table></body></html>"));
        view.closeDocument();
        // documentText is measured in UTF-8 bytes before the load is awaited.
        QVERIFY(view.documentText().toUtf8().size() > 2 * 1024 * 1024);
        // The large page gets a 60000 ms timeout.
        QVERIFY(view.waitForLoad(60000));
        QCOMPARE(view.runScript(QStringLiteral("document.getElementById('last').textContent")).toString(),
                 QStringLiteral("end"));
        // The 60000 written rows plus the closing row give 60001.
        QCOMPARE(view.runScript(QStringLiteral("document.getElementsByTagName('tr').length")).toInt(), 60001);
    }
};

TANSY_GUI_TEST_MAIN(TestHtmlView)
#include "test_htmlview.moc"
