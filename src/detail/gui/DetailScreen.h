#pragma once

#include "app/gui/GroupKey.h"
#include "app/gui/Screen.h"
#include "detail/gui/GroupPanel.h"
#include "detail/gui/NameBox.h"

#include <QTimer>

class BusyCaption;
class HtmlView;
class QListWidget;
class QProgressBar;

// The detail screen: one ingredient group with all its preparations, modal over the search
// screen, opened through openGroup().
class DetailScreen : public Screen {
    Q_OBJECT
public:
    explicit DetailScreen(AppContext& context);
    ~DetailScreen() override;

    // Takes the group and starts rendering it once the window is on screen; openGroup() then
    // shows the window modally.
    void loadGroup(const GroupKey& group);
    int openGroup(const GroupKey& group);

    // The filter list holds the open group's forms: a page was rendered since the group was opened.
    bool filterListReady() const { return m_filterListReady; }
    // The rows of the page shown, whose checkboxes a registration reads.
    qint32 rowCount() const { return m_rowCount; }

protected:
    bool mayClose() override { return mayLeave(); }
    void userClosed() override;
    // Escape closes the window as its close label does.
    void reject() override;

private:
    // True when the window may go: no tick differs from the registration, or the user registered
    // or discarded the changes when asked.
    bool mayLeave();
    // The first rendering of a group: the filter list is built anew.
    void renderAfresh();
    void filterChosen();
    void RenderDetailPage();
    void leave();
    // True when the ticks were registered.
    bool registerTicks();
    // Rewrites Bichiku.csv with "登録中..." and the progress bar in place of the table; says so
    // when the file cannot be written.
    void ExportStockpileCsv();
    void setStatusText(const QString& text);
    GroupKey shownGroup() const;

    // The header panel; its number and name boxes hold the group shown.
    GroupPanel* m_panel = nullptr;
    HtmlView* m_header = nullptr;
    HtmlView* m_table = nullptr;
    // The dosage forms the table can be narrowed to.
    QListWidget* m_filter = nullptr;
    QProgressBar* m_progress = nullptr;
    // Defers the first rendering until the window is on screen.
    QTimer m_renderTimer;

    BusyCaption* m_busy = nullptr;
    bool m_registering = false;
    bool m_filterListReady = false;
    qint32 m_rowCount = 0;
};
