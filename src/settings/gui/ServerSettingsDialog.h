#pragma once

#include "store/AppFolder.h"

#include <QDialog>

class QLineEdit;

// The update server setting: an http(s) address or a local folder, checked before it is saved.
// Opened from the pharmacy registration screen.
class ServerSettingsDialog : public QDialog {
    Q_OBJECT
public:
    ServerSettingsDialog(const AppFolder& folder, QWidget* parent = nullptr);

private:
    void chooseFolder();
    // Checks and saves; the window closes only after a successful save.
    void save();

    QLineEdit* m_server = nullptr;
    AppFolder m_folder;
};
