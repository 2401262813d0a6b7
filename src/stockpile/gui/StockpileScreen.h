#pragma once

#include "app/gui/Screen.h"

#include <QStringList>
#include <QTimer>

class GroupPanel;
class HtmlView;
class NameBox;
class PictureButton;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

// The stockpile list: every stockpiled preparation, filtered by category number; a row's "詳細"
// link shows that preparation and its group's documents in the top panel.
class StockpileScreen : public Screen {
    Q_OBJECT
public:
    explicit StockpileScreen(AppContext& context);

    HtmlView* webHeader = nullptr;
    HtmlView* webMain = nullptr;
    QListWidget* lstGrepList = nullptr;
    QLabel* Label1 = nullptr;
    // The header panel, filled from a row's link.
    GroupPanel* panel = nullptr;
    QLineEdit* txtNumber = nullptr;
    QPlainTextEdit* txtType = nullptr;
    NameBox* txtName = nullptr;
    QPlainTextEdit* txtZaikei = nullptr;
    QPlainTextEdit* txtTokusei = nullptr;
    QLabel* lblKyokugai = nullptr;
    QLabel* lblKyodou = nullptr;
    QLabel* lblButsuri = nullptr;
    QLabel* lblKyokugaiPDF = nullptr;
    QLabel* lblKyodouPDF = nullptr;
    QLabel* lblButsuriPDF = nullptr;
    QPushButton* cmdKyokugai = nullptr;
    QPushButton* cmdKyodou = nullptr;
    QPushButton* cmdButsuri = nullptr;
    QLabel* lblStatus1 = nullptr;
    QLabel* lblStatus2 = nullptr;
    QLabel* lblStatus3 = nullptr;
    PictureButton* lblMOMenu = nullptr;
    QPushButton* cmdReview = nullptr;
    // The stockpile's counts, and printing and saving it from here.
    QLabel* lblCount = nullptr;
    QPushButton* cmdPrint = nullptr;
    QPushButton* cmdExportCsv = nullptr;
    QTimer Timer1;

    // Renders the list anew once the window is on screen, the old page hidden meanwhile.
    void reloadList();

    void Timer1_Timer();
    void lstGrepList_Click();
    void RenderStockpileList();
    void ShowStockpileRow(qint32 row);
    void lblMOMenu_Click();
    // The whole stockpile, or the category the filter shows, as one continuous report.
    void cmdPrint_Click();
    // Asks where, and in which encoding, to save the stockpile as CSV.
    void cmdExportCsv_Click();

    // The rows of the current page (entry 0 unused).
    const QStringList& rowLines() const { return m_rowLines; }

private:
    void webMain_BeforeNavigate(const QString& url, bool& cancel);
    // The category number the filter shows; empty for every row.
    QString filterCategory() const;
    // The rendering, and the row's panel, once the hidden parts have painted.
    void renderPainted();
    void showRowPainted(qint32 row);

    QStringList m_rowLines;
    bool m_rendering = false;
    quint64 m_pageGeneration = 0;
};
