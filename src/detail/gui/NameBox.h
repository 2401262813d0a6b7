#pragma once

#include <QTextEdit>

// A read-only box for a generic name. Long names wrap wherever a line may break (anywhere within
// a word too wide for the box), and the text is set smaller, down to a readable floor, until the
// whole name fits, so that a combination product reads in full without scrolling.
class NameBox : public QTextEdit {
    Q_OBJECT
public:
    explicit NameBox(QWidget* parent = nullptr);

    // The name exactly as set; never read as markup.
    QString text() const { return toPlainText(); }
    void setText(const QString& text);

    // The type size in use after fitting, in points.
    qreal fittedPointSize() const { return m_fitted; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void fitText();

    qreal m_basePoints = 0;
    qreal m_fitted = 0;
};
