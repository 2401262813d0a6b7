#include "detail/frmDetail.h"

frmDetail::frmDetail(AppContext& context) : Screen(context, QStringLiteral(":/assets/frmDetail.svg")) {
    setObjectName(QStringLiteral("frmDetail"));
}
