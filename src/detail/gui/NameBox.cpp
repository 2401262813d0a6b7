/*
 * Shrinks a read-only text box's font until its whole text shows. Each text change or resize calls
 * fitText(). That function lays the text out on a separate QTextDocument at the box's width,
 * margins and wrap mode. It steps the size down by 0.5 point from the starting size until the
 * height fits or the next step would drop below 7 points.
 */
#include "detail/gui/NameBox.h"

#include <QAbstractTextDocumentLayout>
#include <QScrollBar>
#include <QTextDocument>

namespace {
constexpr qreal kSmallestPoints = 7.0;
constexpr qreal kStep = 0.5;
} // namespace

NameBox::NameBox(QWidget* parent) : QTextEdit(parent) {
    setReadOnly(true);
    setAcceptRichText(false);
    setLineWrapMode(QTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // QFont::pointSizeF() is -1 for a font sized in pixels, so 9 points is the start then.
    m_basePoints = font().pointSizeF() > 0 ? font().pointSizeF() : 9.0;
    m_fitted = m_basePoints;
    connect(this, &QTextEdit::textChanged, this, &NameBox::fitText);
}

void NameBox::setText(const QString& text) {
    setPlainText(text);
}

void NameBox::resizeEvent(QResizeEvent* event) {
    QTextEdit::resizeEvent(event);
    fitText();
}

void NameBox::fitText() {
    // Measured on a copy with the box's own margins, so that no layout of the box itself is
    // needed while it is hidden.
    const QRect room = contentsRect();
    QTextDocument probe;
    probe.setDocumentMargin(document()->documentMargin());
    QTextOption option = probe.defaultTextOption();
    option.setWrapMode(wordWrapMode());
    probe.setDefaultTextOption(option);
    probe.setPlainText(toPlainText());
    probe.setTextWidth(room.width());

    QFont f = font();
    qreal points = m_basePoints;
    for (;;) {
        f.setPointSizeF(points);
        probe.setDefaultFont(f);
        // From 9 points, a name that never fits is tried at 9, 8.5, 8, 7.5 and 7, then stays at 7.
        if (probe.size().height() <= room.height() || points - kStep < kSmallestPoints)
            break;
        points -= kStep;
    }
    if (points != m_fitted || font().pointSizeF() != points) {
        m_fitted = points;
        // Signals from the box are blocked while its font changes, so none of them feeds back into
        // fitText().
        const QSignalBlocker blocker(this);
        setFont(f);
    }
}
