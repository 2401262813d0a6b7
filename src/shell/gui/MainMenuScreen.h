#pragma once

#include "app/gui/Screen.h"

#include <QLabel>

class QPushButton;

class AppWindows;
class HtmlView;
class PictureButton;

// The main menu: the start-up window and the hub every screen returns to.
class MainMenuScreen : public Screen {
    Q_OBJECT
public:
    explicit MainMenuScreen(AppWindows& context);
    ~MainMenuScreen() override;

    // The start-up sequence; throws FileError when a template cannot be read.
    void load();

    PictureButton* lblMOList = nullptr;
    PictureButton* lblMOSetting = nullptr;
    PictureButton* lblMOBichiku = nullptr;
    QPushButton* cmdReview = nullptr;
    PictureButton* lblMOUpdate = nullptr;
    PictureButton* lblMOImport = nullptr;
    HtmlView* webMain = nullptr;
    QLabel* lblDemoCaution = nullptr;
    QLabel* lblVersion = nullptr;
    QLabel* lblCopyRight = nullptr;

    // The hidden gesture: right button with Ctrl and Shift held on the legal notice.
    static constexpr Qt::MouseButton kGestureButton = Qt::RightButton;
    static constexpr Qt::KeyboardModifiers kGestureModifiers = Qt::ControlModifier | Qt::ShiftModifier;
    void lblCopyRight_MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers);

    void lblMOList_Click();
    void lblMOSetting_Click();
    void lblMOBichiku_Click();
    void cmdReview_Click();
    void lblMOUpdate_Click();
    void lblMOImport_Click();
    // The ministry's files (or folders holding them) dropped onto the menu.
    void importFiles(const QStringList& paths);
    // Rereads the news page from disk.
    void reloadNews();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    AppWindows& m_windows;
    // Prepares what the first search needs while the menu is read, beside the window thread.
    void prepareFirstSearch();
    bool m_prepared = false;
};
