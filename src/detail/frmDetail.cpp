#include "detail/frmDetail.h"

#include "shell/HtmlView.h"

frmDetail::frmDetail(AppContext& context) : Screen(context, QStringLiteral(":/assets/frmDetail.svg")) {
    setObjectName(QStringLiteral("frmDetail"));
    txtNumber = new QLineEdit(this);
    txtName = new QLineEdit(this);
    txtNumber->hide();
    txtName->hide();
    Timer1.setSingleShot(true);
    Timer1.setInterval(50);
    webMain = new HtmlView(this);
}
