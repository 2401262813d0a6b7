#pragma once

#include "pricelist/DataBuilder.h"
#include "store/AppFolder.h"
#include "store/RecordFile.h"
#include "store/TickMigration.h"
#include "update/UpdateJournal.h"

#include <QDate>
#include <QObject>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>

class QThread;

// A new edition from the ministry's own files: the builder of the data tool reads and maps them on
// a worker thread and writes the database into the update's staging folder, the update's checks
// look at it, and the update's journal replaces the data set all or nothing, the selection moved
// to the new keys with it. Until the journal is written the old set stays as it was.
class EditionImport : public QObject {
    Q_OBJECT
public:
    enum class Outcome { Completed, Failed, Cancelled };
    static constexpr int kSteps = 5;

    explicit EditionImport(const AppFolder& folder, QObject* parent = nullptr);
    ~EditionImport() override;

    // Asked on the window thread when the files are of an edition older than the installed one;
    // false keeps the installed set. Without it an older edition is refused.
    using ConfirmOlder = std::function<bool(const QDate& installed, const QDate& incoming)>;
    void setConfirmOlder(ConfirmOlder confirm) { m_confirmOlder = std::move(confirm); }

    // The files or folders chosen.
    void start(const QStringList& paths);
    // Stops at the next step; the old set stays.
    void cancel();
    bool running() const { return m_running; }

    // "STEP n/5 : ..." of step n.
    static QString stepText(int step);

    // After a failure: the builder's or the check's message (file, sheet, row, column).
    const QString& error() const { return m_error; }
    // After a completed run.
    const DataBuilder::Summary& summary() const { return m_summary; }
    const TickMigration::Result& ticks() const { return m_ticks; }

Q_SIGNALS:
    void status(const QString& text);
    void progress(int value, int maximum);
    void finished(EditionImport::Outcome outcome);

private:
    struct Work; // filled on the worker thread, read on the window thread after it ended
    void workDone();
    void finish(Outcome outcome);

    AppFolder m_folder;
    UpdateJournal m_journal;
    ConfirmOlder m_confirmOlder;
    QThread* m_thread = nullptr;
    std::shared_ptr<Work> m_work;
    std::shared_ptr<std::atomic<bool>> m_cancel;
    bool m_running = false;
    QString m_error;
    DataBuilder::Summary m_summary;
    TickMigration::Result m_ticks;
};
