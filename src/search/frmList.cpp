/*
 * Sets up the search screen on its background picture and asks before closing.
 */
#include "search/frmList.h"

frmList::frmList(AppContext& context) : Screen(context, QStringLiteral(":/assets/frmList.svg")) {
    setObjectName(QStringLiteral("frmList"));
    setAskBeforeClosing(true);
}
