#include "shell/gui/AppWindows.h"

#include "app/gui/MessageBoxes.h"
#include "app/gui/WindowPlacement.h"
#include "detail/gui/frmDetail.h"
#include "print/gui/frmPrint.h"
#include "review/gui/frmReview.h"
#include "search/gui/frmList.h"
#include "selection/StockpileCsvState.h"
#include "settings/gui/frmSetting.h"
#include "shell/gui/frmMain.h"
#include "stockpile/gui/frmDetail2.h"
#include "store/FileError.h"
#include "store/FileErrorMessage.h"
#include "update/gui/frmImport.h"
#include "update/gui/frmUpdate.h"

AppWindows::AppWindows(AppFolder folder) : AppContext(std::move(folder)) {}

AppWindows::~AppWindows() {
    markEnding();
    // A window still on screen at the end is never hidden first; its state is written now.
    for (Screen* screen : std::initializer_list<Screen*>{m_detail.data(), m_detail2.data(), m_list.data(),
                                                         m_setting.data(), m_main.data()})
        if (screen && screen->isVisible())
            screen->rememberState();
    delete m_detail.data();
    delete m_detail2.data();
    delete m_review.data();
    delete m_list.data();
    delete m_setting.data();
    delete m_main.data();
}

frmMain* AppWindows::mainWindow() {
    if (!m_main)
        m_main = new frmMain(*this);
    return m_main;
}

frmList* AppWindows::list() {
    if (!m_list)
        m_list = new frmList(*this);
    return m_list;
}

frmSetting* AppWindows::setting() {
    if (!m_setting)
        m_setting = new frmSetting(*this);
    return m_setting;
}

frmDetail* AppWindows::detail() {
    if (!m_detail)
        m_detail = new frmDetail(*this);
    return m_detail;
}

frmDetail2* AppWindows::detail2() {
    if (!m_detail2)
        m_detail2 = new frmDetail2(*this);
    return m_detail2;
}

frmReview* AppWindows::review() {
    if (!m_review)
        m_review = new frmReview(*this);
    return m_review;
}

void AppWindows::discardDetail() {
    if (m_detail)
        m_detail->deleteLater();
    m_detail = nullptr;
}

void AppWindows::showMenu(Screen* from) {
    from->moveTo(mainWindow());
}

void AppWindows::showList(Screen* from) {
    from->moveTo(list());
}

void AppWindows::showSetting(Screen* from) {
    setting()->reloadSettings();
    from->moveTo(setting());
}

void AppWindows::showStockpile(Screen* from) {
    detail2()->reloadList();
    from->moveTo(detail2());
}

void AppWindows::showReview(Screen* from) {
    review()->reload();
    from->moveTo(review());
}

void AppWindows::runUpdate(QWidget* parent) {
    frmUpdate update(*this, parent);
    if (update.exec() == QDialog::Accepted)
        refreshStockpileCsv(parent);
}

void AppWindows::refreshStockpileCsv(QWidget* parent) {
    try {
        StockpileCsvState::ensureCurrent(store());
    } catch (const FileError& e) {
        const QString message = FileErrorMessage::text(FileErrorMessage::Task::RefreshStockpileCsv, e);
        if (!message.isEmpty())
            MessageBoxes::exclamation(parent, QStringLiteral("備蓄一覧"), message);
    }
}

bool AppWindows::runImport(QWidget* parent, const QStringList& paths) {
    const QStringList chosen = paths.isEmpty() ? frmImport::chooseFiles(parent) : paths;
    if (chosen.isEmpty())
        return false;
    frmImport import(*this, chosen, parent);
    import.exec();
    if (import.replaced())
        refreshStockpileCsv(parent);
    return import.replaced();
}

void AppWindows::openGroup(QWidget* over, const GroupKey& group) {
    frmDetail* window = detail();
    if (over)
        WindowPlacement::copy(over, window);
    window->openGroup(group);
}

void AppWindows::printGroup(QWidget* parent, const GroupKey& group) {
    // The print window is made for one run and discarded afterwards; the guard covers a parent
    // that goes (and takes the window with it) while the run's dialog is open.
    const QPointer<frmPrint> window = new frmPrint(*this, parent);
    window->printGroup(group);
    delete window.data();
}

void AppWindows::printAll(QWidget* parent, const QString& category) {
    const QPointer<frmPrint> window = new frmPrint(*this, parent);
    window->printAll(category);
    delete window.data();
}
