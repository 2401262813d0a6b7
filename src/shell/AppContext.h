#pragma once

#include "shell/GroupKey.h"
#include "shell/ModMain.h"
#include "store/DataStore.h"

#include <QPointer>
#include <functional>

class frmMain;
class frmList;
class frmSetting;
class frmDetail;
class frmDetail2;
class Screen;
class QWidget;

// Owns the shared state and the screens. A screen is created on first use and afterwards only
// shown and hidden, so it keeps its contents.
class AppContext {
public:
    explicit AppContext(AppFolder folder);
    ~AppContext();
    AppContext(const AppContext&) = delete;
    AppContext& operator=(const AppContext&) = delete;

    ModMain& mod() { return m_mod; }
    // The decoded database every screen reads through.
    DataStore& store() { return m_store; }
    const AppFolder& folder() const { return m_store.folder(); }

    frmMain* mainWindow();
    frmList* list();
    frmSetting* setting();
    frmDetail* detail();
    frmDetail2* detail2();
    // The detail window discards itself on its close control; the next opening builds it anew.
    void discardDetail();

    // How one window reaches another. The full-size screens take the place of `from`; the
    // setting and stockpile screens read their files anew each time.
    void showMenu(Screen* from);
    void showList(Screen* from);
    void showSetting(Screen* from);
    void showStockpile(Screen* from);
    // The update window, modal over parent.
    void runUpdate(QWidget* parent);
    // The detail window, modal where `over` stands, for one group; the print window over parent
    // for one group's list or for every list.
    void openGroup(QWidget* over, const GroupKey& group);
    void printGroup(QWidget* parent, const GroupKey& group);
    void printAll(QWidget* parent);

    // Ends the whole program at once, every window with it.
    void endProgram();
    bool ending() const { return m_ending; }
    // Tests replace what ending the program does.
    void setEndProgramHook(std::function<void()> hook) { m_endHook = std::move(hook); }

private:
    DataStore m_store;
    ModMain m_mod;
    QPointer<frmMain> m_main;
    QPointer<frmList> m_list;
    QPointer<frmSetting> m_setting;
    QPointer<frmDetail> m_detail;
    QPointer<frmDetail2> m_detail2;
    bool m_ending = false;
    std::function<void()> m_endHook;
};
