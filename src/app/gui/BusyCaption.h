#pragma once

#include <QString>
#include <QStringList>
#include <QVector>
#include <QWidget>

class QLabel;

// The caption a screen shows while it builds a page ("検索中...", "登録中..."): large bold type
// over a light edge and a grey shadow, the same on every screen. It lies beneath the page it
// stands in for, so it shows exactly while that page is hidden.
class BusyCaption : public QWidget {
    Q_OBJECT
public:
    // Centred on the middle of area; layerNames name the shadow, the edge and the caption itself,
    // in that order, for screens whose controls carry those names.
    BusyCaption(QWidget* parent, const QRect& area, const QStringList& layerNames = {});

    QString text() const;
    void setText(const QString& text);

    // Shadow, edge, caption.
    const QVector<QLabel*>& layers() const { return m_layers; }

private:
    QVector<QLabel*> m_layers;
};
