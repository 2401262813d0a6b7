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
const QString kTitle = QStringLiteral("アップデートサーバー");
}

ServerSettingsDialog::ServerSettingsDialog(const AppFolder& folder, QWidget* parent)
    : QDialog(parent), m_folder(folder) {
    setObjectName(QStringLiteral("frmServerSetting"));
    setWindowTitle(QStringLiteral("アップデートサーバーの設定 - ") + ProductInfo::productName());
    setModal(true);

    Label1 =
        new QLabel(QStringLiteral("データの取得先を入力してください。\n"
                                  "http:// か https:// で始まるアドレス、または更新データのフォルダで、\n"
                                  "どちらも末尾は bookdata/tansy/ です。"),
                   this);
    Label1->setObjectName(QStringLiteral("Label1"));
    txtServer = new QLineEdit(this);
    txtServer->setObjectName(QStringLiteral("txtServer"));
    txtServer->setMinimumWidth(460);
    txtServer->setPlaceholderText(QStringLiteral("https://example.jp/bookdata/tansy/"));
    txtServer->setText(ServerSetting::load(folder));
    cmdFolder = new QPushButton(QStringLiteral("フォルダ..."), this);
    cmdFolder->setObjectName(QStringLiteral("cmdFolder"));
    cmdSave = new QPushButton(QStringLiteral("保存"), this);
    cmdSave->setObjectName(QStringLiteral("cmdSave"));
    cmdSave->setDefault(true);
    cmdCancel = new QPushButton(QStringLiteral("キャンセル"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));

    auto* entry = new QHBoxLayout;
    entry->addWidget(txtServer, 1);
    entry->addWidget(cmdFolder);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cmdSave);
    buttons->addWidget(cmdCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addLayout(entry);
    layout->addLayout(buttons);

    connect(cmdFolder, &QPushButton::clicked, this, &ServerSettingsDialog::cmdFolder_Click);
    connect(cmdSave, &QPushButton::clicked, this, &ServerSettingsDialog::cmdSave_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void ServerSettingsDialog::cmdFolder_Click() {
    const QString dir = QFileDialog::getExistingDirectory(this, kTitle, txtServer->text());
    if (!dir.isEmpty())
        txtServer->setText(QDir::toNativeSeparators(dir) + QDir::separator());
}

void ServerSettingsDialog::cmdSave_Click() {
    const ServerSetting::Checked checked = ServerSetting::check(txtServer->text());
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
    txtServer->setText(checked.line);
    MessageBoxes::information(this, kTitle, QStringLiteral("アップデートサーバーを登録しました。"));
    accept();
}
