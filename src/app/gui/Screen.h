#pragma once

#include <QDialog>
#include <QList>
#include <QRect>
#include <QString>
#include <functional>

class AppContext;
class PictureButton;
class QSvgRenderer;

// A full-size screen: at least 1024 x 700 client pixels over a background picture whose drawn
// buttons carry transparent picture buttons. The window can grow and be maximised: the picture
// keeps its place at the top left, its right and bottom edges stretch over the extra room, and the
// panes a screen names take that room. Screens take each other's place, size and state, show and
// hide, so they act as one window, whose place the next run restores.
class Screen : public QDialog {
    Q_OBJECT
public:
    static constexpr int kWidth = 1024;
    static constexpr int kHeight = 700;

    Screen(AppContext& context, const QString& backgroundResource, QWidget* parent = nullptr);
    ~Screen() override;

    AppContext& context() const { return m_context; }

    // Places target where this window is, as big, shows it and hides this one.
    void moveTo(QWidget* target);
    // Puts the window where the screens were at the end of the last run.
    void restorePlacement();
    // Writes what the next run restores (the window's place; a screen may add its own).
    virtual void rememberState();

    // Closes the window as the user does with its close control (tests use it).
    void closeByUser();

protected:
    PictureButton* addPictureButton(const QString& name, const QRect& geometry);
    // widget, placed for the 1024 x 700 window, grows by the window's extra room along `grow`
    // and moves by it along `follow`. Call after placing it.
    void growWithWindow(QWidget* widget, Qt::Orientations grow, Qt::Orientations follow = {});
    // The room beyond 1024 x 700.
    QSize extraRoom() const;
    // Screens that end the program from their close control turn this on.
    void setAskBeforeClosing(bool on) { m_askBeforeClosing = on; }
    // Asked before a user close of a screen that does not ask about ending; the screen calls
    // decided once, at once or later (false keeps it open). A later yes closes it then.
    virtual void checkClose(std::function<void(bool mayGo)> decided) { decided(true); }
    // Called for a user close of a screen that does not ask.
    virtual void userClosed() {}

    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void reject() override;

private:
    struct Growing {
        QWidget* widget;
        QRect base;
        Qt::Orientations grow;
        Qt::Orientations follow;
    };
    void placeGrowing();

    QList<Growing> m_growing;
    AppContext& m_context;
    QSvgRenderer* m_background = nullptr;
    bool m_askBeforeClosing = false;
    bool m_userClosing = false;
    bool m_closeAllowed = false; // the screen has said yes to this close
};
