#pragma once

#include <QDialog>
#include <QLabel>
#include <QTimer>

class AppContext;

// Placeholder until printing lands. Callers: set lblYNumber and lblYName (both empty = all
// lists), start Timer1, exec().
class frmPrint : public QDialog {
    Q_OBJECT
public:
    frmPrint(AppContext& context, QWidget* parent = nullptr);
    QLabel* lblYNumber = nullptr;
    QLabel* lblYName = nullptr;
    QTimer Timer1;
};
