// The import window and the main menu's ways into it.
#include "app/gui/HtmlView.h"
#include "app/gui/MessageBoxes.h"
#include "shell/gui/AppWindows.h"
#include "shell/gui/MainMenuScreen.h"
#include "store/AnsiCodec.h"
#include "store/EditionDate.h"
#include "support/Controls.h"
#include "support/GuiTest.h"
#include "support/TempAppFolder.h"
#include "update/gui/ImportDialog.h"

#include <QDir>
#include <QDirIterator>
#include <QDropEvent>
#include <QFile>
#include <QLabel>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QUrl>

namespace {

const QString kHeader =
    QStringLiteral("区分,薬価基準収載医薬品コード,成分名,規格,日本薬局方,麻薬,業者名追記,品名,メーカー名,"
                   "診療報酬において加算等の算定対象となる後発医薬品,先発医薬品,"
                   "同一剤形・規格の後発医薬品がある先発医薬品,薬価,経過措置による使用期限,備考");

QString writeList(const QTemporaryDir& dir, const QString& name, const QStringList& rows) {
    const QString path = dir.filePath(name);
    QFile f(path);
    // The header is prepended to the rows; lines are joined with CR LF, encoded as UTF-8 and ended
    // with CR LF.
    const QByteArray bytes = (QStringList{kHeader} + rows).join(QStringLiteral("\r\n")).toUtf8() + "\r\n";
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        qFatal("cannot write fixture");
    return path;
}

// Two rows with two different ingredients, which gives "2 品目、2 成分" in the completion message.
const QStringList kRows = {
    QStringLiteral("内用薬,2189017F1022,ピオグリタゾン塩酸塩,１５ｍｇ１錠,局,,,アクトス錠１５,武田薬品工業,,"
                   "先発品,○,67.2,,"),
    QStringLiteral(
        "注射薬,3334400A1031,ヘパリンナトリウム,１０００単位１ｍＬ,局,,,ヘパリンＮａ注,持田製薬,,,,102.5,,"),
};

QMap<QString, QByteArray> snapshot(const TempAppFolder& app) {
    QMap<QString, QByteArray> files;
    QDirIterator it(app.folder().root(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        files.insert(QDir(app.folder().root()).relativeFilePath(path), f.readAll());
    }
    return files;
}

// Returns an empty string while the page has no body yet, so the polling checks keep trying.
QString newsText(HtmlView* view) {
    return view->runScript(QStringLiteral("document.body ? document.body.textContent : ''")).toString();
}

} // namespace

class TestImportDialog : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Clears the recorded message boxes before each test so shown and last see only this test's
    // boxes.
    void init() { MessageBoxes::clear(); }

    // Files dropped onto the menu become the installed edition, and the news page says so.
    void dropOntoMenuImports() {
        TempAppFolder app;
        QTemporaryDir files;
        const QString list = writeList(files, QStringLiteral("tp20250716-01_01.csv"), kRows);
        AppWindows context(app.folder());
        MainMenuScreen* menu = context.mainWindow();
        menu->load();
        menu->show();
        QVERIFY(control<HtmlView>(menu, "webMain")->waitForLoad());

        QMimeData mime;
        // One local file and one web address; the drop is still accepted and the local list alone
        // is imported.
        mime.setUrls({QUrl::fromLocalFile(list), QUrl(QStringLiteral("https://example.com/x.xlsx"))});
        // The enter event is sent and must be accepted first, as a drop target needs before it
        // takes a drop.
        QDragEnterEvent enter(QPoint(400, 300), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(menu, &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(400, 300), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(menu, &drop);
        QVERIFY(drop.isAccepted());
        // The import runs after the drop returns, so the edition date is polled for up to 30 s.
        QTRY_COMPARE_WITH_TIMEOUT(EditionDate::of(app.folder()), QDate(2025, 7, 16), 30000);
        QTRY_VERIFY(!MessageBoxes::shown().isEmpty());
        QCOMPARE(MessageBoxes::last().title, QStringLiteral("完了"));
        QCOMPARE(MessageBoxes::last().text,
                 QStringLiteral("2025年7月16日 の版に更新しました（2 品目、2 成分）。"));
        // The news page changes only after the import, so it is polled separately for up to 15 s.
        QTRY_VERIFY_WITH_TIMEOUT(
            newsText(control<HtmlView>(menu, "webMain")).contains(QStringLiteral("2025年7月16日")), 15000);
    }

    // A file the builder cannot use: its messages stay in the window, nothing changes.
    void badFileKeepsMessagesInWindow() {
        TempAppFolder app;
        QTemporaryDir files;
        QStringList rows = kRows;
        rows[1].replace(QStringLiteral(",102.5,"), QStringLiteral(",百円,"));
        const QString list = writeList(files, QStringLiteral("tp20250716-01_02.csv"), rows);
        const auto before = snapshot(app);
        AppWindows context(app.folder());
        ImportDialog window(context, {list});
        window.show();
        auto* messages = control<QPlainTextEdit>(&window, "txtMessages");
        auto* cancel = control<QPushButton>(&window, "cmdCancel");
        // The message box appears only once the import has failed.
        QTRY_VERIFY_WITH_TIMEOUT(messages->isVisible(), 30000);
        QVERIFY2(messages->toPlainText().contains(QStringLiteral("tp20250716-01_02.csv 3 行目 列「薬価」")),
                 qPrintable(messages->toPlainText()));
        // After a failure the cancel button changes to "閉じる" (close).
        QCOMPARE(cancel->text(), QStringLiteral("閉じる"));
        QVERIFY(!window.replaced());
        QCOMPARE(snapshot(app), before);
        cancel->click();
        QVERIFY(!window.isVisible());
    }
};

TANSY_GUI_TEST_MAIN(TestImportDialog)
#include "test_importdialog.moc"
