#pragma once

#include "app/gui/Screen.h"

#include <QTimer>

class QLineEdit;

// The pharmacy's name, address and telephone number, printed in the report footer.
class PharmacySettingsScreen : public Screen {
    Q_OBJECT
public:
    explicit PharmacySettingsScreen(AppContext& context);

    // Reads the registration anew once the window is on screen.
    void reloadSettings();

private:
    void fillBoxes();
    void registerPharmacy();
    // Opens ServerSettingsDialog over this screen (window-modal, deleted when closed).
    void openServerSetting();

    QLineEdit* m_name = nullptr;
    QLineEdit* m_address = nullptr;
    QLineEdit* m_tel = nullptr;
    // Fills the boxes once the window is on screen.
    QTimer m_loadTimer;
};
