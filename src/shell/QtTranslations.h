#pragma once

// Qt's own texts — message-box buttons, the printer dialog, the menus of text boxes — in
// Japanese whatever language the system runs in, as every text of Tansy is.
class QtTranslations {
public:
    // Installs Qt's Japanese catalogue from Qt's translations folder on the running application
    // and makes Japanese the default locale (paper sizes in millimetres). False when the
    // catalogue is not installed; Qt's texts then stay English.
    static bool installJapanese();
};
