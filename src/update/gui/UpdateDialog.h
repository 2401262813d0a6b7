#pragma once

#include "update/UpdateProcedure.h"

#include <QDialog>
#include <QTimer>

class AppContext;
class QLabel;
class QProgressBar;

// The small modal window of the online update: the step text, a progress bar, and a one-shot
// timer that starts the procedure once the window is on screen. Closing it while the update runs
// asks first and then stops the update, keeping the previous data.
class UpdateDialog : public QDialog {
    Q_OBJECT
public:
    UpdateDialog(AppContext& context, QWidget* parent = nullptr);

    UpdateProcedure& procedure() { return m_procedure; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    // Documents named in one message at most; the rest are counted.
    static constexpr qsizetype kListedDocuments = 10;

    void startProcedure();
    void setProgress(qint64 value, qint64 maximum);
    void procedureFinished(UpdateProcedure::Outcome outcome);
    // True when the window may close now.
    bool askToStop();

    QLabel* m_status = nullptr;
    QProgressBar* m_progress = nullptr;
    // Starts the procedure once the window is on screen.
    QTimer m_startTimer;
    UpdateProcedure m_procedure;
    bool m_done = false;
    bool m_stopping = false;
};
