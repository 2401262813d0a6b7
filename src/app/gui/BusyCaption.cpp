/*
 * Shows a bold busy caption as three stacked transparent labels: a grey shadow, a white face and a
 * dark edge. They sit in a widget that is kShift larger on every side than the given area. setText
 * keeps the three labels alike, and text reads the last one.
 */
#include "app/gui/BusyCaption.h"

#include <QLabel>

namespace {
constexpr int kShift = 2; // of the shadow and the edge from the caption
} // namespace

BusyCaption::BusyCaption(QWidget* parent, const QRect& area, const QStringList& layerNames)
    : QWidget(parent) {
    setObjectName(QStringLiteral("BusyCaption"));
    // Widened by 2 px on each side, so the shifted layers fit inside the widget.
    setGeometry(area.adjusted(-kShift, -kShift, kShift, kShift));
    const char* const colours[] = {"#9E9E9E", "#FFFFFF", "#2F3A40"};
    // Within the widened widget, the face at 0 sits 2 px above and left of the area, the edge at 2
    // matches the area, and the shadow at 4 lies 2 px below and right.
    const int shifts[] = {2 * kShift, 0, kShift};
    for (int i = 0; i < 3; ++i) {
        auto* label = new QLabel(QStringLiteral("検索中..."), this);
        // Names are optional; when fewer are given, the later layers stay unnamed.
        if (i < layerNames.size())
            label->setObjectName(layerNames[i]);
        label->setGeometry(shifts[i], shifts[i], area.width(), area.height());
        label->setAlignment(Qt::AlignCenter);
        label->setTextFormat(Qt::PlainText);
        label->setStyleSheet(QStringLiteral("background: transparent; font-size: 30px; font-weight: bold; "
                                            "color: %1;")
                                 .arg(QLatin1String(colours[i])));
        m_layers.append(label);
    }
}

QString BusyCaption::text() const {
    // Every layer holds the same text, so reading the last one is enough.
    return m_layers.constLast()->text();
}

void BusyCaption::setText(const QString& text) {
    for (QLabel* label : std::as_const(m_layers))
        label->setText(text);
}
