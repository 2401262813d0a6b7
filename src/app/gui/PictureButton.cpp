/*
 * Gives a label the behaviour of a button: a left press followed by a left release inside the
 * label emits clicked, and click emits it directly. The cursor is built once from an SVG resource
 * and shared by every instance.
 */
#include "app/gui/PictureButton.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QSvgRenderer>

PictureButton::PictureButton(QWidget* parent) : QLabel(parent) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAutoFillBackground(false);
    setCursor(handCursor());
}

QCursor PictureButton::handCursor() {
    // Built on the first call and kept for the program's life; when the SVG is invalid the
    // system's pointing hand is used instead.
    static const QCursor cursor = [] {
        QSvgRenderer renderer(QStringLiteral(":/assets/cursor-hand.svg"));
        if (!renderer.isValid())
            return QCursor(Qt::PointingHandCursor);
        const qreal ratio =
            QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->devicePixelRatio() : 1.0;
        // The pixmap holds 32 x 32 logical pixels at the primary screen's ratio, e.g. 64 x 64
        // device pixels at ratio 2, so the cursor stays sharp.
        QPixmap pixmap(QSize(32, 32) * ratio);
        pixmap.setDevicePixelRatio(ratio);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        renderer.render(&painter, QRectF(0, 0, 32, 32));
        painter.end();
        // The fingertip is the hot spot.
        return QCursor(pixmap, 11, 1);
    }();
    return cursor;
}

void PictureButton::click() {
    Q_EMIT clicked();
}

void PictureButton::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        m_pressed = true;
    QLabel::mousePressEvent(event);
}

void PictureButton::mouseReleaseEvent(QMouseEvent* event) {
    // The flag is cleared on every release, so a right press, or a press that ended outside the
    // label, never clicks.
    const bool wasPressed = m_pressed;
    m_pressed = false;
    if (wasPressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT clicked();
    QLabel::mouseReleaseEvent(event);
}
