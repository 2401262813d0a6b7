/*
 * Shows nothing and prints nothing: both labels are created hidden, and once Timer1 is started the
 * dialog accepts itself after 100 ms.
 */
#include "print/frmPrint.h"

frmPrint::frmPrint(AppContext& context, QWidget* parent) : QDialog(parent) {
    Q_UNUSED(context);
    lblYNumber = new QLabel(this);
    lblYName = new QLabel(this);
    lblYNumber->hide();
    lblYName->hide();
    Timer1.setSingleShot(true);
    Timer1.setInterval(100);
    connect(&Timer1, &QTimer::timeout, this, &QDialog::accept);
}
