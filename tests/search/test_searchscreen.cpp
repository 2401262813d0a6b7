#include "app/gui/HtmlView.h"
#include "app/gui/PictureButton.h"
#include "detail/gui/DetailScreen.h"
#include "detail/gui/NameBox.h"
#include "search/SearchEngine.h"
#include "search/gui/SearchScreen.h"
#include "shell/gui/AppWindows.h"
#include "shell/gui/MainMenuScreen.h"
#include "store/LineCodec.h"
#include "store/Record.h"
#include "support/Controls.h"
#include "support/GuiTest.h"
#include "support/ShowRecorder.h"
#include "support/TempAppFolder.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTimer>
#include <QWebEngineView>

namespace {

QString rec(const QString& category, const QString& name, const QString& brand, const QString& dosage = {}) {
    return TempAppFolder::databaseLine({{Record::RecordFlag, "1"},
                                        {Record::CategoryNo, category},
                                        {Record::GenericName, name},
                                        {Record::GenericNameKana, "カナ"},
                                        {Record::NewGenericName, name},
                                        {Record::BrandName, brand},
                                        {Record::DosageForm, dosage}});
}

// A generic name with every character a link or a page could trip over.
const QString kTricky = QStringLiteral("塩酸 a/b%2F#?:&<i>x");

// A generic name whose new-style name reads otherwise, for the kana rows.
QString renamed(const QString& category, const QString& name, const QString& newName, const QString& brand) {
    return TempAppFolder::databaseLine({{Record::RecordFlag, "1"},
                                        {Record::CategoryNo, category},
                                        {Record::GenericName, name},
                                        {Record::GenericNameKana, "カナ"},
                                        {Record::NewGenericName, newName},
                                        {Record::BrandName, brand}});
}

struct SearchFixture {
    TempAppFolder app;
    AppWindows context{app.folder()};
    SearchScreen* list = nullptr;
    QLineEdit* txtKeyword = nullptr;
    QCheckBox* chkCheckedSearch = nullptr;
    QPushButton* cmdSearch = nullptr;
    HtmlView* webMain = nullptr;
    QRadioButton* optKeywordMode(int mode) const {
        return control<QRadioButton>(list, "optKeywordMode", mode);
    }
    QPushButton* cmdIndex(int index) const { return control<QPushButton>(list, "cmdIndex", index); }
    QList<QPair<QString, QString>> opened;
    // Brand names of カ first; アスピリン twice, apart, so the generic-name modes list six runs.
    const QStringList records = {
        rec("114", "アスピリン", "カロナール錠"),       rec("232", "ファモチジン", "ガスター錠"),
        rec("449", "フェキソフェナジン", "アレグラ錠"), rec("114", "アスピリン", "バイアスピリン錠", "錠"),
        rec("999", kTricky, "トリッキー錠", "散"),      rec("112", "ブロチゾラム", "レンドルミン錠", "錠")};

    SearchFixture() {
        writeDatabase(records);
        context.loadTemplates();
        context.setEndProgramHook([] {});
        list = context.searchScreen();
        txtKeyword = control<QLineEdit>(list, "txtKeyword");
        chkCheckedSearch = control<QCheckBox>(list, "chkCheckedSearch");
        cmdSearch = control<QPushButton>(list, "cmdSearch");
        webMain = control<HtmlView>(list, "webMain");
        list->setDetailOpener([this](const QString& c, const QString& n) { opened.append({c, n}); });
        list->show();
        webMain->waitForLoad();
        MessageBoxes::clear();
    }
    // data1.txt (a first line that is no record, then the records) and the three index files
    // holding the records in the given order, as an update leaves them.
    void writeDatabase(const QStringList& lines) const {
        app.writeScrambled("\\Data\\data1.txt", QStringList{TempAppFolder::databaseLine({})} + lines);
        for (const char* name : {"\\Data\\data1o.txt", "\\Data\\data1n.txt", "\\Data\\data1h.txt"})
            app.writeScrambled(QString::fromLatin1(name), lines);
    }
    // A search shows its page once the pane has painted hidden: the pane comes back with the
    // page (or, after a message, with the page it had).
    bool searched() const {
        return QTest::qWaitFor([this] { return webMain->isVisible(); }, 20000);
    }
    QString page() const {
        searched();
        return webMain->documentText();
    }
    int linkCount() const {
        searched();
        // A vetoed link click reports a failed load while the page stays; only wait for quiet.
        webMain->waitForLoad();
        webMain->buildAllRowGroups();
        const QVariant n = webMain->runScript(QStringLiteral("document.links.length"));
        return n.isValid() ? n.toInt() : -1;
    }
    void clickLink(int index) const {
        QVERIFY(webMain->waitForLoad());
        const QVariantList at =
            webMain
                ->runScript(QStringLiteral("(function(){var r=document.links[%1].getBoundingClientRect();"
                                           "return [r.left+3,r.top+r.height/2];})()")
                                .arg(index))
                .toList();
        QCOMPARE(at.size(), 2);
        QWidget* target = webMain->view()->focusProxy();
        QVERIFY(target);
        QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(at[0].toInt(), at[1].toInt()));
    }
};

} // namespace

class TestSearchScreen : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void controls() {
        SearchFixture s;
        QCOMPARE(s.list->windowTitle(), QStringLiteral("検索 - タンジー"));
        QCOMPARE(s.list->size(), QSize(1024, 700)); // the smallest; the window may grow
        // The keyword modes are the only options: the index set they choose has no controls.
        QCOMPARE(s.list->findChildren<QRadioButton*>().size(), 5);
        QCOMPARE(s.optKeywordMode(2)->text(), QStringLiteral("薬効番号(3桁のみ)"));
        QCOMPARE(s.optKeywordMode(3)->pos(), QPoint(40, 96));
        QVERIFY(s.optKeywordMode(3)->isChecked());
        QCOMPARE(s.cmdSearch->text(), QStringLiteral("検　索"));
        QCOMPARE(s.list->findChildren<QPushButton*>(QRegularExpression(QStringLiteral("^cmdIndex_"))).size(),
                 53);
        // The kana buttons stand apart from each other, left of the result pane.
        for (int i = 0; i < 53; ++i) {
            const QRect r = s.cmdIndex(i)->geometry();
            QVERIFY(r.right() < s.webMain->x());
            for (int j = i + 1; j < 53; ++j)
                QVERIFY(!r.intersects(s.cmdIndex(j)->geometry()));
        }
        QCOMPARE(s.cmdIndex(36)->text(), QStringLiteral("ユ"));
        QCOMPARE(s.cmdIndex(36)->pos(), QPoint(120, s.cmdIndex(35)->y()));
        QCOMPARE(s.cmdIndex(37)->pos(), QPoint(200, s.cmdIndex(35)->y()));
        QCOMPARE(s.cmdIndex(43)->text(), QStringLiteral("ワ"));
        QCOMPARE(s.cmdIndex(43)->pos(), QPoint(40, 496));
        QCOMPARE(s.cmdIndex(44)->text(), QStringLiteral("ア行"));
        QCOMPARE(s.cmdIndex(52)->text(), QStringLiteral("ラ行"));
        QCOMPARE(s.cmdIndex(52)->pos(), QPoint(160, 624));
        // At start the set is the one a click on the selected 一般名 gives.
        QCOMPARE(s.list->indexSet(), int(SearchEngine::OldGenericNameSet));
        // The busy caption lies beneath the result pane.
        const QObjectList children = s.list->children();
        QWidget* caption = control<QLabel>(s.list, "Label3")->parentWidget();
        QVERIFY(caption != s.list);
        QVERIFY(s.webMain->geometry().contains(caption->geometry()));
        QVERIFY(children.indexOf(caption) >= 0);
        QVERIFY(children.indexOf(caption) < children.indexOf(s.webMain));
        for (QLabel* busy : {control<QLabel>(s.list, "Label3"), control<QLabel>(s.list, "Label4"),
                             control<QLabel>(s.list, "Label5")}) {
            QCOMPARE(busy->text(), QStringLiteral("検索中..."));
            QCOMPARE(busy->parentWidget(), caption);
        }
    }

    // The keyword box takes the typing at once; Tab goes from the search controls to the results
    // without the 53 kana buttons in between.
    void keyboardReachesKeywordAndResults() {
        SearchFixture s;
        QCOMPARE(s.list->focusWidget(), s.txtKeyword);
        QWidget* w = s.txtKeyword;
        QStringList passed;
        for (int step = 0; step < 10 && !(w == s.webMain || s.webMain->isAncestorOf(w)); ++step) {
            do
                w = w->nextInFocusChain();
            while (!(w->focusPolicy() & Qt::TabFocus) || !w->isVisibleTo(s.list));
            passed.append(w->objectName());
        }
        QVERIFY2(w == s.webMain || s.webMain->isAncestorOf(w), qPrintable(passed.join(QLatin1Char(' '))));
        QVERIFY2(passed.size() <= 4, qPrintable(passed.join(QLatin1Char(' '))));
        for (const QString& name : qAsConst(passed))
            QVERIFY2(!name.startsWith(QLatin1String("cmdIndex")), qPrintable(name));
        // Back from the menu, the keyword box has it again.
        s.chkCheckedSearch->setFocus();
        control<PictureButton>(s.list, "lblMOMenu")->click();
        control<PictureButton>(s.context.mainWindow(), "lblMOList")->click();
        QCOMPARE(s.list->focusWidget(), s.txtKeyword);
    }

    // The next run opens the search as the last one left it: mode, its index set, keyword.
    void lastModeAndKeywordSurviveARestart() {
        SearchFixture s;
        s.optKeywordMode(SearchEngine::BrandNameMode)->click();
        s.txtKeyword->setText(QStringLiteral("ガスター"));
        s.cmdSearch->click();
        QVERIFY(s.searched());
        const int indexSet = s.list->indexSet();
        QVERIFY(indexSet != SearchEngine::OldGenericNameSet);

        AppWindows again(s.app.folder());
        again.setEndProgramHook([] {});
        SearchScreen* list = again.searchScreen();
        list->show();
        QVERIFY(control<QRadioButton>(list, "optKeywordMode", SearchEngine::BrandNameMode)->isChecked());
        QCOMPARE(list->indexSet(), indexSet);
        QCOMPARE(control<QLineEdit>(list, "txtKeyword")->text(), QStringLiteral("ガスター"));
        list->hide();
    }

    // Only a click on a keyword mode changes the index set.
    void keywordModeClickSetsIndexSet_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("set");
        QTest::newRow("新一般名") << 0 << 0;
        QTest::newRow("販売名") << 1 << 1;
        QTest::newRow("薬効番号") << 2 << 0;
        QTest::newRow("一般名") << 3 << 2;
        QTest::newRow("会社名") << 4 << 1;
    }
    void keywordModeClickSetsIndexSet() {
        QFETCH(int, mode);
        QFETCH(int, set);
        SearchFixture s;
        // Start from a set the click must move away from.
        QRadioButton* other =
            s.optKeywordMode(set == 2 ? SearchEngine::NewGenericNameMode : SearchEngine::GenericNameMode);
        QTest::mouseClick(other, Qt::LeftButton, {}, other->rect().center());
        QVERIFY(s.list->indexSet() != set);
        QRadioButton* option = s.optKeywordMode(mode);
        QTest::mouseClick(option, Qt::LeftButton, {}, option->rect().center());
        QVERIFY(option->isChecked());
        QCOMPARE(s.list->keywordMode(), mode);
        QCOMPARE(s.list->indexSet(), set);
        // Selecting without a click leaves the set alone.
        s.optKeywordMode((mode + 1) % 5)->setChecked(true);
        QCOMPARE(s.list->indexSet(), set);
    }

    // Type a keyword, press Enter, read the page, follow a link.
    void enterSearchAndFollowLink() {
        SearchFixture s;
        // Japanese arrives committed from the input method.
        s.txtKeyword->setFocus();
        QInputMethodEvent input;
        input.setCommitString(QStringLiteral("塩酸"));
        QCoreApplication::sendEvent(s.txtKeyword, &input);
        QCOMPARE(s.txtKeyword->text(), QStringLiteral("塩酸"));
        QTest::keyClick(s.txtKeyword, Qt::Key_Return);
        QTRY_VERIFY(s.webMain->isVisible());
        const QString page = s.page();
        QVERIFY(page.startsWith(s.context.templates().listTop()));
        QVERIFY(page.endsWith(s.context.templates().listBottom()));
        QVERIFY(page.contains(QStringLiteral("塩酸 a/b%2F#?:&amp;&lt;i&gt;x</a>")));
        QVERIFY(!page.contains(QLatin1String("<i>")));
        QVERIFY(!page.contains(QStringLiteral("アスピリン")));
        QCOMPARE(s.linkCount(), 1);
        // The page shows the name as text.
        QCOMPARE(s.webMain->runScript(QStringLiteral("document.links[0].textContent")).toString(), kTricky);

        s.clickLink(0);
        QTRY_COMPARE(s.opened.size(), 1);
        QCOMPARE(s.opened[0].first, QStringLiteral("999"));
        QCOMPARE(s.opened[0].second, kTricky);
        // The result page stays.
        QTest::qWait(200);
        QCOMPARE(s.linkCount(), 1);
        QCOMPARE(s.page(), page);
    }

    void enterAndButtonGiveTheSamePage() {
        SearchFixture s;
        QTest::mouseClick(s.cmdSearch, Qt::LeftButton);
        const QString byButton = s.page();
        QCOMPARE(s.linkCount(), 6);
        s.webMain->clearDocument(); // forget it, so the next page is surely new
        QTest::keyClick(s.txtKeyword, Qt::Key_Enter);
        QCOMPARE(s.page(), byButton);
        // Other keys start nothing.
        s.txtKeyword->setText(QStringLiteral("アスピ"));
        QTest::keyClick(s.txtKeyword, Qt::Key_A);
        QCOMPARE(s.page(), byButton);
    }

    void companyModeThenKanaListsBrands() {
        SearchFixture s;
        QRadioButton* company = s.optKeywordMode(SearchEngine::CompanyNameMode);
        QTest::mouseClick(company, Qt::LeftButton, {}, company->rect().center());
        QPushButton* ka = s.cmdIndex(5);
        QCOMPARE(ka->text(), QStringLiteral("カ"));
        QTest::mouseClick(ka, Qt::LeftButton);
        QCOMPARE(s.linkCount(), 2);
        const QStringList names = s.webMain
                                      ->runScript(QStringLiteral("Array.prototype.map.call(document.links,"
                                                                 "function(a){return a.textContent;})"))
                                      .toStringList();
        QCOMPARE(names, (QStringList{"カロナール錠", "ガスター錠"}));
        s.clickLink(1);
        QTRY_COMPARE(s.opened.size(), 1);
        QCOMPARE(s.opened[0], qMakePair(QStringLiteral("232"), QStringLiteral("ファモチジン")));
    }

    void stockpiledOnlyWithEmptyStockpile() {
        SearchFixture s;
        s.chkCheckedSearch->setChecked(true);
        s.cmdSearch->click();
        QVERIFY(s.page().contains(QStringLiteral("一致するデータはありませんでした。")));
        QCOMPARE(s.linkCount(), 0);
    }

    // A missing, damaged or mismatched database file is reported (naming the file and the update),
    // never shown as an empty result; the previous page stays.
    void damagedDatabaseKeepsThePage_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("remove");
        QTest::addColumn<QString>("named");
        QTest::addColumn<bool>("damaged");
        QByteArray randomBytes(3000, Qt::Uninitialized);
        QRandomGenerator random(5);
        for (char& c : randomBytes)
            c = char(random.bounded(256));
        const QByteArray otherIndex =
            QByteArray(EncodeLine(rec("114", "別の薬", "別の錠")).toLatin1() + "\r\n").repeated(6);
        QTest::newRow("short record in the index")
            << "\\Data\\data1o.txt"
            << (EncodeLine(TempAppFolder::databaseLine({{3, "114"}}, 12)).toLatin1() + "\r\n") << false
            << "data1o.txt" << true;
        QTest::newRow("index missing")
            << "\\Data\\data1o.txt" << QByteArray() << true << "data1o.txt" << false;
        QTest::newRow("empty index") << "\\Data\\data1o.txt" << QByteArray() << false << "data1o.txt" << true;
        QTest::newRow("index of another database")
            << "\\Data\\data1o.txt" << otherIndex << false << "data1o.txt" << true;
        QTest::newRow("empty database")
            << "\\Data\\data1.txt" << QByteArray() << false << "data1.txt" << true;
        QTest::newRow("random database")
            << "\\Data\\data1.txt" << randomBytes << false << "data1.txt" << true;
        QTest::newRow("database missing")
            << "\\Data\\data1.txt" << QByteArray() << true << "data1.txt" << false;
    }
    void damagedDatabaseKeepsThePage() {
        QFETCH(QString, file);
        QFETCH(QByteArray, content);
        QFETCH(bool, remove);
        QFETCH(QString, named);
        QFETCH(bool, damaged);
        SearchFixture s;
        s.cmdSearch->click();
        const QString before = s.page();
        QCOMPARE(s.linkCount(), 6);
        const QByteArray sound = s.app.readBytes(file);
        if (remove)
            QVERIFY(QFile::remove(s.app.path(file)));
        else
            s.app.writeBytes(file, content);
        s.cmdSearch->click();
        QVERIFY(s.searched());
        QCOMPARE(MessageBoxes::shown().size(), 1);
        const MessageBoxes::Shown shown = MessageBoxes::last();
        QCOMPARE(shown.icon, QMessageBox::Critical);
        QVERIFY2(shown.text.contains(QStringLiteral("「") + named + QStringLiteral("」")),
                 qPrintable(shown.text));
        QVERIFY(shown.text.contains(QStringLiteral("インターネットでデータ更新")));
        QCOMPARE(shown.text.contains(QStringLiteral("正しく検索できません")), damaged);
        QVERIFY(!shown.text.contains(QStringLiteral("一致するデータはありませんでした")));
        QVERIFY(s.webMain->isVisible());
        QCOMPARE(s.page(), before);
        QCOMPARE(s.linkCount(), 6);
        // The next search works once the file is sound again.
        s.app.writeBytes(file, sound);
        s.txtKeyword->setText(QStringLiteral("ブロチ"));
        s.cmdSearch->click();
        QCOMPARE(s.linkCount(), 1);
        QCOMPARE(MessageBoxes::shown().size(), 1);
    }

    // The row buttons search the old-style generic name from the start, as after a click on the
    // selected 一般名: one visible state, one result.
    void rowButtonsAtStartFindHydrochlorides() {
        SearchFixture s;
        s.writeDatabase({renamed("212", "塩酸カルテオロール", "カルテオロール塩酸塩", "ミケラン錠"),
                         renamed("114", "アスピリン", "アスピリン", "バイアスピリン錠")});
        QPushButton* kaRow = s.cmdIndex(45);
        QCOMPARE(kaRow->text(), QStringLiteral("カ行"));
        QTest::mouseClick(kaRow, Qt::LeftButton);
        QCOMPARE(s.linkCount(), 1);
        const QString atStart = s.page();
        QVERIFY(atStart.contains(QStringLiteral(">塩酸カルテオロール</a>")));
        QRadioButton* generic = s.optKeywordMode(SearchEngine::GenericNameMode);
        QTest::mouseClick(generic, Qt::LeftButton, {}, generic->rect().center());
        s.webMain->clearDocument();
        QTest::mouseClick(kaRow, Qt::LeftButton);
        QCOMPARE(s.page(), atStart);
    }

    // A kana button pressed with a keyword left in the box searches for both; when nothing has
    // both, the page says so instead of a bare "no match".
    void kanaButtonWithKeywordSaysBothApplied() {
        SearchFixture s;
        s.txtKeyword->setText(QStringLiteral("アスピリン"));
        QPushButton* ro = nullptr;
        for (QPushButton* b :
             s.list->findChildren<QPushButton*>(QRegularExpression(QStringLiteral("^cmdIndex_"))))
            if (b && b->text() == QStringLiteral("ロ"))
                ro = b;
        QVERIFY(ro);
        QTest::mouseClick(ro, Qt::LeftButton);
        QCOMPARE(s.linkCount(), 0);
        QVERIFY(s.page().contains(QStringLiteral(
            "キーワード「アスピリン」と「ロ」ボタンの両方に一致するデータはありませんでした。")));
        s.txtKeyword->clear();
        QTest::mouseClick(ro, Qt::LeftButton);
        QVERIFY(!s.page().contains(QStringLiteral("両方に一致")));
    }

    // What a person types is forgiven: spaces of either width around it, hiragana for katakana.
    void typedKeywordIsForgiven() {
        SearchFixture s;
        s.txtKeyword->setText(QStringLiteral("　あすぴりん "));
        QTest::keyClick(s.txtKeyword, Qt::Key_Return);
        QCOMPARE(s.linkCount(), 2);
        const QStringList names = s.webMain
                                      ->runScript(QStringLiteral("Array.prototype.map.call(document.links,"
                                                                 "function(a){return a.textContent;})"))
                                      .toStringList();
        QCOMPARE(names, (QStringList{"アスピリン", "アスピリン"}));
    }

    // With no selection file in a folder that takes none, searching goes on with nothing stockpiled,
    // and the user hears once that ticks cannot be saved.
    void uncreatableSelectionIsToldOnce() {
        SearchFixture s;
        const QString checked = s.app.path("\\Data\\Checked.txt");
        QFile::remove(checked);
        // The name leads into a folder that does not exist: no one can create the file.
        QVERIFY(QFile::link(s.app.path("\\Data") + QStringLiteral("/gone/Checked.txt"), checked));
        s.cmdSearch->click();
        QCOMPARE(s.linkCount(), 6);
        QCOMPARE(MessageBoxes::shown().size(), 1);
        QCOMPARE(MessageBoxes::last().icon, QMessageBox::Warning);
        QVERIFY2(MessageBoxes::last().text.contains(QStringLiteral("保存できません")),
                 qPrintable(MessageBoxes::last().text));
        s.chkCheckedSearch->setChecked(true);
        s.cmdSearch->click();
        QVERIFY(s.page().contains(QStringLiteral("一致するデータはありませんでした。")));
        QCOMPARE(MessageBoxes::shown().size(), 1);
    }

    // A new search never shows the previous page: the busy caption stays until the new page has
    // loaded, however long that takes.
    void newSearchShowsOnlyItsOwnPage() {
        SearchFixture s;
        QStringList many;
        for (int i = 0; i < 6000; ++i)
            many.append(rec(QString::number(100 + i % 800), QStringLiteral("アスピリン%1").arg(i),
                            QStringLiteral("錠%1").arg(i), QStringLiteral("錠")));
        many.append(rec("112", "ブロチゾラム", "レンドルミン錠", "錠"));
        s.writeDatabase(many);
        s.txtKeyword->setText(QStringLiteral("ブロチ"));
        s.cmdSearch->click();
        QTRY_VERIFY(s.webMain->isVisible());
        QCOMPARE(s.linkCount(), 1);
        const QUrl before = s.webMain->view()->page()->url();

        ShowRecorder recorder(s.webMain);
        s.txtKeyword->clear();
        s.cmdSearch->click();
        QVERIFY(!s.webMain->isVisible());
        QVERIFY(control<QLabel>(s.list, "Label5")->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(s.webMain->isVisible(), 60000);
        QCOMPARE(recorder.seen.size(), 1);
        QVERIFY(recorder.seen[0].url != before);
        QVERIFY(!recorder.seen[0].loading);
        QCOMPARE(s.linkCount(), 6001);
    }

    // A selection file that cannot be read is named as it is and not taken for the database:
    // the update would not mend it. The page stays as it was.
    void unreadableSelectionIsNotSentToUpdate() {
        SearchFixture s;
        s.cmdSearch->click();
        const QString before = s.page();
        const QString checked = s.app.path("\\Data\\Checked.txt");
        QFile::remove(checked);
        QVERIFY(QDir().mkpath(checked)); // a folder where the file should be
        s.cmdSearch->click();
        QVERIFY(s.searched());
        QCOMPARE(MessageBoxes::shown().size(), 1);
        QVERIFY2(MessageBoxes::last().text.contains(QStringLiteral("「Checked.txt」")),
                 qPrintable(MessageBoxes::last().text));
        QVERIFY(!MessageBoxes::last().text.contains(QStringLiteral("データ更新")));
        QTRY_VERIFY(s.webMain->isVisible());
        QCOMPARE(s.page(), before);
    }

    // While the search waits for the paint, the pane is hidden and a second search command does nothing.
    void secondSearchDuringYieldIsIgnored() {
        SearchFixture s;
        bool ran = false;
        bool paneHidden = false;
        bool labelsShow = false;
        // Were the nested search run, it would read the missing brand-name file and complain.
        QVERIFY(QFile::remove(s.app.path("\\Data\\data1h.txt")));
        QMetaObject::invokeMethod(
            s.list,
            [&] {
                ran = true;
                paneHidden = !s.webMain->isVisible();
                labelsShow = control<QLabel>(s.list, "Label5")->isVisible();
                s.optKeywordMode(SearchEngine::BrandNameMode)->setChecked(true);
                s.cmdSearch->click();
                s.cmdIndex(0)->click();
                s.optKeywordMode(SearchEngine::GenericNameMode)->setChecked(true);
            },
            Qt::QueuedConnection);
        s.list->runSearch(QString());
        QTRY_VERIFY(ran);
        QVERIFY(paneHidden);
        QVERIFY(labelsShow);
        QCOMPARE(MessageBoxes::shown().size(), 0);
        QCOMPARE(s.linkCount(), 6);
        // Once it has ended, searching works again.
        s.txtKeyword->setText(QStringLiteral("ブロチ"));
        s.list->runSearch(QString());
        QCOMPARE(s.linkCount(), 1);
    }

    void closeAsksAndCancelKeepsResults() {
        SearchFixture s;
        bool ended = false;
        s.context.setEndProgramHook([&] { ended = true; });
        s.cmdSearch->click();
        const QString page = s.page();
        MessageBoxes::queueAnswer(QMessageBox::Cancel);
        s.list->closeByUser();
        QCOMPARE(MessageBoxes::last().text, QStringLiteral("終了してもよろしいですか？"));
        QCOMPARE(MessageBoxes::last().title, QStringLiteral("終了確認"));
        QCOMPARE(MessageBoxes::last().defaultButton, QMessageBox::Cancel);
        QVERIFY(!ended);
        QVERIFY(s.list->isVisible());
        QCOMPARE(s.page(), page);
        MessageBoxes::queueAnswer(QMessageBox::Ok);
        s.list->closeByUser();
        QVERIFY(ended);
    }

    void menuLabelReturnsToMenu() {
        SearchFixture s;
        s.list->move(30, 40);
        s.txtKeyword->setText(QStringLiteral("アスピ"));
        control<PictureButton>(s.list, "lblMOMenu")->click();
        QVERIFY(!s.list->isVisible());
        QVERIFY(s.context.mainWindow()->isVisible());
        QCOMPARE(s.context.mainWindow()->pos(), s.list->pos());
        // Coming back finds the screen as it was left.
        control<PictureButton>(s.context.mainWindow(), "lblMOList")->click();
        QVERIFY(s.list->isVisible());
        QCOMPARE(s.txtKeyword->text(), QStringLiteral("アスピ"));
    }

    // Without a replaced opener a link fills the detail window and shows it modally over the list.
    void linkOpensTheDetailWindow() {
        SearchFixture s;
        s.list->setDetailOpener(nullptr);
        s.txtKeyword->setText(QStringLiteral("塩酸"));
        s.cmdSearch->click();
        QCOMPARE(s.linkCount(), 1);
        QString number, name;
        bool modal = false;
        QTimer poll;
        poll.setInterval(5);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            DetailScreen* detail = s.context.detailScreen();
            if (!detail->isVisible())
                return;
            poll.stop();
            number = control<QLineEdit>(detail, "txtNumber")->text();
            name = control<NameBox>(detail, "txtName")->text();
            modal = detail->isModal();
            detail->hide(); // what its menu label does: back to the list
        });
        poll.start();
        s.clickLink(0);
        QTRY_VERIFY(!number.isEmpty());
        QCOMPARE(number, QStringLiteral("999"));
        QCOMPARE(name, kTricky);
        QVERIFY(modal);
        QTRY_VERIFY(!s.context.detailScreen()->isVisible());
        QVERIFY(s.list->isVisible());
        QCOMPARE(s.linkCount(), 1);
    }

    // A link followed while the detail window is up opens no second one.
    void secondLinkWhileDetailOpenIsIgnored() {
        SearchFixture s;
        s.list->setDetailOpener([&](const QString& c, const QString& n) {
            s.opened.append({c, n});
            bool cancel = false;
            s.list->resultLinkFollowed(QStringLiteral("file:///x/qvdetail:112/b"), cancel);
            QVERIFY(cancel);
            QTest::qWait(50); // the modal loop runs meanwhile
        });
        bool cancel = false;
        s.list->resultLinkFollowed(QStringLiteral("file:///x/qvdetail:114/a"), cancel);
        QTRY_COMPARE(s.opened.size(), 1);
        QTest::qWait(100);
        QCOMPARE(s.opened.size(), 1);
        QCOMPARE(s.opened[0], qMakePair(QStringLiteral("114"), QStringLiteral("a")));
    }

    // The print label prints every list: the print window asks about the whole stockpile.
    void printLabelPrintsAllLists() {
        SearchFixture s;
        s.app.writeLines("\\Data\\Checked.txt",
                         {"/114/アスピリン/バイアスピリン錠/", "/112/ブロチゾラム/レンドルミン錠/"});
        MessageBoxes::queueAnswer(QMessageBox::Cancel);
        control<PictureButton>(s.list, "lblMOPrint")->click();
        QVERIFY(!MessageBoxes::shown().isEmpty());
        QVERIFY2(MessageBoxes::shown().first().text.contains(QStringLiteral("2品目（2成分）")),
                 qPrintable(MessageBoxes::shown().first().text));
        QVERIFY(s.list->isVisible());
    }

    // A link without "/" after its last ":" is vetoed and opens nothing.
    void linkWithoutSlashIsIgnored() {
        SearchFixture s;
        bool cancel = false;
        s.list->resultLinkFollowed(QStringLiteral("file:///x/qvdetail:114"), cancel);
        QVERIFY(cancel);
        cancel = false;
        s.list->resultLinkFollowed(QStringLiteral("file:///x/HTML/Blank.html"), cancel);
        QVERIFY(!cancel);
        s.list->resultLinkFollowed(QStringLiteral("file:///x/QVDetail:114/Ab%2Fc"), cancel);
        QVERIFY(cancel);
        QTRY_COMPARE(s.opened.size(), 1);
        QCOMPARE(s.opened[0], qMakePair(QStringLiteral("114"), QStringLiteral("Ab/c")));
    }
};

TANSY_GUI_TEST_MAIN(TestSearchScreen)
#include "test_searchscreen.moc"
