/*
 * A modal dialog that edits the update server address. The box starts with ServerSetting::load's
 * line and can be filled from a folder picker. Save runs ServerSetting::check, and the file is
 * written only when the check passes. The dialog closes with accept only after both the check and
 * the write succeed; any refusal or write failure leaves it open for another try. Cancel rejects
 * and leaves the file as it was.
 */
#include "settings/gui/ServerSettingsDialog.h"

#include "app/ProductInfo.h"
#include "app/gui/MessageBoxes.h"
#include "settings/ServerSetting.h"
#include "store/FileError.h"

#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Shared by the folder picker and the dialog's own message boxes.
const QString kTitle = QStringLiteral("アップデートサーバー");
}

ServerSettingsDialog::ServerSettingsDialog(const AppFolder& folder, QWidget* parent)
    : QDialog(parent), m_folder(folder) {
    setObjectName(QStringLiteral("frmServerSetting"));
    setWindowTitle(QStringLiteral("アップデートサーバーの設定 - ") + ProductInfo::productName());
    setModal(true);

    auto* explanation =
        new QLabel(QStringLiteral("データの取得先を入力してください。\n"
                                  "http:// か https:// で始まるアドレス、または更新データのフォルダで、\n"
                                  "どちらも末尾は bookdata/tansy/ です。"),
                   this);
    explanation->setObjectName(QStringLiteral("Label1"));
    m_server = new QLineEdit(this);
    m_server->setObjectName(QStringLiteral("txtServer"));
    m_server->setMinimumWidth(460);
    m_server->setPlaceholderText(QStringLiteral("https://example.jp/bookdata/tansy/"));
    // When there is no setting file, load() returns empty and the placeholder is shown instead.
    m_server->setText(ServerSetting::load(folder));
    auto* folderButton = new QPushButton(QStringLiteral("フォルダ..."), this);
    folderButton->setObjectName(QStringLiteral("cmdFolder"));
    auto* saveButton = new QPushButton(QStringLiteral("保存"), this);
    saveButton->setObjectName(QStringLiteral("cmdSave"));
    // As the default button, Save is what Enter in the address box triggers.
    saveButton->setDefault(true);
    auto* cancelButton = new QPushButton(QStringLiteral("キャンセル"), this);
    cancelButton->setObjectName(QStringLiteral("cmdCancel"));

    auto* entry = new QHBoxLayout;
    // Stretch factor 1 lets the address box take any extra width, so the folder button keeps its
    // size.
    entry->addWidget(m_server, 1);
    entry->addWidget(folderButton);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(saveButton);
    buttons->addWidget(cancelButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(explanation);
    layout->addLayout(entry);
    layout->addLayout(buttons);

    connect(folderButton, &QPushButton::clicked, this, &ServerSettingsDialog::chooseFolder);
    connect(saveButton, &QPushButton::clicked, this, &ServerSettingsDialog::save);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

void ServerSettingsDialog::chooseFolder() {
    // The picker opens at the box's current text when that names a folder.
    const QString dir = QFileDialog::getExistingDirectory(this, kTitle, m_server->text());
    // An empty result means the picker was cancelled, and the box keeps its text. A chosen folder
    // gets a trailing separator, so its path ends with one like the required bookdata/tansy/
    // ending.
    if (!dir.isEmpty())
        m_server->setText(QDir::toNativeSeparators(dir) + QDir::separator());
}

void ServerSettingsDialog::save() {
    const ServerSetting::Checked checked = ServerSetting::check(m_server->text());
    // A refused address shows why and keeps the dialog open, with the text unchanged for
    // correcting.
    if (!checked.ok) {
        MessageBoxes::exclamation(this, kTitle, checked.problem);
        return;
    }
    try {
        ServerSetting::save(m_folder, checked);
    } catch (const FileError& e) {
        MessageBoxes::error(this, QStringLiteral("エラー"),
                            QStringLiteral("アップデートサーバーの設定を保存できませんでした。\r\n"
                                           "以前の設定はそのまま残っています。\r\n") +
                                QDir::toNativeSeparators(e.path()));
        return;
    }
    // The box shows the line as saved; for example, text typed without a scheme comes back as its
    // https address.
    m_server->setText(checked.line);
    MessageBoxes::information(this, kTitle, QStringLiteral("アップデートサーバーを登録しました。"));
    accept();
}
