#include "stockpile/frmDetail2.h"

#include "shell/HtmlView.h"

frmDetail2::frmDetail2(AppContext& context) : Screen(context, QStringLiteral(":/assets/frmDetail2.svg")) {
    setObjectName(QStringLiteral("frmDetail2"));
    setAskBeforeClosing(true);
    webMain = new HtmlView(this);
    Timer1.setSingleShot(true);
    Timer1.setInterval(50);
}
