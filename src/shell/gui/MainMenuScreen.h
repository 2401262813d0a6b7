#pragma once

#include "app/gui/Screen.h"

#include <QLabel>

class AppWindows;
class HtmlView;

// The main menu: the start-up window and the hub every screen returns to.
class MainMenuScreen : public Screen {
    Q_OBJECT
public:
    explicit MainMenuScreen(AppWindows& context);
    ~MainMenuScreen() override;

    // The start-up sequence; throws FileError when a template cannot be read.
    void load();

    // The hidden gesture: right button with Ctrl and Shift held on the legal notice.
    static constexpr Qt::MouseButton kGestureButton = Qt::RightButton;
    static constexpr Qt::KeyboardModifiers kGestureModifiers = Qt::ControlModifier | Qt::ShiftModifier;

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
    void legalNoticePressed(Qt::MouseButton button, Qt::KeyboardModifiers modifiers);
    // Asks first; the update window follows, then the news page is read again.
    void updateOnline();

    AppWindows& m_windows;
    HtmlView* m_news = nullptr;
    QLabel* m_operationCheckCaution = nullptr;
    QLabel* m_version = nullptr;
    QLabel* m_legalNotice = nullptr;
    // Prepares what the first search needs while the menu is read, beside the window thread.
    void prepareFirstSearch();
    bool m_prepared = false;
};
