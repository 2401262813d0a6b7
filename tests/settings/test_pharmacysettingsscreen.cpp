/*
 * Tests the screen that registers the pharmacy's name, address and telephone number, driven
 * through AppWindows as the program runs it. Program starts the main window on a temporary folder
 * and counts calls to the end-program hook, and open() reaches the screen from the menu and waits
 * for its loadTimer to fill the three boxes from Name.txt. Registering writes the boxes as three
 * CRLF lines in Windows-31J, updates mod().PharmacyName and reports through a message box. The
 * cases cover layout, delayed loading, line breaks, long values, unregistered edits, closing, the
 * Enter key, characters the code page lacks and a failed write, with MessageBoxes recording each
 * box shown and answering queued ones.
 */
#include "app/gui/PictureButton.h"
#include "settings/gui/PharmacySettingsScreen.h"
#include "shell/gui/AppWindows.h"
#include "shell/gui/MainMenuScreen.h"
#include "store/AnsiCodec.h"
#include "support/Controls.h"
#include "support/GuiTest.h"
#include "support/TempAppFolder.h"
#include "support/WriteBlock.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <memory>

namespace {

// One running program per test: owns its AppWindows and counts how often the program asked to end.
struct Program {
    std::unique_ptr<AppWindows> context;
    int ends = 0;

    explicit Program(const TempAppFolder& app) {
        context = std::make_unique<AppWindows>(app.folder());
        // The hook replaces ending the program, so a test can count ends and keep running.
        context->setEndProgramHook([this] { ++ends; });
        // The main window is loaded and shown as at start-up, before any other screen is opened.
        context->mainWindow()->load();
        context->mainWindow()->show();
    }
    // Opens the registration screen from the menu and waits for its timer to fill the boxes.
    PharmacySettingsScreen* open() {
        PharmacySettingsScreen* setting = context->pharmacySettingsScreen();
        control<PictureButton>(context->mainWindow(), "lblMOSetting")->click();
        // Gives nullptr if the timer is still running after five seconds, which is why every
        // caller checks the result.
        if (!QTest::qWaitFor([setting] { return !control<QTimer>(setting, "loadTimer")->isActive(); }, 5000))
            return nullptr;
        return setting;
    }
};

// The next control the Tab key reaches.
QWidget* nextTabStop(QWidget* w) {
    // Skips widgets in the focus chain that the Tab key does not stop at.
    do
        w = w->nextInFocusChain();
    while (!(w->focusPolicy() & Qt::TabFocus));
    return w;
}

// The three box texts in the order of Name.txt's lines: name, address, telephone.
QStringList boxes(PharmacySettingsScreen* s) {
    return {control<QLineEdit>(s, "txtName")->text(), control<QLineEdit>(s, "txtAddress")->text(),
            control<QLineEdit>(s, "txtTel")->text()};
}

// Sets each box's text directly, with no key events.
void type(PharmacySettingsScreen* s, const QString& name, const QString& address, const QString& tel) {
    control<QLineEdit>(s, "txtName")->setText(name);
    control<QLineEdit>(s, "txtAddress")->setText(address);
    control<QLineEdit>(s, "txtTel")->setText(tel);
}

} // namespace

class TestPharmacySettingsScreen : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs before every test, so last() and shown() only see boxes from the current test.
    void init() { MessageBoxes::clear(); }

    void screenLayout() {
        TempAppFolder app;
        Program p(app);
        PharmacySettingsScreen* s = p.context->pharmacySettingsScreen();
        QCOMPARE(s->windowTitle(), QStringLiteral("保険薬局名・連絡先登録 - タンジー"));
        // The screen has a fixed size of 1024 by 700.
        QCOMPARE(s->size(), QSize(1024, 700));
        QCOMPARE(control<QLabel>(s, "Label1")->text(), QStringLiteral("保険薬局名等"));
        QCOMPARE(control<QLabel>(s, "Label2")->text(), QStringLiteral("所在地"));
        QCOMPARE(control<QLabel>(s, "Label3")->text(), QStringLiteral("電話番号"));
        // Every control lies inside the screen, and nothing covers another: a click at its middle
        // reaches it.
        for (const char* name : {"txtName", "txtAddress", "txtTel", "lblMORegist", "lblMOMenu"}) {
            QWidget* widget = control<QWidget>(s, name);
            QVERIFY(s->rect().contains(widget->geometry()));
            // childAt gives the topmost widget at that point, so another control lying over the
            // centre would be found instead.
            QWidget* hit = s->childAt(widget->geometry().center());
            QVERIFY2(hit == widget || widget->isAncestorOf(hit), name);
        }
        QVERIFY(!control<QTimer>(s, "loadTimer")->isActive()); // loaded at start, filled only when opened
        QCOMPARE(nextTabStop(control<QLineEdit>(s, "txtName")), control<QLineEdit>(s, "txtAddress"));
        QCOMPARE(nextTabStop(control<QLineEdit>(s, "txtAddress")), control<QLineEdit>(s, "txtTel"));
    }

    // The file is read once the screen is up: right after the menu click the screen shows with
    // its boxes still empty, and they fill in a moment later.
    void filledAfterTheScreenShows() {
        TempAppFolder app;
        app.writeBytes(QStringLiteral("\\Data\\Name.txt"), "A\r\nB\r\nC\r\n");
        Program p(app);
        PharmacySettingsScreen* s = p.context->pharmacySettingsScreen();
        control<PictureButton>(p.context->mainWindow(), "lblMOSetting")->click();
        QVERIFY(s->isVisible());
        // Right after the click the boxes are still empty; QTRY_COMPARE polls until the timer has
        // filled them from the file's three lines.
        QCOMPARE(boxes(s), QStringList({QString(), QString(), QString()}));
        QTRY_COMPARE(boxes(s), QStringList({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}));
    }

    // Values registered by one Program are written to Name.txt and read back by a second Program
    // on the same folder.
    void registeredValuesSurviveARestart() {
        TempAppFolder app;
        {
            Program p(app);
            PharmacySettingsScreen* s = p.open();
            QVERIFY(s);
            QCOMPARE(boxes(s), QStringList({QString(), QString(), QString()}));
            type(s, QStringLiteral("みどり調剤薬局"), QStringLiteral("東京都千代田区１－１"),
                 QStringLiteral("03-0000-0000"));
            control<PictureButton>(s, "lblMORegist")->click();
            const auto box = MessageBoxes::last();
            QCOMPARE(box.title, QStringLiteral("登録"));
            QCOMPARE(box.text, QStringLiteral("保険薬局名・連絡先を登録しました。"));
            QCOMPARE(box.icon, QMessageBox::Information);
            QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
            // Registering also updates the name held in memory.
            QCOMPARE(p.context->mod().PharmacyName, QStringLiteral("みどり調剤薬局"));
        }
        // The first program's scope has ended before the file is read here.
        QCOMPARE(
            app.readBytes(QStringLiteral("\\Data\\Name.txt")),
            AnsiCodec::encode(QStringLiteral("みどり調剤薬局\r\n東京都千代田区１－１\r\n03-0000-0000\r\n")));
        Program again(app);
        PharmacySettingsScreen* s = again.open();
        QVERIFY(s);
        QCOMPARE(boxes(s),
                 QStringList({QStringLiteral("みどり調剤薬局"), QStringLiteral("東京都千代田区１－１"),
                              QStringLiteral("03-0000-0000")}));
    }

    // Three empty boxes still write three CRLF lines, not an empty file.
    void threeEmptyFieldsWriteThreeEmptyLines() {
        TempAppFolder app;
        app.writeBytes(QStringLiteral("\\Data\\Name.txt"), "A\r\nB\r\nC\r\n");
        Program p(app);
        PharmacySettingsScreen* s = p.open();
        QVERIFY(s);
        QCOMPARE(boxes(s), QStringList({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}));
        type(s, QString(), QString(), QString());
        control<PictureButton>(s, "lblMORegist")->click();
        QCOMPARE(app.readBytes(QStringLiteral("\\Data\\Name.txt")), QByteArray("\r\n\r\n\r\n"));
        QCOMPARE(MessageBoxes::last().text, QStringLiteral("保険薬局名・連絡先を登録しました。"));
    }

    // CRLF, a lone CR and a lone LF inside a box each become one space, so every value stays on
    // its own line and later values are not pushed down.
    void pastedLineBreaksCannotShiftTheValues() {
        TempAppFolder app;
        Program p(app);
        PharmacySettingsScreen* s = p.open();
        QVERIFY(s);
        type(s, QStringLiteral("みどり薬局\r\n本店"), QStringLiteral("東京都\r港区"),
             QStringLiteral("03\n1234"));
        control<PictureButton>(s, "lblMORegist")->click();
        QCOMPARE(app.readBytes(QStringLiteral("\\Data\\Name.txt")),
                 AnsiCodec::encode(QStringLiteral("みどり薬局 本店\r\n東京都 港区\r\n03 1234\r\n")));
        // Opening again reloads the boxes from the file just written.
        QVERIFY(p.open());
        QCOMPARE(boxes(s), QStringList({QStringLiteral("みどり薬局 本店"), QStringLiteral("東京都 港区"),
                                        QStringLiteral("03 1234")}));
    }

    // A 40000-character name survives writing and reading back unchanged.
    void longValuesAreKeptWhole() {
        TempAppFolder app;
        Program p(app);
        PharmacySettingsScreen* s = p.open();
        QVERIFY(s);
        const QString longName = QString(40000, QChar(0x85AC)); // no length limit on the boxes
        type(s, longName, QString(), QString());
        control<PictureButton>(s, "lblMORegist")->click();
        QVERIFY(p.open());
        QCOMPARE(control<QLineEdit>(s, "txtName")->text(), longName);
    }

    // A value wider than its box shows its beginning when the screen is opened again, not its end.
    void longValuesShowTheirStart() {
        TempAppFolder app;
        Program p(app);
        PharmacySettingsScreen* s = p.open();
        QVERIFY(s);
        const QString address =
            QStringLiteral("東京都千代田区霞が関一丁目二番二号　中央合同庁舎第五号館本館十二階");
        type(s, QStringLiteral("タンジー薬局"), address, QStringLiteral("03-5253-1111"));
        control<PictureButton>(s, "lblMORegist")->click();
        // The screen is left for the menu and opened again, so the boxes are filled from the file
        // once more.
        control<PictureButton>(s, "lblMOMenu")->click();
        QVERIFY(p.open());
        QCOMPARE(control<QLineEdit>(s, "txtAddress")->text(), address);
        // The address is wider than its box, without which the checks below would pass whatever
        // part was shown.
        QVERIFY(control<QLineEdit>(s, "txtAddress")->fontMetrics().horizontalAdvance(address) >
                control<QLineEdit>(s, "txtAddress")->width());
        for (QLineEdit* box : {control<QLineEdit>(s, "txtName"), control<QLineEdit>(s, "txtAddress"),
                               control<QLineEdit>(s, "txtTel")})
            QCOMPARE(box->cursorPosition(), 0);
        // What is painted is the beginning: the first character lies inside the box.
        control<QLineEdit>(s, "txtAddress")->repaint();
        // Called after repaint, this query gives the cursor's rectangle; with the cursor at 0 it
        // marks where the first character is drawn.
        const QRect first =
            control<QLineEdit>(s, "txtAddress")->inputMethodQuery(Qt::ImCursorRectangle).toRect();
        QVERIFY(control<QLineEdit>(s, "txtAddress")->rect().contains(first.center()));
        QVERIFY(first.left() < control<QLineEdit>(s, "txtAddress")->width() / 4);
    }

    // Leaving by the menu without registering drops the typed text. The next open reloads Name.txt
    // as it is then, so a two-line file leaves the telephone box empty, and the file is not
    // rewritten.
    void reopeningReplacesUnregisteredEdits() {
        TempAppFolder app;
        app.writeBytes(QStringLiteral("\\Data\\Name.txt"), "Stored\r\nAddr\r\nTel\r\n");
        Program p(app);
        PharmacySettingsScreen* s = p.open();
        QVERIFY(s);
        type(s, QStringLiteral("typed"), QStringLiteral("typed"), QStringLiteral("typed"));
        control<PictureButton>(s, "lblMOMenu")->click();
        QVERIFY(p.context->mainWindow()->isVisible());
        QVERIFY(!s->isVisible());
        // The file changed meanwhile: the screen shows what is stored now.
        app.writeBytes(QStringLiteral("\\Data\\Name.txt"), "Newer\r\nAddr2\r\n");
        QVERIFY(p.open());
        QCOMPARE(boxes(s), QStringList({QStringLiteral("Newer"), QStringLiteral("Addr2"), QString()}));
        QCOMPARE(app.readBytes(QStringLiteral("\\Data\\Name.txt")), QByteArray("Newer\r\nAddr2\r\n"));
        // Neither leaving nor reopening shows any message box.
        QVERIFY(MessageBoxes::shown().isEmpty());
    }

    // closeByUser asks for confirmation first: Cancel keeps the screen and the typed text and ends
    // nothing, while Ok calls the end hook exactly once.
    void cancellingTheCloseKeepsTypedText() {
        TempAppFolder app;
        Program p(app);
        PharmacySettingsScreen* s = p.open();
        QVERIFY(s);
        type(s, QStringLiteral("not yet"), QString(), QString());
        MessageBoxes::queueAnswer(QMessageBox::Cancel);
        s->closeByUser();
        QCOMPARE(MessageBoxes::last().title, QStringLiteral("終了確認"));
        QVERIFY(s->isVisible());
        QCOMPARE(control<QLineEdit>(s, "txtName")->text(), QStringLiteral("not yet"));
        QCOMPARE(p.ends, 0);
        MessageBoxes::queueAnswer(QMessageBox::Ok);
        s->closeByUser();
        QCOMPARE(p.ends, 1);
    }

    // Enter in any box registers; it never opens the update server's dialog.
    void enterRegisters_data() {
        QTest::addColumn<int>("box");
        QTest::newRow("name") << 0;
        QTest::newRow("address") << 1;
        QTest::newRow("telephone") << 2;
    }
    // Return and Enter are both pressed in the chosen box; the file still holds one copy of the
    // three values.
    void enterRegisters() {
        QFETCH(int, box);
        TempAppFolder app;
        Program p(app);
        PharmacySettingsScreen* s = p.open();
        QVERIFY(s);
        type(s, QStringLiteral("みどり調剤薬局"), QStringLiteral("東京都"), QStringLiteral("03"));
        QLineEdit* boxes[] = {control<QLineEdit>(s, "txtName"), control<QLineEdit>(s, "txtAddress"),
                              control<QLineEdit>(s, "txtTel")};
        boxes[box]->setFocus();
        QTest::keyClick(boxes[box], Qt::Key_Return);
        QTest::keyClick(boxes[box], Qt::Key_Enter);
        QCOMPARE(app.readBytes(QStringLiteral("\\Data\\Name.txt")),
                 AnsiCodec::encode(QStringLiteral("みどり調剤薬局\r\n東京都\r\n03\r\n")));
        QCOMPARE(MessageBoxes::last().text, QStringLiteral("保険薬局名・連絡先を登録しました。"));
        // The server button is neither default nor autoDefault, so Enter in a box cannot press it.
        QVERIFY(!control<QPushButton>(s, "cmdServer")->autoDefault() &&
                !control<QPushButton>(s, "cmdServer")->isDefault());
        // No visible top-level widget is named frmServerSetting, and the screen has no child
        // dialog.
        for (QWidget* w : QApplication::topLevelWidgets())
            QVERIFY2(!(w->isVisible() && w->objectName() == QLatin1String("frmServerSetting")),
                     "server dialog opened");
        QVERIFY(s->findChildren<QDialog*>().isEmpty());
    }

    // Name.txt is Windows-31J: a character it cannot hold is refused with its name, nothing is
    // written, and the typed text stays; a kanji the code page has is kept.
    void characterTheFileCannotHoldIsRefused_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("named"); // in the message; empty when registered
        // A code point above U+FFFF, which QString holds as a surrogate pair.
        const QString yoshi = QString::fromUcs4(U"\U00020BB7");
        QTest::newRow("name") << yoshi + QStringLiteral("野薬局") << QStringLiteral("東京都") << yoshi;
        QTest::newRow("address") << QStringLiteral("薬局") << QStringLiteral("caf\u00E9通り")
                                 << QStringLiteral("\u00E9");
        QTest::newRow("code page kanji")
            << QStringLiteral("髙橋薬局") << QStringLiteral("東京都") << QString();
    }
    // A refused value leaves Name.txt, mod().PharmacyName and the typed text as they were, and the
    // warning names the character in 「」. The code page kanji row registers normally and reads back
    // through AnsiCodec.
    void characterTheFileCannotHoldIsRefused() {
        QFETCH(QString, name);
        QFETCH(QString, address);
        QFETCH(QString, named);
        TempAppFolder app;
        const QByteArray old = AnsiCodec::encode(QStringLiteral("旧薬局\r\n旧住所\r\n旧電話\r\n"));
        app.writeBytes(QStringLiteral("\\Data\\Name.txt"), old);
        Program p(app);
        PharmacySettingsScreen* s = p.open();
        QVERIFY(s);
        type(s, name, address, QStringLiteral("03"));
        control<PictureButton>(s, "lblMORegist")->click();
        const auto box = MessageBoxes::last();
        if (named.isEmpty()) {
            QCOMPARE(box.text, QStringLiteral("保険薬局名・連絡先を登録しました。"));
            QCOMPARE(AnsiCodec::decode(app.readBytes(QStringLiteral("\\Data\\Name.txt"))),
                     name + QStringLiteral("\r\n") + address + QStringLiteral("\r\n03\r\n"));
            return;
        }
        QCOMPARE(box.icon, QMessageBox::Warning);
        QVERIFY2(box.text.contains(QStringLiteral("「") + named + QStringLiteral("」")),
                 qPrintable(box.text));
        QVERIFY2(box.text.endsWith(QStringLiteral("。")), qPrintable(box.text));
        QCOMPARE(app.readBytes(QStringLiteral("\\Data\\Name.txt")), old);
        QCOMPARE(p.context->mod().PharmacyName, QStringLiteral("旧薬局"));
        QCOMPARE(control<QLineEdit>(s, "txtName")->text(), name);
    }

    // WriteBlock makes the Data folder unwritable for its scope. The click inside it leaves the
    // old file, shows exactly one critical box naming Name.txt, and a second click after the block
    // ends registers.
    void failedWriteKeepsOldFileAndSaysSo() {
        TempAppFolder app;
        const QByteArray old = AnsiCodec::encode(QStringLiteral("旧薬局\r\n旧住所\r\n旧電話\r\n"));
        app.writeBytes(QStringLiteral("\\Data\\Name.txt"), old);
        Program p(app);
        PharmacySettingsScreen* s = p.open();
        QVERIFY(s);
        type(s, QStringLiteral("新薬局"), QStringLiteral("新住所"), QStringLiteral("新電話"));
        {
            WriteBlock block(app.path(QStringLiteral("\\Data")));
            control<PictureButton>(s, "lblMORegist")->click();
        }
        QCOMPARE(app.readBytes(QStringLiteral("\\Data\\Name.txt")), old);
        QCOMPARE(MessageBoxes::shown().size(), 1);
        const auto box = MessageBoxes::last();
        QCOMPARE(box.icon, QMessageBox::Critical);
        QVERIFY2(box.text.startsWith(QStringLiteral("保険薬局名・連絡先を保存できませんでした。")),
                 qPrintable(box.text));
        QVERIFY(box.text.contains(QLatin1String("Name.txt")));
        // Memory stays in step with the file; the typed text stays for another try.
        QCOMPARE(p.context->mod().PharmacyName, QStringLiteral("旧薬局"));
        QCOMPARE(control<QLineEdit>(s, "txtName")->text(), QStringLiteral("新薬局"));
        // The write succeeds now that the block's scope has ended, using the text still in the
        // boxes.
        control<PictureButton>(s, "lblMORegist")->click();
        QCOMPARE(MessageBoxes::last().text, QStringLiteral("保険薬局名・連絡先を登録しました。"));
        QCOMPARE(app.readBytes(QStringLiteral("\\Data\\Name.txt")),
                 AnsiCodec::encode(QStringLiteral("新薬局\r\n新住所\r\n新電話\r\n")));
    }
};

TANSY_GUI_TEST_MAIN(TestPharmacySettingsScreen)
#include "test_pharmacysettingsscreen.moc"
