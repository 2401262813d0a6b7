#pragma once

#include <QDialog>

class AppContext;

// Placeholder until the online update lands.
class frmUpdate : public QDialog {
    Q_OBJECT
public:
    frmUpdate(AppContext& context, QWidget* parent = nullptr);
};
