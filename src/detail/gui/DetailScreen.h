#pragma once

#include "app/gui/GroupKey.h"
#include "app/gui/Screen.h"
#include "detail/gui/GroupPanel.h"
#include "detail/gui/NameBox.h"

#include <QTimer>
#include <functional>

class BusyCaption;
class HtmlView;
class PictureButton;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

// The detail screen: one ingredient group with all its preparations, modal over the search
// screen, opened through openGroup().
class DetailScreen : public Screen {
    Q_OBJECT
public:
    explicit DetailScreen(AppContext& context);
    ~DetailScreen() override;

    // The header panel; txtNumber and txtName hold the group shown.
    GroupPanel* panel = nullptr;
    QLineEdit* txtNumber = nullptr;
    NameBox* txtName = nullptr;
    // Defers the first rendering until the window is on screen.
    QTimer Timer1;
    HtmlView* webMain = nullptr;
    HtmlView* webHeader = nullptr;

    PictureButton* lblMOMenu = nullptr;
    PictureButton* lblMOPrint = nullptr;
    PictureButton* lblMORegist = nullptr;
    QPlainTextEdit* txtType = nullptr;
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
    QLabel* Label1 = nullptr;
    QListWidget* lstGrepList = nullptr;
    QLabel* lblStatus1 = nullptr;
    QLabel* lblStatus2 = nullptr;
    QLabel* lblStatus3 = nullptr;
    QProgressBar* prgStatus = nullptr;

    // Takes the group and starts rendering it once the window is on screen; openGroup() then
    // shows the window modally.
    void loadGroup(const GroupKey& group);
    int openGroup(const GroupKey& group);

    void RenderDetailPage();

    // Decides, once the page's ticks are read, whether the window may go: yes when no tick
    // differs from the registration, or the user registered or discarded the changes when asked.
    // decided runs only while the window lives.
    void checkLeave(std::function<void(bool mayGo)> decided);

protected:
    void checkClose(std::function<void(bool mayGo)> decided) override;
    void userClosed() override;
    // Escape closes the window as its close label does.
    void reject() override;

private:
    void Timer1_Timer();
    void lstGrepList_Click();
    void lblMOMenu_Click();
    void lblMOPrint_Click();
    void lblMORegist_Click();
    // Reads the ticks and registers them; done gets whether they were registered.
    void registerTicks(std::function<void(bool registered)> done);
    // The rendering once the hidden pane has painted.
    void renderPainted();
    // Rewrites Bichiku.csv on a worker thread with "登録中..." and the progress bar in place of
    // the table; says so when the file cannot be written, then runs `then`.
    void ExportStockpileCsv(std::function<void()> then);
    void exportEnded(const QString& problem, std::function<void()> then);
    void setStatusText(const QString& text);

    BusyCaption* m_busy = nullptr;
    bool m_registering = false;
    bool m_leaving = false; // reading the ticks before the window goes
    int m_opening = 0;      // counts loadGroup(): answers for an earlier opening are dropped
};
