#pragma once

#include "shell/Screen.h"

// Placeholder until the detail screen lands.
class frmDetail : public Screen {
    Q_OBJECT
public:
    explicit frmDetail(AppContext& context);
};
