#include "app/gui/Screen.h"

#include "app/gui/AppContext.h"
#include "app/gui/MessageBoxes.h"
#include "app/gui/PictureButton.h"
#include "app/gui/WindowPlacement.h"

#include <QCloseEvent>
#include <QHideEvent>
#include <QPainter>
#include <QPointer>
#include <QResizeEvent>
#include <QSvgRenderer>

namespace {
// Every screen shares one place: they stand for one another.
const QString kPlacement = QStringLiteral("screen");
} // namespace

Screen::Screen(AppContext& context, const QString& backgroundResource, QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint |
                          Qt::WindowCloseButtonHint),
      m_context(context) {
    setMinimumSize(kWidth, kHeight);
    resize(kWidth, kHeight);
    if (!backgroundResource.isEmpty())
        m_background = new QSvgRenderer(backgroundResource, this);
}

Screen::~Screen() = default;

void Screen::moveTo(QWidget* target) {
    WindowPlacement::copy(this, target);
    target->show();
    hide();
}

void Screen::restorePlacement() {
    WindowPlacement::restore(this, m_context.preferences(), kPlacement);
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

void Screen::growWithWindow(QWidget* widget, Qt::Orientations grow, Qt::Orientations follow) {
    m_growing.append(Growing{widget, widget->geometry(), grow, follow});
    placeGrowing();
}

QSize Screen::extraRoom() const {
    return QSize(qMax(0, width() - kWidth), qMax(0, height() - kHeight));
}

void Screen::placeGrowing() {
    const QSize extra = extraRoom();
    for (const Growing& g : qAsConst(m_growing)) {
        QRect r = g.base;
        if (g.grow & Qt::Horizontal)
            r.setWidth(r.width() + extra.width());
        if (g.grow & Qt::Vertical)
            r.setHeight(r.height() + extra.height());
        if (g.follow & Qt::Horizontal)
            r.translate(extra.width(), 0);
        if (g.follow & Qt::Vertical)
            r.translate(0, extra.height());
        g.widget->setGeometry(r);
    }
}

void Screen::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    placeGrowing();
}

void Screen::hideEvent(QHideEvent* event) {
    QDialog::hideEvent(event);
    if (!event->spontaneous())
        rememberState();
}

void Screen::rememberState() {
    WindowPlacement::remember(this, m_context.preferences(), kPlacement);
}

void Screen::paintEvent(QPaintEvent* event) {
    Q_UNUSED(event);
    QPainter painter(this);
    if (!m_background || !m_background->isValid()) {
        painter.fillRect(rect(), QColor(0xF4, 0xF6, 0xF3));
        return;
    }
    m_background->render(&painter, QRectF(0, 0, kWidth, kHeight));
    // The picture's last pixels stretched over the extra room carry its bands and shading on.
    const QSize extra = extraRoom();
    const QRectF box = m_background->viewBoxF();
    const qreal edge = 2;
    auto stretch = [&](const QRectF& slice, const QRectF& target) {
        if (target.isEmpty())
            return;
        // The renderer draws the whole picture scaled, not only the slice: keep it to the target.
        painter.save();
        painter.setClipRect(target);
        m_background->setViewBox(slice);
        m_background->render(&painter, target);
        painter.restore();
    };
    stretch(QRectF(box.right() - edge, box.top(), edge, box.height()),
            QRectF(kWidth, 0, extra.width(), kHeight));
    stretch(QRectF(box.left(), box.bottom() - edge, box.width(), edge),
            QRectF(0, kHeight, kWidth, extra.height()));
    stretch(QRectF(box.right() - edge, box.bottom() - edge, edge, edge),
            QRectF(kWidth, kHeight, extra.width(), extra.height()));
    m_background->setViewBox(box);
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
    if (byUser && !m_closeAllowed) {
        event->ignore();
        // A yes given at once closes now; one given later closes the window then, as the user
        // asked, unless it has gone meanwhile.
        auto asking = std::make_shared<bool>(true);
        auto yesNow = std::make_shared<bool>(false);
        const QPointer<Screen> self(this);
        checkClose([self, asking, yesNow](bool mayGo) {
            if (!mayGo || !self)
                return;
            if (*asking) {
                *yesNow = true;
                return;
            }
            self->m_closeAllowed = true;
            self->closeByUser();
            if (self)
                self->m_closeAllowed = false;
        });
        *asking = false;
        if (!*yesNow)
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
