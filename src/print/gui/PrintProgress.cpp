/*
 * Builds the progress window in code: the device line, the page line and a cancel button, stacked
 * vertically. A click on cancel only sets a flag and disables the button, so a second click does
 * nothing. The printing code reads cancelled() between pages.
 */
#include "print/gui/PrintProgress.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

PrintProgress::PrintProgress(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("印刷中...."));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    auto* layout = new QVBoxLayout(this);
    m_device = new QLabel(this);
    m_device->setObjectName(QStringLiteral("lblDevice"));
    m_page = new QLabel(this);
    m_page->setObjectName(QStringLiteral("lblPage"));
    m_cancel = new QPushButton(QStringLiteral("ｷｬﾝｾﾙ"), this);
    m_cancel->setObjectName(QStringLiteral("cmdCancel"));
    layout->addWidget(m_device);
    layout->addWidget(m_page);
    layout->addWidget(m_cancel, 0, Qt::AlignHCenter);
    // The flag is never cleared, so one click cancels the rest of the run.
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        m_cancelled = true;
        m_cancel->setEnabled(false);
    });
    // Both labels have text from the start; with an empty name and port the device line reads 出力先
    // with empty brackets.
    setDevice(QString(), QString());
    setPage(1);
}

void PrintProgress::setDevice(const QString& name, const QString& port) {
    m_device->setText(QStringLiteral("出力先 %1 ( %2 )").arg(name, port));
}

void PrintProgress::setPage(int page) {
    m_page->setText(QStringLiteral("%1 ﾍﾟｰｼﾞ目を印刷中").arg(page));
}
