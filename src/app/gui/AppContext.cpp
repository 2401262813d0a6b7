/*
 * Builds the data store and then the preferences from the store's folder; endProgram acts only
 * once, running the test hook instead of exiting the application when one is set.
 */
#include "app/gui/AppContext.h"

#include <QApplication>

AppContext::AppContext(AppFolder folder) : m_store(std::move(folder)), m_preferences(m_store.folder()) {}

AppContext::~AppContext() = default;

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
