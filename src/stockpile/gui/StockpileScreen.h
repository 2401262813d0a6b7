#pragma once

#include "app/gui/Screen.h"

#include <QStringList>
#include <QTimer>

class GroupPanel;
class HtmlView;
class QLabel;
class QListWidget;

// The stockpile list: every stockpiled preparation, filtered by category number; a row's "詳細"
// link shows that preparation and its group's documents in the top panel.
class StockpileScreen : public Screen {
    Q_OBJECT
public:
    explicit StockpileScreen(AppContext& context);

    // Renders the list anew once the window is on screen, the old page hidden meanwhile.
    void reloadList();

    // The rows of the current page (entry 0 unused).
    const QStringList& rowLines() const { return m_rowLines; }
    // The filter list holds the stockpile's categories: a list was rendered since the screen was
    // (re)opened.
    bool filterListReady() const { return m_filterListReady; }
    qint32 rowCount() const { return m_rowCount; }

private:
    // The first rendering after the screen was opened: the filter list is built anew.
    void renderAfresh();
    void filterChosen();
    void renderList();
    // Fills the header panel from one row of the page.
    void showRow(qint32 row);
    // The whole stockpile, or the category the filter shows, as one continuous report.
    void printList();
    // Asks where, and in which encoding, to save the stockpile as CSV.
    void exportCsv();
    void listLinkFollowed(const QString& url, bool& cancel);
    // The category number the filter shows; empty for every row.
    QString filterCategory() const;
    // The rendering, and the row's panel, once the hidden parts have painted.
    void renderPainted();
    void showRowPainted(qint32 row);

    HtmlView* m_header = nullptr;
    HtmlView* m_list = nullptr;
    QListWidget* m_filter = nullptr;
    // The header panel, filled from a row's link.
    GroupPanel* m_panel = nullptr;
    // The stockpile's counts.
    QLabel* m_count = nullptr;
    QTimer m_renderTimer;

    QStringList m_rowLines;
    bool m_rendering = false;
    quint64 m_pageGeneration = 0;
    bool m_filterListReady = false;
    qint32 m_rowCount = 0;
};
