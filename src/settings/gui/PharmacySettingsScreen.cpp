/*
 * Lets the user edit the pharmacy name, address and telephone number. reloadSettings() starts a
 * single-shot timer, and fillBoxes() then reads the values through ModMain and shows them.
 * registerPharmacy() refuses characters Windows-31J cannot hold, puts the single-line values into
 * ModMain and saves them. If the save fails, ModMain is set back to its previous values, so memory
 * matches the file. A button opens the update server dialog over the screen.
 */
#include "settings/gui/PharmacySettingsScreen.h"

#include "app/ProductInfo.h"
#include "app/gui/AppContext.h"
#include "app/gui/MessageBoxes.h"
#include "app/gui/PictureButton.h"
#include "settings/gui/ServerSettingsDialog.h"
#include "store/AnsiCodec.h"
#include "store/FileError.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <limits>
#include <utility>

namespace {
QLabel* makeCaption(QWidget* parent, const QString& name, const QString& text, const QRect& geometry) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setGeometry(geometry);
    label->setStyleSheet(QStringLiteral("background: transparent; color: #2F3A40;"));
    return label;
}
QLineEdit* makeBox(QWidget* parent, const QString& name, const QRect& geometry) {
    auto* box = new QLineEdit(parent);
    box->setObjectName(name);
    box->setGeometry(geometry);
    // QLineEdit cuts input at 32767 characters by default; lifting the limit keeps a long stored
    // value whole when it is shown and saved again.
    box->setMaxLength(std::numeric_limits<int>::max());
    return box;
}
// Each value is one line of Name.txt: a pasted line break would push the following values into
// the wrong lines.
QString oneLine(QString text) {
    // CR LF is replaced first, so a Windows line break becomes one space rather than two; "a\r\nb"
    // gives "a b".
    text.replace(QLatin1String("\r\n"), QLatin1String(" "));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}
} // namespace

PharmacySettingsScreen::PharmacySettingsScreen(AppContext& context)
    : Screen(context, QStringLiteral(":/assets/frmSetting.svg")), m_loadTimer(this) {
    setObjectName(QStringLiteral("frmSetting"));
    setAskBeforeClosing(true);
    setWindowTitle(QStringLiteral("保険薬局名・連絡先登録 - ") + ProductInfo::productName());

    makeCaption(this, QStringLiteral("Label1"), QStringLiteral("保険薬局名等"), QRect(344, 256, 81, 17));
    m_name = makeBox(this, QStringLiteral("txtName"), QRect(432, 256, 249, 18));
    makeCaption(this, QStringLiteral("Label2"), QStringLiteral("所在地"), QRect(344, 320, 81, 17));
    m_address = makeBox(this, QStringLiteral("txtAddress"), QRect(432, 320, 249, 18));
    makeCaption(this, QStringLiteral("Label3"), QStringLiteral("電話番号"), QRect(344, 384, 81, 17));
    m_tel = makeBox(this, QStringLiteral("txtTel"), QRect(432, 384, 249, 18));
    // Tab moves name, then address, then telephone, matching their top-to-bottom placement.
    setTabOrder(m_name, m_address);
    setTabOrder(m_address, m_tel);

    auto* registerButton = addPictureButton(QStringLiteral("lblMORegist"), QRect(434, 472, 164, 31));
    auto* menuButton = addPictureButton(QStringLiteral("lblMOMenu"), QRect(835, 11, 165, 30));

    auto* serverButton = new QPushButton(QStringLiteral("アップデートサーバーの設定..."), this);
    serverButton->setObjectName(QStringLiteral("cmdServer"));
    serverButton->setGeometry(412, 560, 200, 26);
    // Enter in a box registers; it never presses this button.
    serverButton->setAutoDefault(false);
    for (QLineEdit* box : {m_name, m_address, m_tel})
        connect(box, &QLineEdit::returnPressed, this, &PharmacySettingsScreen::registerPharmacy);
    connect(serverButton, &QPushButton::clicked, this, &PharmacySettingsScreen::openServerSetting);

    m_loadTimer.setObjectName(QStringLiteral("loadTimer"));
    // One shot per reloadSettings() call; starting it again within the 100 ms only postpones the
    // single fill.
    m_loadTimer.setSingleShot(true);
    m_loadTimer.setInterval(100);
    connect(&m_loadTimer, &QTimer::timeout, this, &PharmacySettingsScreen::fillBoxes);
    connect(registerButton, &PictureButton::clicked, this, &PharmacySettingsScreen::registerPharmacy);
    // Leaving through the menu button changes nothing on file.
    connect(menuButton, &PictureButton::clicked, this, [this] { this->context().showMenu(this); });
}

void PharmacySettingsScreen::fillBoxes() {
    m_loadTimer.stop();
    ModMain& mod = context().mod();
    try {
        // On a read failure the error is shown, and the boxes are still filled from whatever
        // ModMain holds.
        mod.LoadPharmacyInfo();
    } catch (const FileError& e) {
        MessageBoxes::error(this, QStringLiteral("エラー"),
                            QStringLiteral("保険薬局名・連絡先のファイルを読み込めませんでした。\r\n") +
                                QDir::toNativeSeparators(e.path()));
    }
    m_name->setText(mod.PharmacyName);
    m_address->setText(mod.PharmacyAddress);
    m_tel->setText(mod.PharmacyTel);
    // A value longer than its box shows its beginning, as a person reads it.
    for (QLineEdit* box : {m_name, m_address, m_tel})
        box->setCursorPosition(0);
}

void PharmacySettingsScreen::registerPharmacy() {
    ModMain& mod = context().mod();
    // Name.txt is Windows-31J: a character it cannot hold would come back as "?".
    const std::pair<QLineEdit*, QString> fields[] = {{m_name, QStringLiteral("保険薬局名等")},
                                                     {m_address, QStringLiteral("所在地")},
                                                     {m_tel, QStringLiteral("電話番号")}};
    for (const auto& [box, caption] : fields) {
        // The first box holding any unencodable character stops the whole registration; later
        // boxes are not checked.
        const QString bad = AnsiCodec::unencodable(box->text());
        if (bad.isEmpty())
            continue;
        QStringList each;
        for (qsizetype i = 0; i < bad.size(); ++i) {
            // A character outside the basic plane is a surrogate pair and is quoted whole; a bad
            // text of one such pair and one ordinary character (3 units) becomes two quoted items.
            const qsizetype length = bad[i].isHighSurrogate() ? 2 : 1;
            each.append(QStringLiteral("「") + bad.mid(i, length) + QStringLiteral("」"));
            // Together with the loop's ++i, this steps past both halves of a pair.
            i += length - 1;
        }
        MessageBoxes::exclamation(this, QStringLiteral("登録"),
                                  QStringLiteral("%1に、登録できない文字 %2 があります。\r\n"
                                                 "別の文字（常用の漢字やかな）に置き換えてから、"
                                                 "もう一度登録してください。登録は行われていません。")
                                      .arg(caption, each.join(QString())));
        box->setFocus(Qt::OtherFocusReason);
        return;
    }
    // Copies taken before ModMain is changed, so a failed save can restore them.
    const QString previous[3] = {mod.PharmacyName, mod.PharmacyAddress, mod.PharmacyTel};
    // Line breaks become spaces only after the encoding check; the spaces are encodable, so the
    // check still holds.
    mod.PharmacyName = oneLine(m_name->text());
    mod.PharmacyAddress = oneLine(m_address->text());
    mod.PharmacyTel = oneLine(m_tel->text());
    try {
        mod.SavePharmacyInfo();
    } catch (const FileError& e) {
        // The file still holds the previous values; keep memory in step with it.
        mod.PharmacyName = previous[0];
        mod.PharmacyAddress = previous[1];
        mod.PharmacyTel = previous[2];
        MessageBoxes::error(
            this, QStringLiteral("エラー"),
            QStringLiteral(
                "保険薬局名・連絡先を保存できませんでした。\r\n以前の登録内容はそのまま残っています。\r\n") +
                QDir::toNativeSeparators(e.path()));
        return;
    }
    // Reached only when the file was written.
    MessageBoxes::information(this, QStringLiteral("登録"),
                              QStringLiteral("保険薬局名・連絡先を登録しました。"));
}

void PharmacySettingsScreen::openServerSetting() {
    // Parented to the screen and deleted on close; open() shows it window-modal and returns at
    // once.
    auto* dialog = new ServerSettingsDialog(context().folder(), this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}

void PharmacySettingsScreen::reloadSettings() {
    // The fill waits for the timer, so it runs after the window is on screen rather than during
    // the call.
    m_loadTimer.start();
}
