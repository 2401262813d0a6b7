#pragma once

#include "update/EditionImport.h"

#include <QDialog>
#include <QStringList>

class AppContext;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

// The small modal window of the import from the ministry's files: the step text, a progress bar
// and a cancel button; the builder's messages stay in the window when the files cannot be used.
class ImportDialog : public QDialog {
    Q_OBJECT
public:
    ImportDialog(AppContext& context, const QStringList& paths, QWidget* parent = nullptr);

    // The ministry's files picked in a file dialog; empty when the user cancelled.
    static QStringList chooseFiles(QWidget* parent);
    // The local files among dropped URLs.
    static QStringList localFiles(const QList<QUrl>& urls);

    EditionImport& import() { return m_import; }
    // Whether the data set was replaced.
    bool replaced() const { return m_replaced; }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void importFinished(EditionImport::Outcome outcome);
    bool askToStop();

    QLabel* m_status = nullptr;
    QProgressBar* m_progress = nullptr;
    QPushButton* m_cancelButton = nullptr;
    // The builder's messages, shown when the files cannot be used.
    QPlainTextEdit* m_messages = nullptr;
    EditionImport m_import;
    QStringList m_paths;
    bool m_started = false;
    bool m_done = false;
    bool m_replaced = false;
};
