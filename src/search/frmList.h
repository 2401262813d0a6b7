#pragma once

#include "shell/Screen.h"

// Placeholder until the search screen lands.
class frmList : public Screen {
    Q_OBJECT
public:
    explicit frmList(AppContext& context);
};
