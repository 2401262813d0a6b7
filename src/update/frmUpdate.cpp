/*
 * A dialog that only sets its title; the context it receives is not used.
 */
#include "update/frmUpdate.h"

frmUpdate::frmUpdate(AppContext& context, QWidget* parent) : QDialog(parent) {
    Q_UNUSED(context);
    setWindowTitle(QStringLiteral("データアップデート"));
}
