/*
 * Exercises HtmlView, which shows pages written through clearDocument, openDocument, write and
 * closeDocument, or passed whole to showPage. The tests read form checkboxes back in document
 * order and check that asynchronous form answers reach only live receivers of the current page.
 * They intercept QVDetail link clicks through setBeforeNavigate and decode the values they carry.
 * They also check that relative pictures resolve through the base tag and that showWhenLoaded
 * keeps the pane hidden until the newest page has loaded. The remaining checks cover RowGroups
 * pages built lazily and in order, pages that cannot be written, and pages over two megabytes.
 */
#include "app/PageTemplates.h"
#include "app/PageText.h"
#include "app/RowGroups.h"
#include "app/gui/HtmlView.h"
#include "support/FileSizeLimit.h"
#include "support/FormAnswer.h"
#include "support/GuiTest.h"
#include "support/ShowRecorder.h"
#include "support/TempAppFolder.h"

#include <QDir>
#include <QImage>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineView>

namespace {

// Writes a table of rows copies of one row marked with marker, then a final cell with id last
// holding the marker, so a test can tell which page finished loading. It does not wait for the
// load.
void writePage(HtmlView& view, const QString& marker, int rows) {
    view.clearDocument();
    view.openDocument();
    view.write(QStringLiteral("<html><body><table>"));
    const QString row =
        QStringLiteral("<tr><td>%1</td><td>アスピリン錠１００ｍｇ「テスト」</td></tr>").arg(marker);
    for (int i = 0; i < rows; ++i)
        view.write(row);
    view.write(QStringLiteral("<tr><td id=\"last\">%1</td></tr></table></body></html>").arg(marker));
    view.closeDocument();
}

} // namespace

class TestHtmlView : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void formCheckboxesInDocumentOrder() {
        HtmlView view;
        view.resize(600, 400);
        view.show();
        view.clearDocument();
        view.openDocument();
        view.write(QStringLiteral("<html><body><form name=\"regform\"><table>"));
        view.write(QStringLiteral("<tr><td><input type=\"checkbox\" name=\"112/a/b\" checked></td></tr>"));
        view.write(QStringLiteral("<tr><td><input type=\"checkbox\" name=\"112/a/c\"></td></tr>"));
        view.write(QStringLiteral("</table></form></body></html>"));
        view.closeDocument();
        QVERIFY(view.waitForLoad());
        // readFormAnswer returns each checkbox's name and checked state in document order.
        const auto form = readFormAnswer(view, QStringLiteral("regform"));
        QVERIFY(form.has_value());
        QCOMPARE(form->size(), 2);
        QCOMPARE(form->at(0).name, QStringLiteral("112/a/b"));
        QVERIFY(form->at(0).checked);
        QCOMPARE(form->at(1).name, QStringLiteral("112/a/c"));
        QVERIFY(!form->at(1).checked);
        // A form name not found in the page yields an empty optional rather than an empty list.
        QVERIFY(!readFormAnswer(view, QStringLiteral("other")).has_value());
    }

    // The form's answer comes later, never inside the call, and only to whom may still hear it:
    // not to a receiver that is gone, not from a view that is gone, and not as the boxes of a
    // page that another one has replaced.
    void formAnswerComesLaterAndOnlyToTheLiving_data() {
        // meanwhile is what happens between the call and its answer. answered says whether the
        // callback runs, and hasForm whether it receives elements.
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<bool>("answered");
        QTest::addColumn<bool>("hasForm");
        QTest::newRow("nothing") << "nothing" << true << true;
        QTest::newRow("receiver gone") << "receiver gone" << false << false;
        QTest::newRow("view gone") << "view gone" << false << false;
        // The answer still comes, but with no elements, since the page it was asked for is gone.
        QTest::newRow("page replaced") << "page replaced" << true << false;
        // A read asked for before the load finishes still gets the form.
        QTest::newRow("read while loading") << "loading" << true << true;
    }
    void formAnswerComesLaterAndOnlyToTheLiving() {
        QFETCH(QString, meanwhile);
        QFETCH(bool, answered);
        QFETCH(bool, hasForm);
        auto view = std::make_unique<HtmlView>();
        view->resize(600, 400);
        view->show();
        const QString form = QStringLiteral("<html><body><form name=\"regform\"><input type=\"checkbox\" "
                                            "name=\"112/a/b\" checked></form></body></html>");
        QVERIFY(view->showPage(form));
        if (meanwhile != QLatin1String("loading"))
            QVERIFY(view->waitForLoad());
        auto receiver = std::make_unique<QObject>();
        int calls = 0;
        std::optional<QVector<HtmlView::FormElement>> got;
        // The callback is tied to receiver, which is how destroying the receiver can silence it.
        view->readForm(QStringLiteral("regform"), receiver.get(),
                       [&](std::optional<QVector<HtmlView::FormElement>> elements) {
                           ++calls;
                           got = std::move(elements);
                       });
        // No call yet proves the answer never arrives inside readForm.
        QCOMPARE(calls, 0);
        if (meanwhile == QLatin1String("receiver gone"))
            receiver.reset();
        else if (meanwhile == QLatin1String("view gone"))
            view.reset();
        else if (meanwhile == QLatin1String("page replaced"))
            QVERIFY(view->showPage(form));
        // The test waits up to 20 seconds for the expected single call.
        if (answered) {
            QTRY_COMPARE_WITH_TIMEOUT(calls, 1, 20000);
        } else {
            // Longer than any answer takes on a page this small.
            QTest::qWait(1500);
        }
        // A further 200 ms would catch a second, duplicate call.
        QTest::qWait(200);
        QCOMPARE(calls, answered ? 1 : 0);
        QCOMPARE(got.has_value(), hasForm);
        if (hasForm) {
            QCOMPARE(got->size(), 1);
            QCOMPARE(got->at(0).name, QStringLiteral("112/a/b"));
            QVERIFY(got->at(0).checked);
        }
    }

    void linkClickIsReportedAndVetoed() {
        HtmlView view;
        view.resize(600, 400);
        view.show();
        QStringList seen;
        // The callback vetoes only QVDetail links, reporting the URL it saw.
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
        // Mouse events go to the web view's focus proxy, which is the widget that actually
        // receives input.
        QWidget* target = view.view()->focusProxy();
        QVERIFY(target);
        QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(50, 50));
        QTRY_COMPARE(seen.size(), 1);
        // The reported URL does not start with the href: the scheme text appears in lower case
        // after a prefix, with its percent escapes kept.
        QVERIFY(!seen[0].startsWith(QLatin1String("qvdetail:"), Qt::CaseInsensitive));
        QVERIFY(seen[0].endsWith(QLatin1String("qvdetail:112/%2Fa%20b")));
        QTest::qWait(200);
        // An unchanged URL shows that the veto stopped the navigation.
        QCOMPARE(view.currentUrl(), before);
    }

    void baseTagResolvesRelativePictures() {
        TempAppFolder app;
        QDir(app.folder().root()).mkpath(QStringLiteral("HTML/img dir"));
        // Pictures of 7 and 11 pixels wide let each one be told apart by its natural width.
        QImage picture(7, 5, QImage::Format_RGB32);
        picture.fill(Qt::darkGreen);
        QVERIFY(picture.save(app.path(QStringLiteral("\\HTML\\pic.png"))));
        // A folder and file name with spaces, referenced percent-encoded below, check that escaped
        // relative paths resolve too.
        QVERIFY(picture.scaled(11, 3).save(app.path(QStringLiteral("\\HTML\\img dir\\pic 2.png"))));
        const PageTemplates templates = PageTemplates::load(app.folder());
        HtmlView view;
        view.resize(753, 300);
        view.show();
        // As the screens build their pages: top template, base tag, rows, bottom template.
        view.clearDocument();
        view.openDocument(QStringLiteral("text/html"));
        view.write(templates.listTop());
        view.write(PageText::baseTag(app.folder()));
        view.write(QStringLiteral("<tr><td><img id=\"a\" src=\"HTML/pic.png\"></td><td>"
                                  "<img id=\"b\" src=\"HTML/img%20dir/pic%202.png\"></td>"
                                  "<td><img id=\"c\" src=\"HTML/none.png\"></td><td></td><td></td></tr>"));
        view.write(templates.listBottom());
        view.closeDocument();
        QVERIFY(view.waitForLoad());
        // Returns -1 until the image element exists and has completed, then its natural width.
        const auto width = [&](const char* id) {
            return view
                .runScript(QStringLiteral("(function(){var i=document.getElementById('%1');"
                                          "return i && i.complete ? i.naturalWidth : -1;})()")
                               .arg(QLatin1String(id)))
                .toInt();
        };
        QTRY_COMPARE(width("a"), 7);
        QTRY_COMPARE(width("b"), 11);
        QCOMPARE(width("c"), 0); // a missing picture stays missing: the check above can fail
    }

    // The names hold characters that are special in URLs, in HTML, or in the colon-and-slash split
    // the screens use.
    void linkValuesArriveIntact_data() {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("name");
        QTest::newRow("plain") << QStringLiteral("114") << QStringLiteral("アスピリン");
        QTest::newRow("slash") << QStringLiteral("114") << QStringLiteral("a/b/c");
        QTest::newRow("percent") << QStringLiteral("114") << QStringLiteral("5%ブドウ糖 %2F");
        QTest::newRow("hash and question") << QStringLiteral("114") << QStringLiteral("x#y?z=1");
        QTest::newRow("ampersand and quote") << QStringLiteral("114") << QStringLiteral("A&B \"C\" &amp;");
        QTest::newRow("angle bracket") << QStringLiteral("114") << QStringLiteral("<b>塩酸</b>");
        QTest::newRow("spaces at both ends") << QStringLiteral(" 114 ") << QStringLiteral("  ラベタロール  ");
        QTest::newRow("colon") << QStringLiteral("114") << QStringLiteral("a:b:QVDetail:c");
        QTest::newRow("kanji and all of it")
            << QStringLiteral("２１４") << QStringLiteral(" 塩酸/ジルチアゼム%#?&\"<:　徐放 ");
    }
    void linkValuesArriveIntact() {
        QFETCH(QString, number);
        QFETCH(QString, name);
        HtmlView view;
        view.resize(600, 200);
        view.show();
        QStringList seen;
        view.setBeforeNavigate([&](const QString& url, bool& cancel) {
            // indexOf above zero matches only URLs where the scheme text follows a prefix, as
            // reported in the click test.
            if (url.toLower().indexOf(QLatin1String("qvdetail:")) > 0) {
                seen.append(url);
                cancel = true;
            }
        });
        // The number and the name are percent-encoded separately, so any slash or colon inside
        // them becomes an escape and the one literal slash separates them.
        const QString href = QStringLiteral("QVDetail:") +
                             QString::fromLatin1(QUrl::toPercentEncoding(number)) + QLatin1Char('/') +
                             QString::fromLatin1(QUrl::toPercentEncoding(name));
        view.clearDocument();
        view.openDocument();
        view.write(QStringLiteral("<html><body style=\"margin:0\"><a href=\"") + href +
                   QStringLiteral("\" style=\"display:block;width:300px;height:100px\">") +
                   PageText::escape(name) + QStringLiteral("</a></body></html>"));
        view.closeDocument();
        QVERIFY(view.waitForLoad());
        const QString before = view.currentUrl();
        QTest::mouseClick(view.view()->focusProxy(), Qt::LeftButton, {}, QPoint(50, 50));
        QTRY_COMPARE(seen.size(), 1);
        // What the screens do: the text after the last ":", split at its first "/", decoded.
        const QString text = seen[0].mid(seen[0].lastIndexOf(QLatin1Char(':')) + 1);
        const qsizetype slash = text.indexOf(QLatin1Char('/'));
        QVERIFY(slash >= 0);
        // The percent escapes are decoded as UTF-8 bytes, so kanji and spaces at both ends come
        // back exactly.
        QCOMPARE(QUrl::fromPercentEncoding(text.left(slash).toUtf8()), number);
        QCOMPARE(QUrl::fromPercentEncoding(text.mid(slash + 1).toUtf8()), name);
        QTest::qWait(100);
        QCOMPARE(view.currentUrl(), before);
    }

    // A pane asked to come back when loaded stays hidden while the page is loading, also when an
    // earlier page's load ends in between, and shows the new page only.
    void showWhenLoadedWaitsForTheNewPage() {
        HtmlView view;
        view.resize(600, 400);
        view.show();
        writePage(view, QStringLiteral("old"), 10);
        QVERIFY(view.waitForLoad());
        const QUrl oldUrl = view.view()->page()->url();
        ShowRecorder recorder(&view);
        // Two 20,000-row pages are written back to back, so the first one's load is cut off by the
        // second.
        writePage(view, QStringLiteral("between"), 20000);
        writePage(view, QStringLiteral("new"), 20000); // the page in between is cut off: a stale end
        // Hides the pane while a load is running; it comes back only after the new page has
        // loaded.
        view.showWhenLoaded();
        QVERIFY(!view.isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(view.isVisible(), 60000);
        // The recorder saw exactly one show, with the load done and the newest page's URL.
        QCOMPARE(recorder.seen.size(), 1);
        QVERIFY(!recorder.seen[0].loading);
        QVERIFY(recorder.seen[0].url != oldUrl);
        QCOMPARE(recorder.seen[0].url, view.view()->page()->url());
        QCOMPARE(view.runScript(QStringLiteral("document.getElementById('last').textContent")).toString(),
                 QStringLiteral("new"));
        // 20,000 rows plus the closing row with id last.
        QCOMPARE(view.runScript(QStringLiteral("document.getElementsByTagName('tr').length")).toInt(), 20001);
        // Nothing loading: the pane comes back at once.
        view.hide();
        view.showWhenLoaded();
        QVERIFY(view.isVisible());
    }

    // A list in row groups: the view builds the first groups after the first screenful and every
    // other group once it comes near the view. Scrolled to the end, the last rows show; read, the
    // form has every element in order, whichever groups were built first; a page asked for
    // meanwhile gets none of an earlier page's groups. The browser reads the groups from their
    // file, or, where it may not read local files, gets them as script text.
    void rowGroupsArriveWholeAndInOrder_data() {
        // With ownPagesOnly the view may not read local files, so the groups must reach the page
        // as script text.
        QTest::addColumn<bool>("ownPagesOnly");
        QTest::newRow("from their file") << false;
        QTest::newRow("as script text") << true;
    }
    void rowGroupsArriveWholeAndInOrder() {
        QFETCH(bool, ownPagesOnly);
        const QString top = QStringLiteral("<html><body><form name=\"regform\"><table class=\"grid\">"
                                           "<colgroup><col style=\"width: 80px;\"></colgroup>");
        const QString bottom = QStringLiteral("</table></form></body></html>");
        // Builds a page of rows checkbox rows with every third one checked. Each cell holds an
        // apostrophe, a backslash, U+2028 and CRLF, all of which a script string literal must
        // escape.
        const auto page = [&](const QString& prefix, int rows) -> QString {
            RowGroups groups(top);
            QString text = top;
            for (int i = 0; i < rows; ++i) {
                groups.beforeRow(text);
                text += QStringLiteral("<tr id=\"%1%2\"><td><input type=\"checkbox\" name=\"%1/%2\"%3>"
                                       "'\\\u2028\r\n</td></tr>")
                            .arg(prefix)
                            .arg(i)
                            .arg(i % 3 ? QString() : QStringLiteral(" checked"));
            }
            groups.finish(text);
            return text + bottom;
        };
        HtmlView view;
        view.setOwnPagesOnly(ownPagesOnly);
        view.resize(600, 400);
        view.show();
        const int rows = 2345;
        const QString text = page(QStringLiteral("a"), rows);
        view.clearDocument();
        view.openDocument();
        view.write(text);
        view.closeDocument();
        view.showWhenLoaded();
        QVERIFY(view.waitForLoad(60000));
        QVERIFY(view.isVisible());
        // documentText returns exactly what was written, group markup included.
        QCOMPARE(view.documentText(), text);
        // Which way the groups came: the file's text, or script text where the file could not be read.
        QCOMPARE(view.runScript(QStringLiteral("window.tansy.from")).toString(),
                 ownPagesOnly ? QStringLiteral("text") : QStringLiteral("file"));
        // Far below the view, nothing is built yet; the end of the list is, once scrolled to.
        const auto exists = [&view](const QString& id) {
            return view.runScript(QStringLiteral("document.getElementById('%1') !== null").arg(id)).toBool();
        };
        // a0 is in the first screenful; a1500 lies far below and is not built yet.
        QVERIFY(exists(QStringLiteral("a0")));
        QVERIFY(!exists(QStringLiteral("a1500")));
        // Scrolling to the end builds the last group, but not the groups it scrolls past, so a1500
        // is still missing.
        view.runScript(QStringLiteral("window.scrollTo(0, document.documentElement.scrollHeight)"));
        QTRY_VERIFY_WITH_TIMEOUT(exists(QStringLiteral("a2344")), 10000);
        QVERIFY(!exists(QStringLiteral("a1500")));
        // The form answer still lists all 2345 checkboxes in order, though the middle groups were
        // never shown.
        const auto form = readFormAnswer(view, QStringLiteral("regform"));
        QVERIFY(form.has_value());
        QCOMPARE(form->size(), rows);
        for (int i = 0; i < rows; ++i) {
            QCOMPARE(form->at(i).name, QStringLiteral("a/%1").arg(i));
            QCOMPARE(form->at(i).checked, i % 3 == 0);
        }
        // This is the rows after the first screenful divided by the group size, rounded up.
        QCOMPARE(view.runScript(QStringLiteral("document.querySelectorAll('div.rows').length")).toInt(),
                 (rows - RowGroups::kFirstRows + RowGroups::kGroupRows - 1) / RowGroups::kGroupRows);
        // Signs a script literal must escape arrive as written, in the first screenful and in the
        // groups added after it.
        for (const char* id : {"a7", "a2000", "a2344"})
            QCOMPARE(
                view.runScript(
                        QStringLiteral("document.getElementById('%1').textContent").arg(QLatin1String(id)))
                    .toString(),
                QStringLiteral("'\\\u2028\n"));

        // A second page asked for while the first is still adding groups.
        view.clearDocument();
        view.openDocument();
        // With 30,000 rows, this page is still adding groups when the next page replaces it.
        view.write(page(QStringLiteral("b"), 30000));
        view.closeDocument();
        view.showWhenLoaded();
        // Its first screenful is there (the pane is back), its groups are on their way.
        QTRY_VERIFY_WITH_TIMEOUT(view.isVisible(), 60000);
        view.clearDocument();
        view.openDocument();
        view.write(page(QStringLiteral("c"), 120));
        view.closeDocument();
        QVERIFY(view.waitForLoad(60000));
        // The wait gives any late group from page b time to arrive before counting.
        QTest::qWait(300);
        // Exactly 120 rows and no element with an id starting with b: nothing of the earlier page
        // leaked in.
        QCOMPARE(view.runScript(QStringLiteral("document.getElementsByTagName('tr').length")).toInt(), 120);
        QCOMPARE(view.runScript(QStringLiteral("document.querySelectorAll('[id^=b]').length")).toInt(), 0);
    }

    // A page that cannot be written for the view is reported, never shown cut short: the pane
    // comes back with the page it had.
    void unwritablePageIsReported() {
        HtmlView view;
        view.resize(400, 300);
        view.show();
        QVERIFY(view.showPage(QStringLiteral("<html><body><p id=\"p\">first</p></body></html>")));
        QVERIFY(view.waitForLoad());
        QTRY_VERIFY(view.isVisible());
        const QString url = view.currentUrl();
        bool shown = true;
        {
            // While full lives the page cannot be written; the block ends it before the checks.
            FileSizeLimit full(8);
            shown = view.showPage(QStringLiteral("<html><body><p id=\"p\">second page</p></body></html>"));
        }
        // showPage reports the failure. The pane stays visible with the same URL and content, and
        // a message is ready for the user.
        QVERIFY(!shown);
        QVERIFY(view.isVisible());
        QVERIFY(view.documentText().contains(QStringLiteral("first")));
        QCOMPARE(view.currentUrl(), url);
        QCOMPARE(view.runScript(QStringLiteral("document.getElementById('p').textContent")).toString(),
                 QStringLiteral("first"));
        QVERIFY(!HtmlView::pageFailureMessage().isEmpty());
    }

    void largePageShows() {
        HtmlView view;
        view.show();
        view.clearDocument();
        view.openDocument();
        view.write(QStringLiteral("<html><body><table>"));
        const QString row = QStringLiteral("<tr><td>アスピリン錠１００ｍｇ「テスト」</td><td>10.5</td></tr>");
        // 60,000 rows put the document over two megabytes in UTF-8, which is checked before the
        // load.
        for (int rows = 0; rows < 60000; ++rows)
            view.write(row);
        view.write(QStringLiteral("<tr><td id=\"last\">end</td></tr></table></body></html>"));
        view.closeDocument();
        QVERIFY(view.documentText().toUtf8().size() > 2 * 1024 * 1024);
        QVERIFY(view.waitForLoad(60000));
        QCOMPARE(view.runScript(QStringLiteral("document.getElementById('last').textContent")).toString(),
                 QStringLiteral("end"));
        // 60,000 rows plus the row holding id last.
        QCOMPARE(view.runScript(QStringLiteral("document.getElementsByTagName('tr').length")).toInt(), 60001);
    }
};

TANSY_GUI_TEST_MAIN(TestHtmlView)
#include "test_htmlview.moc"
