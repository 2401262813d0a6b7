#pragma once

#include "store/AppFolder.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

// The update server setting: an http(s) address or a local folder, checked before it is saved.
// Opened from the pharmacy registration screen.
class ServerSettingsDialog : public QDialog {
    Q_OBJECT
public:
    ServerSettingsDialog(const AppFolder& folder, QWidget* parent = nullptr);

    QLabel* Label1 = nullptr;
    QLineEdit* txtServer = nullptr;
    QPushButton* cmdFolder = nullptr;
    QPushButton* cmdSave = nullptr;
    QPushButton* cmdCancel = nullptr;

    void cmdFolder_Click();
    // Checks and saves; the window closes only after a successful save.
    void cmdSave_Click();

private:
    AppFolder m_folder;
};
