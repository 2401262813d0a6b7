#include "shell/AppContext.h"

#include "detail/frmDetail.h"
#include "search/frmList.h"
#include "settings/frmSetting.h"
#include "shell/frmMain.h"
#include "stockpile/frmDetail2.h"

#include <QApplication>

AppContext::AppContext(AppFolder folder) : m_store(std::move(folder)), m_mod(m_store.folder()) {}

AppContext::~AppContext() {
    m_ending = true;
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
    if (m_detail)
        m_detail->deleteLater();
    m_detail = nullptr;
}

void AppContext::endProgram() {
    if (m_ending)
        return;
    m_ending = true;
    if (m_endHook) {
        m_endHook();
        return;
    }
    QApplication::exit(0);
}
