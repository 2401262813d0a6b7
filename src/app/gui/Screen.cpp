#include "app/gui/Screen.h"

#include "app/gui/AppContext.h"
#include "app/gui/MessageBoxes.h"
#include "app/gui/PictureButton.h"

#include <QCloseEvent>
#include <QPainter>
#include <QSvgRenderer>

Screen::Screen(AppContext& context, const QString& backgroundResource, QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      m_context(context) {
    setFixedSize(kWidth, kHeight);
    if (!backgroundResource.isEmpty())
        m_background = new QSvgRenderer(backgroundResource, this);
}

Screen::~Screen() = default;

void Screen::moveTo(QWidget* target) {
    target->move(pos());
    target->show();
    hide();
}

void Screen::closeByUser() {
    m_userClosing = true;
    close();
    m_userClosing = false;
}

PictureButton* Screen::addPictureButton(const QString& name, const QRect& geometry) {
    auto* button = new PictureButton(this);
    button->setObjectName(name);
    button->setGeometry(geometry);
    return button;
}

void Screen::paintEvent(QPaintEvent* event) {
    Q_UNUSED(event);
    QPainter painter(this);
    if (m_background && m_background->isValid())
        m_background->render(&painter, QRectF(0, 0, kWidth, kHeight));
    else
        painter.fillRect(rect(), QColor(0xF4, 0xF6, 0xF3));
}

void Screen::closeEvent(QCloseEvent* event) {
    const bool byUser = (m_userClosing || event->spontaneous()) && !m_context.ending();
    if (byUser && m_askBeforeClosing) {
        // The window stays either way: OK ends the program whole, not this window alone.
        event->ignore();
        const auto answer = MessageBoxes::show(
            this, QStringLiteral("終了確認"), QStringLiteral("終了してもよろしいですか？"),
            QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Information, QMessageBox::Cancel);
        if (answer == QMessageBox::Ok)
            m_context.endProgram();
        return;
    }
    // Escape is refused through reject(); a close goes through, ending a modal run as well.
    event->accept();
    QDialog::reject();
    if (byUser)
        userClosed();
}

void Screen::reject() {
    // Escape does not close a screen.
}
