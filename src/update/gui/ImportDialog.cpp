/*
 * Runs an EditionImport over the given file paths inside a fixed-size modal window, forwarding its
 * status and progress signals to a label and a bar. The import is started once, from the event
 * loop after the first show. Its finished signal reaches importFinished, which sets m_done,
 * reports the outcome, and either closes the window or, on failure, turns it into a message view.
 * Closing or cancelling goes through askToStop, which asks first; while the import runs, it
 * cancels it and keeps the window open until finished arrives.
 */
#include "update/gui/ImportDialog.h"

#include "app/gui/AppContext.h"
#include "app/gui/MessageBoxes.h"

#include <QCloseEvent>
#include <QFileDialog>
#include <QLabel>
#include <QLocale>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QUrl>

namespace {

// Month and day are not zero-padded.
QString dateText(const QDate& date) {
    return QStringLiteral("%1年%2月%3日").arg(date.year()).arg(date.month()).arg(date.day());
}

} // namespace

ImportDialog::ImportDialog(AppContext& context, const QStringList& paths, QWidget* parent)
    : QDialog(parent), m_import(context.folder()), m_paths(paths) {
    setObjectName(QStringLiteral("frmImport"));
    setWindowTitle(QStringLiteral("薬価基準ファイルから更新"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setModal(true);
    setFixedSize(560, 128);

    m_status = new QLabel(EditionImport::stepText(0), this);
    m_status->setObjectName(QStringLiteral("lblStatus"));
    m_status->setGeometry(16, 16, 528, 22);

    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("prgStatus"));
    m_progress->setGeometry(16, 48, 528, 24);
    m_progress->setRange(0, EditionImport::kSteps);
    m_progress->setValue(0);
    m_progress->setTextVisible(false);

    m_cancelButton = new QPushButton(QStringLiteral("中止"), this);
    m_cancelButton->setObjectName(QStringLiteral("cmdCancel"));
    m_cancelButton->setGeometry(444, 86, 100, 28);
    // clicked goes to the overridden reject, so the button asks before stopping, just like the
    // window's close box.
    connect(m_cancelButton, &QPushButton::clicked, this, &ImportDialog::reject);

    m_messages = new QPlainTextEdit(this);
    m_messages->setObjectName(QStringLiteral("txtMessages"));
    m_messages->setReadOnly(true);
    // Placed where the progress bar is and reaching past the initial 128-pixel height. It is only
    // shown after importFinished hides the bar and enlarges the window.
    m_messages->setGeometry(16, 48, 528, 200);
    m_messages->hide();

    // The import calls this before replacing a newer edition with an older one. Only an explicit
    // Yes allows it, and No is the default button.
    m_import.setConfirmOlder([this](const QDate& installed, const QDate& incoming) {
        return MessageBoxes::show(
                   this, QStringLiteral("古い版の確認"),
                   QStringLiteral("選んだファイルは %1 の版で、いま使っている %2 の版より古いものです。\r\n"
                                  "古い版に置き換えてもよろしいですか？")
                       .arg(dateText(incoming), dateText(installed)),
                   QMessageBox::Yes | QMessageBox::No, QMessageBox::Question,
                   QMessageBox::No) == QMessageBox::Yes;
    });
    connect(&m_import, &EditionImport::status, m_status, &QLabel::setText);
    // The range is reset on every signal because the import may report a maximum other than
    // kSteps.
    connect(&m_import, &EditionImport::progress, m_progress, [this](int value, int maximum) {
        m_progress->setRange(0, maximum);
        m_progress->setValue(value);
    });
    connect(&m_import, &EditionImport::finished, this, &ImportDialog::importFinished);
}

QStringList ImportDialog::chooseFiles(QWidget* parent) {
    return QFileDialog::getOpenFileNames(
        parent,
        QStringLiteral(
            "薬価基準ファイルを選んでください（4 つの薬価基準収載品目リストと、後発医薬品に関する情報）"),
        QString(), QStringLiteral("薬価基準ファイル (*.xlsx *.csv);;すべてのファイル (*)"));
}

QStringList ImportDialog::localFiles(const QList<QUrl>& urls) {
    QStringList paths;
    // URLs that are not local files are dropped without notice, so the result can be empty even
    // though URLs were dropped.
    for (const QUrl& url : urls)
        if (url.isLocalFile())
            paths.append(url.toLocalFile());
    return paths;
}

void ImportDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Keeps a second show of the window from starting the import again.
    if (m_started)
        return;
    m_started = true;
    // Once the window is on screen.
    QTimer::singleShot(0, this, [this] { m_import.start(m_paths); });
}

// Every end of the import becomes its message here.
void ImportDialog::importFinished(EditionImport::Outcome outcome) {
    // Set first, so that any later close or reject passes askToStop without a question.
    m_done = true;
    switch (outcome) {
    case EditionImport::Outcome::Completed: {
        m_replaced = true;
        const DataBuilder::Summary& s = m_import.summary();
        if (!m_import.ticks().quiet())
            MessageBoxes::information(this, QStringLiteral("備蓄の登録"),
                                      TickMigration::message(m_import.ticks()));
        // Counts use Japanese locale grouping; for example, 12345 items appear as 12,345.
        MessageBoxes::information(this, QStringLiteral("完了"),
                                  QStringLiteral("%1 の版に更新しました（%2 品目、%3 成分）。")
                                      .arg(dateText(s.edition),
                                           QLocale(QLocale::Japanese).toString(s.records),
                                           QLocale(QLocale::Japanese).toString(s.groups)));
        accept();
        break;
    }
    case EditionImport::Outcome::Cancelled:
        // Calls the base reject directly, skipping the override, so no stop question is asked.
        QDialog::reject();
        break;
    case EditionImport::Outcome::Failed:
        // The messages stay in the window, where the files' faults can be read and copied.
        m_status->setText(QStringLiteral("ファイルを読み込めませんでした。データは変更していません。"));
        m_progress->hide();
        setFixedSize(560, 304);
        m_messages->setPlainText(m_import.error());
        m_messages->show();
        // The button now closes the window: with m_done set, reject passes askToStop at once.
        m_cancelButton->setText(QStringLiteral("閉じる"));
        m_cancelButton->move(444, 262);
        break;
    }
}

bool ImportDialog::askToStop() {
    if (m_done || !m_import.running())
        return true;
    const auto answer =
        MessageBoxes::show(this, QStringLiteral("中止の確認"),
                           QStringLiteral("読み込みを中止しますか？\r\n"
                                          "(中止しても、これまでのデータはそのまま使用できます)"),
                           QMessageBox::Yes | QMessageBox::No, QMessageBox::Question, QMessageBox::No);
    // m_done is checked again because the import can finish while the modal question is open.
    if (answer == QMessageBox::Yes && !m_done) {
        m_status->setText(QStringLiteral("中止しています..."));
        // Disabled so the stop cannot be requested twice while the cancel is under way.
        m_cancelButton->setEnabled(false);
        m_import.cancel();
    }
    return false; // the import reports the stop and closes the window then
}

void ImportDialog::closeEvent(QCloseEvent* event) {
    if (askToStop())
        QDialog::closeEvent(event);
    else
        event->ignore();
}

void ImportDialog::reject() {
    if (askToStop())
        QDialog::reject();
}
