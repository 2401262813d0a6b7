/*
 * Drives the server dialog through the real windows. Each test starts from a temporary application
 * folder holding a given UpdateServer.txt. It opens the registration screen from the main menu and
 * the dialog from its server button, then edits the address field and clicks. The checks read the
 * bytes of UpdateServer.txt and the message boxes recorded by MessageBoxes. A valid address is
 * saved normalized and closes the dialog; Escape and Cancel write nothing; an address the update
 * cannot use gives one warning and leaves the dialog open.
 */
#include "app/gui/PictureButton.h"
#include "settings/gui/PharmacySettingsScreen.h"
#include "settings/gui/ServerSettingsDialog.h"
#include "shell/gui/AppWindows.h"
#include "shell/gui/MainMenuScreen.h"
#include "support/Controls.h"
#include "support/GuiTest.h"
#include "support/TempAppFolder.h"

#include <QLineEdit>
#include <QPushButton>

namespace {
// The registration screen on a fresh folder, and the server dialog opened from its button.
struct Opened {
    TempAppFolder app;
    // Declared after app, so the folder exists before the windows are built; members initialize in
    // declaration order.
    AppWindows context{app.folder()};
    ServerSettingsDialog* dialog = nullptr;

    // The setting is written before load so the dialog's field shows it, and the end-program hook
    // is set to do nothing.
    explicit Opened(const QByteArray& setting) {
        app.writeBytes(QStringLiteral("\\Data\\UpdateServer.txt"), setting);
        context.setEndProgramHook([] {});
        context.mainWindow()->load();
        context.mainWindow()->show();
        control<PictureButton>(context.mainWindow(), "lblMOSetting")->click();
        control<QPushButton>(context.pharmacySettingsScreen(), "cmdServer")->click();
        // dialog stays null if the clicks opened none, which is why every test checks it first.
        dialog = context.pharmacySettingsScreen()->findChild<ServerSettingsDialog*>();
    }
};
} // namespace

class TestServerSettingsDialog : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // MessageBoxes keeps its record across tests, so counts such as size() == 1 only hold after
    // this clear.
    void init() { MessageBoxes::clear(); }

    void savesACheckedAddress() {
        Opened o("https://old.example/bookdata/tansy/\r\n");
        QVERIFY(o.dialog);
        QVERIFY(o.dialog->isVisible());
        QCOMPARE(control<QLineEdit>(o.dialog, "txtServer")->text(),
                 QStringLiteral("https://old.example/bookdata/tansy/"));
        // The input has neither scheme nor final slash; the file must get both, plus CRLF.
        control<QLineEdit>(o.dialog, "txtServer")
            ->setText(QStringLiteral("pharmacy-chain.example/bookdata/tansy"));
        control<QPushButton>(o.dialog, "cmdSave")->click();
        QCOMPARE(o.app.readBytes(QStringLiteral("\\Data\\UpdateServer.txt")),
                 QByteArray("https://pharmacy-chain.example/bookdata/tansy/\r\n"));
        const auto box = MessageBoxes::last();
        QCOMPARE(box.icon, QMessageBox::Information);
        QCOMPARE(box.text, QStringLiteral("アップデートサーバーを登録しました。"));
        // The dialog may leave the screen's children only after events run, so this polls instead
        // of checking once.
        QTRY_VERIFY(!o.context.pharmacySettingsScreen()->findChild<ServerSettingsDialog*>());
    }

    // Escape leaves the dialog as Cancel does: nothing saved, nothing asked.
    void escapeCancels() {
        const QByteArray old = "https://old.example/bookdata/tansy/\r\n";
        Opened o(old);
        QVERIFY(o.dialog);
        control<QLineEdit>(o.dialog, "txtServer")
            ->setText(QStringLiteral("https://new.example/bookdata/tansy/"));
        QTest::keyClick(o.dialog, Qt::Key_Escape);
        QTRY_VERIFY(!o.context.pharmacySettingsScreen()->findChild<ServerSettingsDialog*>());
        QCOMPARE(o.app.readBytes(QStringLiteral("\\Data\\UpdateServer.txt")), old);
        // An empty record shows that no confirmation or error box appeared.
        QVERIFY(MessageBoxes::shown().isEmpty());
    }

    void refusesAnAddressTheUpdateCannotUse() {
        const QByteArray old = "https://old.example/bookdata/tansy/\r\n";
        Opened o(old);
        QVERIFY(o.dialog);
        control<QLineEdit>(o.dialog, "txtServer")
            ->setText(QStringLiteral("https://example.jp/somewhere/else/"));
        control<QPushButton>(o.dialog, "cmdSave")->click();
        // Exactly one box: the refusal warning, with no success message after it.
        QCOMPARE(MessageBoxes::shown().size(), 1);
        QCOMPARE(MessageBoxes::last().icon, QMessageBox::Warning);
        QVERIFY2(MessageBoxes::last().text.contains(QLatin1String("bookdata/tansy/")),
                 qPrintable(MessageBoxes::last().text));
        QCOMPARE(o.app.readBytes(QStringLiteral("\\Data\\UpdateServer.txt")), old);
        // The dialog stays for a correction; cancel leaves the file as it was.
        QVERIFY(o.dialog->isVisible());
        control<QPushButton>(o.dialog, "cmdCancel")->click();
        QTRY_VERIFY(!o.context.pharmacySettingsScreen()->findChild<ServerSettingsDialog*>());
        QCOMPARE(o.app.readBytes(QStringLiteral("\\Data\\UpdateServer.txt")), old);
    }
};

TANSY_GUI_TEST_MAIN(TestServerSettingsDialog)
#include "test_serversettingsdialog.moc"
