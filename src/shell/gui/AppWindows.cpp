/*
 * Keeps one instance of each screen behind a QPointer, made by its getter on first request and
 * reused after that. A screen deleted elsewhere reads as null and is made again on the next
 * request. The show methods pass the caller's place to the target through moveTo, some after
 * reloading the target. Update and import run as modal dialogs and refresh the stockpile CSV when
 * data changed. Printing makes a fresh PrintJobDialog for each run.
 */
#include "shell/gui/AppWindows.h"

#include "app/gui/MessageBoxes.h"
#include "app/gui/WindowPlacement.h"
#include "detail/gui/DetailScreen.h"
#include "print/gui/PrintJobDialog.h"
#include "review/gui/ReviewScreen.h"
#include "search/gui/SearchScreen.h"
#include "selection/StockpileCsvState.h"
#include "settings/gui/PharmacySettingsScreen.h"
#include "shell/gui/MainMenuScreen.h"
#include "stockpile/gui/StockpileScreen.h"
#include "store/FileError.h"
#include "update/gui/ImportDialog.h"
#include "update/gui/UpdateDialog.h"

#include <QDir>

AppWindows::AppWindows(AppFolder folder) : AppContext(std::move(folder)) {}

AppWindows::~AppWindows() {
    markEnding();
    // A window still on screen at the end is never hidden first; its state is written now.
    for (Screen* screen : std::initializer_list<Screen*>{m_detail.data(), m_stockpile.data(), m_search.data(),
                                                         m_pharmacySettings.data(), m_menu.data()})
        if (screen && screen->isVisible())
            screen->rememberState();
    // Deleting through data() does nothing for a screen already gone, because its QPointer is then
    // null.
    delete m_detail.data();
    delete m_stockpile.data();
    delete m_review.data();
    delete m_search.data();
    delete m_pharmacySettings.data();
    delete m_menu.data();
}

MainMenuScreen* AppWindows::mainWindow() {
    // Made with this context on the first call; the other getters here follow the same pattern.
    if (!m_menu)
        m_menu = new MainMenuScreen(*this);
    return m_menu;
}

SearchScreen* AppWindows::searchScreen() {
    if (!m_search)
        m_search = new SearchScreen(*this);
    return m_search;
}

PharmacySettingsScreen* AppWindows::pharmacySettingsScreen() {
    if (!m_pharmacySettings)
        m_pharmacySettings = new PharmacySettingsScreen(*this);
    return m_pharmacySettings;
}

DetailScreen* AppWindows::detailScreen() {
    if (!m_detail)
        m_detail = new DetailScreen(*this);
    return m_detail;
}

StockpileScreen* AppWindows::stockpileScreen() {
    if (!m_stockpile)
        m_stockpile = new StockpileScreen(*this);
    return m_stockpile;
}

ReviewScreen* AppWindows::reviewScreen() {
    if (!m_review)
        m_review = new ReviewScreen(*this);
    return m_review;
}

void AppWindows::discardDetail() {
    // deleteLater defers the deletion to the event loop, but the pointer is cleared at once, so a
    // detailScreen() call straight after makes a new screen rather than returning the dying one.
    if (m_detail)
        m_detail->deleteLater();
    m_detail = nullptr;
}

void AppWindows::showMenu(Screen* from) {
    from->moveTo(mainWindow());
}

void AppWindows::showSearch(Screen* from) {
    from->moveTo(searchScreen());
}

void AppWindows::showPharmacySettings(Screen* from) {
    // Reloaded before the move, so the screen already holds current contents when it appears;
    // stockpile and review do the same.
    pharmacySettingsScreen()->reloadSettings();
    from->moveTo(pharmacySettingsScreen());
}

void AppWindows::showStockpile(Screen* from) {
    stockpileScreen()->reloadList();
    from->moveTo(stockpileScreen());
}

void AppWindows::showReview(Screen* from) {
    reviewScreen()->reload();
    from->moveTo(reviewScreen());
}

void AppWindows::runUpdate(QWidget* parent) {
    UpdateDialog update(*this, parent);
    // Any result other than Accepted leaves the CSV untouched.
    if (update.exec() == QDialog::Accepted)
        refreshStockpileCsv(parent);
}

void AppWindows::refreshStockpileCsv(QWidget* parent) {
    try {
        StockpileCsvState::ensureCurrent(store());
    } catch (const FileError& e) {
        // Without a readable database the screens report the damage themselves.
        if (e.subject() == FileError::Subject::Database)
            return;
        // Any other file failure is shown with its path, over parent, which is null when called
        // from start-up.
        MessageBoxes::exclamation(
            parent, QStringLiteral("備蓄一覧"),
            QStringLiteral("備蓄一覧のCSVファイルを最新の内容にできませんでした。\r\n%1\r\n\r\n"
                           "備蓄の登録はそのまま残っています。次に起動したときに、もう一度"
                           "作成します。")
                .arg(QDir::toNativeSeparators(e.path())));
    }
}

bool AppWindows::runImport(QWidget* parent, const QStringList& paths) {
    // An empty list opens the chooser; if nothing is picked there, false returns without opening
    // the import window.
    const QStringList chosen = paths.isEmpty() ? ImportDialog::chooseFiles(parent) : paths;
    if (chosen.isEmpty())
        return false;
    ImportDialog import(*this, chosen, parent);
    import.exec();
    // The exec result is not used: only replaced() decides the CSV refresh and the return value.
    if (import.replaced())
        refreshStockpileCsv(parent);
    return import.replaced();
}

void AppWindows::openGroup(QWidget* over, const GroupKey& group) {
    DetailScreen* window = detailScreen();
    // With no window to copy from, the detail screen keeps its own placement.
    if (over)
        WindowPlacement::copy(over, window);
    window->openGroup(group);
}

void AppWindows::printGroup(QWidget* parent, const GroupKey& group) {
    // The print window is made for one run and discarded afterwards; the guard covers a parent
    // that goes (and takes the window with it) while the run's dialog is open.
    const QPointer<PrintJobDialog> window = new PrintJobDialog(*this, parent);
    window->printGroup(group);
    delete window.data();
}

void AppWindows::printAll(QWidget* parent, const QString& category) {
    // Same one-run lifetime and parent guard as printGroup.
    const QPointer<PrintJobDialog> window = new PrintJobDialog(*this, parent);
    window->printAll(category);
    delete window.data();
}
