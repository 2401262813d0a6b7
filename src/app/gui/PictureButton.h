#pragma once

#include <QLabel>

// A transparent label lying over a button drawn in the window's background picture.
class PictureButton : public QLabel {
    Q_OBJECT
public:
    explicit PictureButton(QWidget* parent = nullptr);

    // The hand cursor shown over picture buttons.
    static QCursor handCursor();

    // Clicks the label as a user would (tests, keyboard activation).
    void click();

Q_SIGNALS:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool m_pressed = false;
};
