#pragma once

#include "app/CheckMode.h"
#include "app/PageTemplates.h"
#include "app/PharmacyDetails.h"
#include "app/UserPreferences.h"
#include "app/gui/GroupKey.h"
#include "selection/StockpileSelection.h"
#include "store/DataStore.h"

#include <functional>

class Screen;
class QWidget;

// What a window may reach beyond itself: the shared state and typed calls that bring up another
// window. The window set (shell/gui/AppWindows) implements the calls, so no window includes
// another.
class AppContext {
public:
    explicit AppContext(AppFolder folder);
    virtual ~AppContext();
    AppContext(const AppContext&) = delete;
    AppContext& operator=(const AppContext&) = delete;

    // The decoded database every screen reads through.
    DataStore& store() { return m_store; }
    // The page frames, read once at start (loadTemplates); read-only after that.
    const PageTemplates& templates() const { return m_templates; }
    // Throws FileError naming the template that is missing or unreadable.
    void loadTemplates() { m_templates = PageTemplates::load(folder()); }
    // What is stockpiled, as last read or saved.
    StockpileSelection& selection() { return m_selection; }
    // As last read (by the settings or the print window) or saved.
    PharmacyDetails& pharmacy() { return m_pharmacy; }
    CheckMode& checkMode() { return m_checkMode; }
    const AppFolder& folder() const { return m_store.folder(); }
    // What the user's last run left: window places, the last search.
    UserPreferences& preferences() { return m_preferences; }

    // The main menu takes the place of `from`.
    virtual void showMenu(Screen* from) = 0;
    // The stockpile review takes the place of `from`, built anew.
    virtual void showReview(Screen* from) = 0;
    // The detail window, modal where `over` stands, for one group; the print window over parent
    // for one group's list or for every list.
    virtual void openGroup(QWidget* over, const GroupKey& group) = 0;
    virtual void printGroup(QWidget* parent, const GroupKey& group) = 0;
    // Every list: the whole stockpile, or only one category's groups when category is given.
    virtual void printAll(QWidget* parent, const QString& category = QString()) = 0;
    // The detail window discards itself on its close control; the next opening builds it anew.
    virtual void discardDetail() = 0;

    // Ends the whole program at once, every window with it.
    void endProgram();
    bool ending() const { return m_ending; }
    // Tests replace what ending the program does.
    void setEndProgramHook(std::function<void()> hook) { m_endHook = std::move(hook); }

protected:
    // Windows being torn down must not ask the user anything.
    void markEnding() { m_ending = true; }

private:
    // Beside the data owner rather than in it: none of these is drawn from the data set, an update
    // that replaces the data set leaves them as they are, and each renderer is handed just the ones
    // it reads.
    DataStore m_store;
    PageTemplates m_templates;
    StockpileSelection m_selection;
    PharmacyDetails m_pharmacy;
    CheckMode m_checkMode;
    UserPreferences m_preferences;
    bool m_ending = false;
    std::function<void()> m_endHook;
};
