#pragma once

#include "shell/Screen.h"

#include <QLineEdit>
#include <QTimer>

class HtmlView;

// Placeholder until the detail screen lands. The search screen hands a group over through
// txtNumber and txtName, starts Timer1 and hides webMain before showing it modally.
class frmDetail : public Screen {
    Q_OBJECT
public:
    explicit frmDetail(AppContext& context);
    QLineEdit* txtNumber = nullptr;
    QLineEdit* txtName = nullptr;
    QTimer Timer1;
    HtmlView* webMain = nullptr;
};
