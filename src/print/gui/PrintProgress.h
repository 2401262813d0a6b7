#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

// The small window shown while a document goes to the printer: the output device, the page
// being printed and a cancel button that stops after the current page.
class PrintProgress : public QDialog {
    Q_OBJECT
public:
    explicit PrintProgress(QWidget* parent = nullptr);

    void setDevice(const QString& name, const QString& port);
    void setPage(int page);
    bool cancelled() const { return m_cancelled; }

private:
    QLabel* m_device = nullptr;
    QLabel* m_page = nullptr;
    QPushButton* m_cancel = nullptr;
    bool m_cancelled = false;
};
