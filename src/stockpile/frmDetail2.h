#pragma once

#include "shell/Screen.h"

#include <QTimer>

class HtmlView;

// Placeholder until the stockpile list screen lands.
class frmDetail2 : public Screen {
    Q_OBJECT
public:
    explicit frmDetail2(AppContext& context);
    HtmlView* webMain = nullptr;
    QTimer Timer1;
};
