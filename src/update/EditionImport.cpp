/*
 * Imports an edition from chosen files in two halves. start() opens the journal and runs Work::run
 * on a QThread, which builds, checks and writes the data set into the staging folder, posting each
 * step back through queued calls. workDone() runs on the window thread after the thread ended: it
 * reads the result, may ask about an older edition, stages the selection through EditionStaging
 * and commits the journal. A shared atomic flag carries cancel requests and is checked between
 * steps. finish() ends each run once and drops the staging unless a journal was written.
 */
#include "update/EditionImport.h"

#include "pricelist/ImportFiles.h"
#include "pricelist/PriceListError.h"
#include "reading/NameReader.h"
#include "store/AtomicFile.h"
#include "store/DataSetLayout.h"
#include "store/DataStore.h"
#include "store/DatabaseWriter.h"
#include "store/EditionDate.h"
#include "store/FileError.h"
#include "store/FileErrorMessage.h"
#include "store/TextLines.h"
#include "update/DatabaseCheck.h"
#include "update/EditionStaging.h"
#include "update/UpdateError.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QThread>

namespace {

// Indexed by step, 0 to kSteps: six texts for five steps, step 0 being the preparation.
const char* const kStepTexts[] = {
    "STEP 0/5 : 読み込みの準備をしています...",
    "STEP 1/5 : 薬価基準ファイルを読み込んでいます...",
    "STEP 2/5 : データを確認しています...",
    "STEP 3/5 : データを保存しています...",
    "STEP 4/5 : 備蓄の登録を新しいデータに合わせています...",
    "STEP 5/5 : データを入れ替えています...",
};

// Thrown by check() to leave run() from inside any step; run() catches it first and only records
// it.
struct Cancelled {};

using File = DataSetLayout::File;

} // namespace

// Shared by the object and the thread's lambda; its results are written only on the worker and
// read only after the thread finished.
struct EditionImport::Work {
    QStringList paths;
    AppFolder folder;
    QString staging;
    std::shared_ptr<std::atomic<bool>> cancel;
    std::function<void(int)> step; // posts the step to the window thread

    bool cancelled = false;
    QString error;
    DataBuilder::Summary summary;
    std::shared_ptr<const RecordSet> database;

    // Cancellation takes effect only at these calls, so a step already running finishes first.
    void check() const {
        if (cancel->load())
            throw Cancelled();
    }

    // Every failure ends up as a text in error; std::bad_alloc is caught before std::exception, of
    // which it is a kind.
    void run() {
        try {
            step(1);
            DataBuilder::Options options = ImportFiles::sort(paths);
            const QFileInfo installed(folder.path(DataSetLayout::folderPath(File::Database)));
            // The folder holding the installed database, so the builder can read the previous set.
            if (installed.exists())
                options.previous = installed.path();
            const NameReader reader;
            check();
            DataBuilder::Built built = DataBuilder::prepare(options, reader);
            check();
            step(2);
            // The checks the update makes of a downloaded database.
            const QByteArray bytes = TextLines::join(built.databaseLines);
            // Whatever this throws leaves run() through the catches below, before anything is
            // staged.
            DatabaseCheck::check(bytes);
            check();
            step(3);
            DataBuilder::writeDatabase(built.databaseLines, staging);
            const QDir stagingDir(staging);
            AtomicFile::write(stagingDir.filePath(DataSetLayout::fileName(File::DocumentTable)),
                              TextLines::join(built.documentLines));
            AtomicFile::write(stagingDir.filePath(DataSetLayout::fileName(File::News)), built.topic);
            check();
            // Read back from the staged file, so the selection is later moved to the keys of the
            // bytes actually written.
            database = DataStore::load(stagingDir.filePath(DataSetLayout::fileName(File::Database))).set;
            summary = built.summary;
        } catch (const Cancelled&) {
            cancelled = true;
        } catch (const PriceListError& e) {
            error = e.message();
        } catch (const UpdateError& e) {
            error = e.detail();
        } catch (const FileError& e) {
            error = FileErrorMessage::text(FileErrorMessage::Task::StageData, e);
        } catch (const std::bad_alloc&) {
            error = QStringLiteral("メモリが足りません。");
        } catch (const std::exception& e) {
            error = QString::fromUtf8(e.what());
        }
    }
};

// One cancel flag serves every run; start() clears it.
EditionImport::EditionImport(const AppFolder& folder, QObject* parent)
    : QObject(parent), m_folder(folder), m_journal(folder),
      m_cancel(std::make_shared<std::atomic<bool>>(false)) {}

EditionImport::~EditionImport() {
    // Asks the worker to stop and waits for it, so no run outlives the object.
    if (m_thread) {
        m_cancel->store(true);
        m_thread->wait();
        delete m_thread;
    }
    // The same rule as finish(): staging is dropped unless a journal exists.
    if (m_running && !QFileInfo::exists(m_journal.journalPath()))
        m_journal.discard();
}

QString EditionImport::stepText(int step) {
    if (step < 0 || step > kSteps)
        return QString();
    return QString::fromUtf8(kStepTexts[step]);
}

void EditionImport::start(const QStringList& paths) {
    // A second start while running is ignored.
    if (m_running)
        return;
    m_running = true;
    m_error.clear();
    m_summary = DataBuilder::Summary();
    m_ticks = TickMigration::Result();
    m_cancel->store(false);
    Q_EMIT status(stepText(0));
    Q_EMIT progress(0, kSteps);
    try {
        m_journal.begin();
    } catch (const UpdateError& e) {
        m_error = e.detail();
        // Queued, so finished() arrives after start() has returned, as for every other outcome.
        QMetaObject::invokeMethod(
            this, [this] { finish(Outcome::Failed); }, Qt::QueuedConnection);
        return;
    }
    m_work = std::make_shared<Work>();
    m_work->paths = paths;
    m_work->folder = m_folder;
    m_work->staging = m_journal.stagingDir();
    m_work->cancel = m_cancel;
    // The queued step reports skip themselves if the object is gone by the time they run.
    QPointer<EditionImport> self(this);
    m_work->step = [self](int step) {
        QMetaObject::invokeMethod(
            self.data(),
            [self, step] {
                if (!self)
                    return;
                Q_EMIT self->status(stepText(step));
                // Step n reports n - 1 of kSteps done: step 2 shows progress 1/5.
                Q_EMIT self->progress(step - 1, kSteps);
            },
            Qt::QueuedConnection);
    };
    // The lambda owns its own reference, so the work lives on after workDone() moves m_work out.
    std::shared_ptr<Work> work = m_work;
    m_thread = QThread::create([work] { work->run(); });
    // workDone() runs on the window thread once run() returned.
    connect(m_thread, &QThread::finished, this, &EditionImport::workDone);
    m_thread->start();
}

void EditionImport::cancel() {
    if (m_running)
        m_cancel->store(true);
}

void EditionImport::workDone() {
    // Ensures the thread has fully ended before it is scheduled for deletion.
    m_thread->wait();
    m_thread->deleteLater();
    m_thread = nullptr;
    const std::shared_ptr<Work> work = std::move(m_work);
    // A cancel requested after the worker's last check still counts.
    if (work->cancelled || m_cancel->load()) {
        finish(Outcome::Cancelled);
        return;
    }
    if (!work->error.isEmpty()) {
        m_error = work->error;
        finish(Outcome::Failed);
        return;
    }
    const QDate installed = EditionDate::of(m_folder);
    const QDate incoming = work->summary.edition;
    if (installed.isValid() && incoming < installed &&
        !(m_confirmOlder && m_confirmOlder(installed, incoming))) {
        finish(Outcome::Cancelled);
        return;
    }
    try {
        Q_EMIT status(stepText(4));
        Q_EMIT progress(3, kSteps);
        EditionStaging::Staged staged = EditionStaging::stage(m_folder, m_journal, work->database, incoming);
        // The last point where a cancel still keeps the old set.
        if (m_cancel->load()) {
            finish(Outcome::Cancelled);
            return;
        }
        Q_EMIT status(stepText(5));
        Q_EMIT progress(4, kSteps);
        QList<UpdateJournal::Entry> entries = std::move(staged.entries);
        // Adds the data set's replaced files to the staged entries, each with its live path, so
        // one commit replaces all of them together.
        for (const File file : DataSetLayout::replacedFiles(false))
            entries.append(
                {DataSetLayout::fileName(file), m_folder.path(DataSetLayout::folderPath(file)), false});
        // From here a journal exists, so finish() keeps the staging for the next start to
        // complete.
        m_journal.commit(entries);
        m_summary = work->summary;
        m_ticks = std::move(staged.ticks);
        Q_EMIT progress(kSteps, kSteps);
        finish(Outcome::Completed);
    } catch (const UpdateError& e) {
        m_error = e.detail();
        finish(Outcome::Failed);
    } catch (const FileError& e) {
        m_error = FileErrorMessage::text(FileErrorMessage::Task::DataStep, e);
        finish(Outcome::Failed);
    }
}

void EditionImport::finish(Outcome outcome) {
    // Makes finish() act once per start, whichever path calls it.
    if (!m_running)
        return;
    m_running = false;
    // A written journal means the new set is decided: what is left is finished at the next start.
    if (outcome != Outcome::Completed && !QFileInfo::exists(m_journal.journalPath()))
        m_journal.discard();
    Q_EMIT finished(outcome);
}
