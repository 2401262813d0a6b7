#include "print/gui/PrintProgress.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

PrintProgress::PrintProgress(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("印刷中...."));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    auto* layout = new QVBoxLayout(this);
    lblDevice = new QLabel(this);
    lblPage = new QLabel(this);
    cmdCancel = new QPushButton(QStringLiteral("ｷｬﾝｾﾙ"), this);
    layout->addWidget(lblDevice);
    layout->addWidget(lblPage);
    layout->addWidget(cmdCancel, 0, Qt::AlignHCenter);
    connect(cmdCancel, &QPushButton::clicked, this, [this] {
        m_cancelled = true;
        cmdCancel->setEnabled(false);
    });
    setDevice(QString(), QString());
    setPage(1);
}

void PrintProgress::setDevice(const QString& name, const QString& port) {
    lblDevice->setText(QStringLiteral("出力先 %1 ( %2 )").arg(name, port));
}

void PrintProgress::setPage(int page) {
    lblPage->setText(QStringLiteral("%1 ﾍﾟｰｼﾞ目を印刷中").arg(page));
}
