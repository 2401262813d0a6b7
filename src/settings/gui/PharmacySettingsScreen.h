#pragma once

#include "app/gui/Screen.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

class PictureButton;

// The pharmacy's name, address and telephone number, printed in the report footer.
class PharmacySettingsScreen : public Screen {
    Q_OBJECT
public:
    explicit PharmacySettingsScreen(AppContext& context);

    QLabel* Label1 = nullptr;
    QLineEdit* txtName = nullptr;
    QLabel* Label2 = nullptr;
    QLineEdit* txtAddress = nullptr;
    QLabel* Label3 = nullptr;
    QLineEdit* txtTel = nullptr;
    PictureButton* lblMORegist = nullptr;
    PictureButton* lblMOMenu = nullptr;
    QPushButton* cmdServer = nullptr; // the update server setting
    QTimer Timer1;

    // Reads the registration anew once the window is on screen.
    void reloadSettings();

    void Timer1_Timer();
    void lblMORegist_Click();
    void lblMOMenu_Click();
    // Opens ServerSettingsDialog over this screen (window-modal, deleted when closed).
    void cmdServer_Click();
};
