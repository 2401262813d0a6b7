/*
 * Builds each screen the first time it is asked for and hands back the same one after that. Moves
 * between screens go through Screen::moveTo, while the update and print windows live for a single
 * run. A screen destroyed elsewhere reads as null through its QPointer, so the next request builds
 * it anew. One flag is shared by endProgram and the destructor.
 */
#include "shell/AppContext.h"

#include "detail/frmDetail.h"
#include "print/frmPrint.h"
#include "search/frmList.h"
#include "settings/frmSetting.h"
#include "shell/frmMain.h"
#include "stockpile/frmDetail2.h"
#include "update/frmUpdate.h"

#include <QApplication>

// m_store is declared before m_mod, so it is built first and m_mod can take its folder; reversing
// those declarations would read the store before it exists.
AppContext::AppContext(AppFolder folder) : m_store(std::move(folder)), m_mod(m_store.folder()) {}

AppContext::~AppContext() {
    // Set before any window goes, so that an endProgram call made during this teardown returns at
    // once.
    m_ending = true;
    // data() is null for a window never made or already destroyed, and deleting null does nothing.
    delete m_detail.data();
    delete m_detail2.data();
    delete m_list.data();
    delete m_setting.data();
    delete m_main.data();
}

frmMain* AppContext::mainWindow() {
    if (!m_main)
        m_main = new frmMain(*this);
    return m_main;
}

frmList* AppContext::list() {
    if (!m_list)
        m_list = new frmList(*this);
    return m_list;
}

frmSetting* AppContext::setting() {
    if (!m_setting)
        m_setting = new frmSetting(*this);
    return m_setting;
}

frmDetail* AppContext::detail() {
    if (!m_detail)
        m_detail = new frmDetail(*this);
    return m_detail;
}

frmDetail2* AppContext::detail2() {
    if (!m_detail2)
        m_detail2 = new frmDetail2(*this);
    return m_detail2;
}

void AppContext::discardDetail() {
    // deleteLater waits for the event loop, so the window's own close handling may call this while
    // it runs; clearing the pointer now makes the next detail() build a new window.
    if (m_detail)
        m_detail->deleteLater();
    m_detail = nullptr;
}

void AppContext::showMenu(Screen* from) {
    from->moveTo(mainWindow());
}

void AppContext::showList(Screen* from) {
    from->moveTo(list());
}

void AppContext::showSetting(Screen* from) {
    // Reloaded before the move, so the screen shows the files as they are now rather than as they
    // were at its last showing.
    setting()->reloadSettings();
    from->moveTo(setting());
}

void AppContext::showStockpile(Screen* from) {
    detail2()->reloadList();
    from->moveTo(detail2());
}

void AppContext::runUpdate(QWidget* parent) {
    // Lives on the stack: exec blocks until the window closes, and returning destroys it.
    frmUpdate update(*this, parent);
    update.exec();
}

void AppContext::openGroup(QWidget* over, const GroupKey& group) {
    frmDetail* window = detail();
    if (over)
        window->move(over->pos());
    window->openGroup(group);
}

void AppContext::printGroup(QWidget* parent, const GroupKey& group) {
    // The print window is made for one run and discarded afterwards; the guard covers a parent
    // that goes (and takes the window with it) while the run's dialog is open.
    const QPointer<frmPrint> window = new frmPrint(*this, parent);
    window->printGroup(group);
    delete window.data();
}

void AppContext::printAll(QWidget* parent) {
    const QPointer<frmPrint> window = new frmPrint(*this, parent);
    window->printAll();
    delete window.data();
}

void AppContext::endProgram() {
    // Only the first call acts; later calls, or one after the destructor began, do nothing.
    if (m_ending)
        return;
    m_ending = true;
    if (m_endHook) {
        m_endHook();
        return;
    }
    QApplication::exit(0);
}
