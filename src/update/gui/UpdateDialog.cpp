/*
 * Runs an UpdateProcedure inside a fixed-size modal window. A single-shot timer started in the
 * constructor calls startProcedure after 500 ms. The procedure's status and progress signals drive
 * a label and a bar, and its finished signal reaches procedureFinished, which shows the outcome's
 * messages and closes the dialog. m_done marks that the dialog's work is over, and m_stopping that
 * a cancel was sent. askToStop reads both, so a close or reject either passes, asks, or waits for
 * the procedure to report the stop.
 */
#include "update/gui/UpdateDialog.h"

#include "app/gui/AppContext.h"
#include "app/gui/MessageBoxes.h"
#include "update/UpdateMessage.h"

#include <QCloseEvent>
#include <QDir>
#include <QLabel>
#include <QProgressBar>
#include <algorithm>
#include <limits>

UpdateDialog::UpdateDialog(AppContext& context, QWidget* parent)
    : QDialog(parent), m_startTimer(this), m_procedure(context.folder(), context.mod().OpCheckServer) {
    setObjectName(QStringLiteral("frmUpdate"));
    setWindowTitle(QStringLiteral("データアップデート"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setModal(true);
    setFixedSize(520, 96);

    m_status = new QLabel(UpdateProcedure::stepText(0), this);
    m_status->setObjectName(QStringLiteral("lblStatus"));
    m_status->setGeometry(16, 16, 488, 22);

    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("prgStatus"));
    m_progress->setGeometry(16, 52, 488, 24);
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
    m_progress->setTextVisible(false);

    // Only an explicit Yes lets the procedure replace the installed data with an older edition; No
    // is the default button.
    m_procedure.setConfirmOlder([this](const QDate& installed, const QDate& incoming) {
        const auto date = [](const QDate& d) {
            return QStringLiteral("%1年%2月%3日").arg(d.year()).arg(d.month()).arg(d.day());
        };
        return MessageBoxes::show(
                   this, QStringLiteral("古い版の確認"),
                   QStringLiteral("サーバーのデータは %1 の版で、いま使っている %2 の版より古いものです。\r\n"
                                  "古い版に置き換えてもよろしいですか？")
                       .arg(date(incoming), date(installed)),
                   QMessageBox::Yes | QMessageBox::No, QMessageBox::Question,
                   QMessageBox::No) == QMessageBox::Yes;
    });
    connect(&m_procedure, &UpdateProcedure::status, m_status, &QLabel::setText);
    connect(&m_procedure, &UpdateProcedure::progress, this, &UpdateDialog::setProgress);
    connect(&m_procedure, &UpdateProcedure::finished, this, &UpdateDialog::procedureFinished);

    m_startTimer.setObjectName(QStringLiteral("startTimer"));
    m_startTimer.setSingleShot(true);
    // The delay counts from construction, not from the moment the window is shown.
    m_startTimer.setInterval(500);
    connect(&m_startTimer, &QTimer::timeout, this, &UpdateDialog::startProcedure);
    m_startTimer.start();
}

void UpdateDialog::startProcedure() {
    m_startTimer.stop();
    // A close before the timer fires sets m_done in askToStop, which keeps the procedure from
    // starting afterwards.
    if (m_done || m_stopping)
        return;
    m_procedure.start();
}

void UpdateDialog::setProgress(qint64 value, qint64 maximum) {
    // The bar counts in int; large byte counts are scaled down together.
    while (maximum > std::numeric_limits<int>::max()) {
        maximum /= 1024;
        value /= 1024;
    }
    m_progress->setRange(0, static_cast<int>(std::max<qint64>(maximum, 0)));
    // Clamping shows an overshooting count as a full bar; QProgressBar leaves its value unchanged
    // when given one outside the range.
    m_progress->setValue(static_cast<int>(std::clamp<qint64>(value, 0, maximum)));
}

// Every end of the update becomes its message here.
void UpdateDialog::procedureFinished(UpdateProcedure::Outcome outcome) {
    m_done = true;
    switch (outcome) {
    case UpdateProcedure::Outcome::Completed:
        // The messages come one after another, each modal: refused names, kept files, tick
        // migration, then completion.
        if (!m_procedure.refusedDocuments().isEmpty()) {
            QStringList lines;
            const QStringList& refused = m_procedure.refusedDocuments();
            // With 13 refused documents, 10 named lines are shown and one more line counts the
            // other 3.
            for (qsizetype i = 0; i < refused.size() && i < kListedDocuments; ++i)
                lines.append(UpdateError::serverText(refused[i], 100) + QStringLiteral(" (") +
                             m_procedure.refusedReasons().value(i) + QLatin1Char(')'));
            if (refused.size() > kListedDocuments)
                lines.append(QStringLiteral("ほか %1 件").arg(refused.size() - kListedDocuments));
            MessageBoxes::exclamation(this, QStringLiteral("データアップデート"),
                                      QStringLiteral("次のPDFは名前を使えないため取得しませんでした。\r\n") +
                                          lines.join(QStringLiteral("\r\n")));
        }
        if (!m_procedure.keptDocuments().isEmpty()) {
            QStringList names;
            for (const QString& path : m_procedure.keptDocuments())
                names.append(QDir::toNativeSeparators(path));
            MessageBoxes::exclamation(this, QStringLiteral("データアップデート"),
                                      QStringLiteral("次のPDFは使用中などのため更新できませんでした。"
                                                     "以前のファイルをそのまま使用します。\r\n") +
                                          names.join(QStringLiteral("\r\n")));
        }
        if (!m_procedure.ticks().quiet())
            MessageBoxes::information(this, QStringLiteral("備蓄の登録"),
                                      TickMigration::message(m_procedure.ticks()));
        MessageBoxes::information(this, QStringLiteral("完了"), QStringLiteral("完了しました。"));
        accept();
        break;
    case UpdateProcedure::Outcome::Cancelled:
        MessageBoxes::information(this, QStringLiteral("中止"), UpdateMessage::cancelled());
        // The base reject skips the override, so no stop question follows the cancel message.
        QDialog::reject();
        break;
    case UpdateProcedure::Outcome::Failed:
        // error() may be empty; the generic text covers a failure without an UpdateError.
        MessageBoxes::error(this, QStringLiteral("データアップデート"),
                            m_procedure.error() ? UpdateMessage::failure(*m_procedure.error())
                                                : QStringLiteral("アップデートに失敗しました。"));
        QDialog::reject();
        break;
    }
}

bool UpdateDialog::askToStop() {
    if (m_done)
        return true;
    // A cancel was already sent: the window stays, without asking again, until finished arrives.
    if (m_stopping)
        return false;
    const auto answer =
        MessageBoxes::show(this, QStringLiteral("中止の確認"),
                           QStringLiteral("アップデートを中止しますか？\r\n"
                                          "(中止しても、これまでのデータはそのまま使用できます)"),
                           QMessageBox::Yes | QMessageBox::No, QMessageBox::Question, QMessageBox::No);
    // On No the window stays open. If the procedure finished while the question was open, m_done
    // is true and the window may close.
    if (answer != QMessageBox::Yes || m_done)
        return m_done;
    // Covers the time before the timer fires. Stopping the timer and setting m_done means
    // startProcedure never runs the update.
    if (!m_procedure.running()) {
        // Not started yet: nothing to undo.
        m_startTimer.stop();
        m_done = true;
        return true;
    }
    m_stopping = true;
    m_procedure.cancel();
    return false; // the procedure reports the stop and closes the window then
}

void UpdateDialog::closeEvent(QCloseEvent* event) {
    if (askToStop())
        QDialog::closeEvent(event);
    else
        event->ignore();
}

void UpdateDialog::reject() {
    if (askToStop())
        QDialog::reject();
}
