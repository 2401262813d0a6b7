#pragma once

#include <QDialog>
#include <QString>

class AppContext;
class PictureButton;
class QSvgRenderer;

// A full-size screen: 1024 x 700 client pixels over a background picture whose drawn buttons
// carry transparent picture buttons. Screens move by position copy, show and hide.
class Screen : public QDialog {
    Q_OBJECT
public:
    static constexpr int kWidth = 1024;
    static constexpr int kHeight = 700;

    Screen(AppContext& context, const QString& backgroundResource, QWidget* parent = nullptr);
    ~Screen() override;

    AppContext& context() const { return m_context; }

    // Places target where this window is, shows it and hides this one.
    void moveTo(QWidget* target);

    // Closes the window as the user does with its close control (tests use it).
    void closeByUser();

protected:
    PictureButton* addPictureButton(const QString& name, const QRect& geometry);
    // Screens that end the program from their close control turn this on.
    void setAskBeforeClosing(bool on) { m_askBeforeClosing = on; }
    // Called for a user close of a screen that does not ask.
    virtual void userClosed() {}

    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    AppContext& m_context;
    QSvgRenderer* m_background = nullptr;
    bool m_askBeforeClosing = false;
    bool m_userClosing = false;
};
