/*
 * Runs the update as a chain of member-function steps: schedule() queues the next one on the event
 * loop, or a download's finished signal calls its handler, and run() and that handler both turn
 * thrown UpdateError and FileError into fail(). One UpdateDownload at a time writes into the
 * journal's staging folder, in this order: the integrity list and, when keys exist, its signature,
 * then the three rows of kDownloads, then the document list and the selected documents. Between
 * these, buildData() and the order/write steps rebuild data1.txt and three index files through
 * m_writer. commit() hands every staged name to UpdateJournal, and finish() ends each run,
 * discarding the staging folder unless a journal was written.
 */
#include "update/UpdateProcedure.h"

#include "store/AtomicFile.h"
#include "store/DataStore.h"
#include "store/EditionDate.h"
#include "store/EditionSignature.h"
#include "store/FileError.h"
#include "update/EditionStaging.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <algorithm>

namespace {

// The database is staged as data1.org.txt because buildData() writes the rebuilt database under
// the staging name data1.txt, which commit() then puts in place of the live data1.txt; what names
// the file in failure messages.
struct DownloadRow {
    const char* serverName;
    const char* stagedName;
    const char* livePath;
    const char* what;
};
// Server names relative to UpdateBaseUrl + UpdateDir, their names in the staging folder and the
// files they replace in the end.
const DownloadRow kDownloads[] = {
    {"data1.txt", "data1.org.txt", "\\Data\\data1.txt", "データベース (data1.txt)"},
    {"data2.txt", "data2.txt", "\\Data\\data2.txt", "文書データ (data2.txt)"},
    {"topic.html", "Topic.html", "\\HTML\\Topic.html", "お知らせ (topic.html)"},
};

// Indexed by step number 0 to kSteps, so it holds kSteps + 1 texts; stepText() checks the range
// before indexing.
const char* const kStepTexts[] = {
    "STEP 0/10 : アップデートの準備をしています...",
    "STEP 1/10 : データをダウンロードしています...",
    "STEP 2/10 : データを保存しています...",
    "STEP 3/10 : データ1を準備しています...",
    "STEP 4/10 : データ1を保存しています...",
    "STEP 5/10 : データ2を準備しています...",
    "STEP 6/10 : データ2を保存しています...",
    "STEP 7/10 : データ3を準備しています...",
    "STEP 8/10 : データ3を保存しています...",
    "STEP 9/10 : 更新されたPDFを探しています...",
    "STEP 10/10 : 更新されたPDFをダウンロードしています...",
};

// A local-file URL is shown as a native path and any other URL as its display string, both
// shortened by serverText with the same 160 used for request paths.
QString shownAddress(const QUrl& url) {
    return UpdateError::serverText(
        url.isLocalFile() ? QDir::toNativeSeparators(url.toLocalFile()) : url.toDisplayString(), 160);
}

// Only a failure to open is reported, as a Disk error naming the staged file.
QByteArray readWhole(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw UpdateError(UpdateError::Kind::Disk, QStringLiteral("作業用ファイルを読み込めませんでした: ") +
                                                       QDir::toNativeSeparators(path));
    return file.readAll();
}

// An AtomicFile that reports running out of space gets the message asking the user to free disk
// space; any other write failure names the file.
UpdateError diskError(const AtomicFile& file, const QString& path) {
    return UpdateError(
        UpdateError::Kind::Disk,
        file.outOfSpace()
            ? QStringLiteral("ディスクの空き容量が足りないため、新しいデータを保存できませんでした。"
                             "空き容量を増やしてから、もう一度アップデートしてください。")
            : QStringLiteral("作業用ファイルに書き込めませんでした: ") + QDir::toNativeSeparators(path));
}

} // namespace

// opCheckServer selects the server directory for every request path; the journal works on the same
// application folder.
UpdateProcedure::UpdateProcedure(const AppFolder& folder, bool opCheckServer, QObject* parent)
    : QObject(parent), m_folder(folder),
      m_updateDir(opCheckServer ? QStringLiteral("testdir/") : QStringLiteral("200908/")), m_journal(folder) {
}

// Destroyed mid-run: the download is deleted at once and the staging folder is dropped under the
// same rule as finish(), but finished is not emitted.
UpdateProcedure::~UpdateProcedure() {
    if (m_running) {
        delete m_download;
        m_download = nullptr;
        if (!QFileInfo::exists(m_journal.journalPath()))
            m_journal.discard();
    }
}

// Anything outside 0..kSteps yields an empty text instead of reading past the table.
QString UpdateProcedure::stepText(int step) {
    if (step < 0 || step > kSteps)
        return QString();
    return QString::fromUtf8(kStepTexts[step]);
}

// A second start() while running is ignored; every per-run result is reset so the getters describe
// only this run, and the first step is queued, so start() returns before any work.
void UpdateProcedure::start() {
    if (m_running)
        return;
    m_running = true;
    m_cancelRequested = false;
    m_fetched.clear();
    m_refused.clear();
    m_refusedWhy.clear();
    m_kept.clear();
    m_ticks = TickMigration::Result();
    m_error.reset();
    m_integrity.reset();
    schedule(&UpdateProcedure::prepare);
}

// The flag is what run(), the download's finished handler and commit() check; aborting only
// shortens the wait for the current transfer.
void UpdateProcedure::cancel() {
    if (!m_running)
        return;
    m_cancelRequested = true;
    if (m_download && m_download->running())
        m_download->abort();
}

// A zero-delay single shot with this as context lets pending events (painting) run between steps
// and drops the step if the object is destroyed first.
void UpdateProcedure::schedule(Step step) {
    QTimer::singleShot(0, this, [this, step] { run(step); });
}

// A step queued before finish() arrives with m_running false and is ignored.
void UpdateProcedure::run(Step step) {
    if (!m_running)
        return;
    if (m_cancelRequested) {
        finish(Outcome::Cancelled);
        return;
    }
    try {
        (this->*step)();
    } catch (const UpdateError& e) {
        fail(e);
    } catch (const FileError& e) {
        fail(UpdateError(UpdateError::Kind::Disk, QStringLiteral("ファイルを読み書きできませんでした: ") +
                                                      QDir::toNativeSeparators(e.path())));
    } catch (const std::bad_alloc&) {
        fail(UpdateError(UpdateError::Kind::Memory, QStringLiteral("メモリが足りません。")));
    }
}

// m_step records which step is current; stepStarted is emitted before the matching status text.
void UpdateProcedure::beginStep(int step) {
    m_step = step;
    Q_EMIT stepStarted(step);
    Q_EMIT status(stepText(step));
}

// The error is stored before finish(), so slots on finished can already read error().
void UpdateProcedure::fail(const UpdateError& error) {
    m_error = error;
    finish(Outcome::Failed);
}

// Only the first call ends a run; later calls from queued steps or signals return here.
void UpdateProcedure::finish(Outcome outcome) {
    if (!m_running)
        return;
    m_running = false;
    if (m_download) {
        // deleteLater, since finish() is often reached from inside that download's own finished
        // signal.
        m_download->deleteLater();
        m_download = nullptr;
    }
    // A written journal means the new data is decided: its staging folder must survive.
    if (outcome != Outcome::Completed && !QFileInfo::exists(m_journal.journalPath()))
        m_journal.discard();
    // Emitted last, so slots see the download gone, the staging folder settled and the writer
    // freed.
    releaseWork();
    Q_EMIT finished(outcome);
}

// m_toFetch is emptied here, which is why commit() fills m_fetched from it before calling
// finish().
void UpdateProcedure::releaseWork() {
    m_writer.reset();
    m_toFetch.clear();
}

// Step 0: the server, the data directory and a clean staging folder.
void UpdateProcedure::prepare() {
    // A failure here throws and ends the run through run(), before any file is touched.
    m_server = UpdateServer::load(m_folder);
    try {
        m_keys = EditionSignature::publicKeys(m_folder);
    } catch (const FileError& e) {
        // A damaged key must not turn the check off.
        throw UpdateError(UpdateError::Kind::Integrity,
                          QStringLiteral("発行元の公開鍵を読み込めませんでした: ") +
                              QDir::toNativeSeparators(e.path()) +
                              QStringLiteral("\r\nプログラムを入れ直してください。"));
    }
    // Must precede every download: it settles any earlier interrupted update and gives an empty
    // staging folder for the staged files.
    m_journal.begin();
    beginStep(1);
    // Reset so the row downloads start at the first table entry after the list.
    m_row = 0;
    // The integrity list comes first: without it nothing else can be checked against it.
    const QString list = m_updateDir + QLatin1String(IntegrityList::kFileName);
    // No live file, so the cap works out to the floor: old size 0 gives 0, which the clamp raises
    // to 64 MiB by default; no expected entry is checked, as m_integrity is still unset.
    startDownload(m_server->fileUrl(list), list, QLatin1String(IntegrityList::kFileName), QString(), 0,
                  std::size(kDownloads), &UpdateProcedure::onIntegrityDownloaded);
}

// Three outcomes: a 404 without keys goes on unchecked, a 404 with keys or any other failure ends
// the run, and a received list goes to its signature or straight to acceptList().
void UpdateProcedure::onIntegrityDownloaded(bool ok) {
    const QString list = m_updateDir + QLatin1String(IntegrityList::kFileName);
    if (!ok) {
        // A server without the list answers 404; any other failure means the list cannot be trusted.
        if (!m_download->notFound()) {
            fail(downloadFailure(QStringLiteral("検証用一覧 (integrity.txt)"), m_server->fileUrl(list)));
            return;
        }
        // With a publisher's key, a missing list is no reason to trust whatever comes.
        if (!m_keys.isEmpty()) {
            fail(UpdateError(UpdateError::Kind::Integrity,
                             QStringLiteral("サーバーに署名付きの検証用一覧 (integrity.txt) がありません。"
                                            "発行元が署名したデータでないため、更新しませんでした。")));
            return;
        }
        downloadRow();
        return;
    }
    // Without a publisher's key the list is trusted as downloaded.
    if (m_keys.isEmpty()) {
        acceptList();
        return;
    }
    // m_integrity is still unset here, so the signature file is not checked against the list it
    // signs.
    const QString signature = m_updateDir + QLatin1String(EditionSignature::kSignatureFileName);
    startDownload(m_server->fileUrl(signature), signature,
                  QLatin1String(EditionSignature::kSignatureFileName), QString(), 0, std::size(kDownloads),
                  &UpdateProcedure::onSignatureDownloaded);
}

void UpdateProcedure::onSignatureDownloaded(bool ok) {
    const QString signature = m_updateDir + QLatin1String(EditionSignature::kSignatureFileName);
    if (!ok) {
        // A missing signature is an Integrity failure, not a download failure, since keys demand
        // one.
        if (m_download->notFound())
            fail(UpdateError(
                UpdateError::Kind::Integrity,
                QStringLiteral("サーバーの検証用一覧 (integrity.txt) に署名 (integrity.txt.sig) "
                               "がありません。発行元が署名したデータでないため、更新しませんでした。")));
        else
            fail(downloadFailure(QStringLiteral("署名 (integrity.txt.sig)"), m_server->fileUrl(signature)));
        return;
    }
    // The signature is verified over the exact bytes received, before the list is parsed.
    const QByteArray list = readWhole(m_journal.stagedPath(QLatin1String(IntegrityList::kFileName)));
    const QByteArray sig =
        readWhole(m_journal.stagedPath(QLatin1String(EditionSignature::kSignatureFileName)));
    if (!EditionSignature::verify(m_keys, list, sig)) {
        fail(UpdateError(
            UpdateError::Kind::Integrity,
            QStringLiteral("サーバーの検証用一覧 (integrity.txt) の署名が発行元の鍵と合いません。"
                           "一覧が書き換えられたか、別の発行元のデータです。更新しませんでした。")));
        return;
    }
    acceptList();
}

// The list is trusted from here on; an older edition than the installed one asks first.
void UpdateProcedure::acceptList() {
    // From here m_integrity is set, so every later startDownload() requires its request path to be
    // listed.
    m_integrity =
        IntegrityList::parse(readWhole(m_journal.stagedPath(QLatin1String(IntegrityList::kFileName))));
    const QDate installed = EditionDate::of(m_folder);
    const QDate incoming = m_integrity->edition();
    // Only when both editions are known and the incoming one is strictly older; equal editions
    // pass, and with no callback set the older edition ends the run as Cancelled, not Failed.
    if (installed.isValid() && incoming.isValid() && incoming < installed &&
        !(m_confirmOlder && m_confirmOlder(installed, incoming))) {
        finish(Outcome::Cancelled);
        return;
    }
    downloadRow();
}

void UpdateProcedure::startDownload(const QUrl& url, const QString& requestPath, const QString& stagedName,
                                    const QString& livePath, qint64 itemIndex, qint64 itemCount,
                                    void (UpdateProcedure::*done)(bool)) {
    std::optional<IntegrityList::Entry> expected;
    // The list cannot name itself, so its own download is exempt; an unlisted path throws before
    // any transfer starts.
    if (m_integrity && requestPath != m_updateDir + QLatin1String(IntegrityList::kFileName)) {
        expected = m_integrity->find(requestPath);
        if (!expected)
            throw UpdateError(
                UpdateError::Kind::Integrity,
                QStringLiteral("サーバーの検証用一覧 (integrity.txt) に載っていないファイルです: ") +
                    UpdateError::serverText(requestPath, 160));
    }
    // The previous download may be the one whose signal is running now.
    if (m_download) {
        // Disconnecting first keeps a late signal of the old download from calling the new
        // handler.
        m_download->disconnect(this);
        m_download->deleteLater();
    }
    // Every download shares m_curl, so curl stays set up while any transfer lives.
    m_download = new UpdateDownload(m_curl, this);
    connect(m_download, &UpdateDownload::progress, this,
            [this, itemIndex, itemCount](qint64 got, qint64 total) {
                // With a known total the bar shows bytes; otherwise it shows the item's position
                // among itemCount.
                if (total > 0)
                    Q_EMIT progress(got, total);
                else
                    Q_EMIT progress(itemIndex, itemCount);
            });
    connect(m_download, &UpdateDownload::finished, this, [this, done](bool ok) {
        // Same guards as run(): nothing after finish(), and a pending cancel wins over the result.
        if (!m_running)
            return;
        if (m_cancelRequested) {
            finish(Outcome::Cancelled);
            return;
        }
        try {
            (this->*done)(ok);
        } catch (const UpdateError& e) {
            fail(e);
        } catch (const FileError& e) {
            fail(UpdateError(UpdateError::Kind::Disk, QStringLiteral("ファイルを読み書きできませんでした: ") +
                                                          QDir::toNativeSeparators(e.path())));
        }
    });
    UpdateDownload::Limits limits;
    // A missing live file has size 0, giving the floor.
    const qint64 old = livePath.isEmpty() ? 0 : QFileInfo(livePath).size();
    // Defaults: a 10 MiB file gives 200 MiB; 2 MiB gives 40 MiB, raised to the 64 MiB floor;
    // anything above ceiling/20 (about 51 MiB) goes straight to the 1 GiB ceiling, so old * 20
    // cannot overflow. std::min keeps the clamp's lower bound not above its upper one when a floor
    // above the ceiling is set.
    limits.maxBytes = std::clamp(old > m_sizeCeiling / kGrowthFactor ? m_sizeCeiling : old * kGrowthFactor,
                                 std::min(m_sizeFloor, m_sizeCeiling), m_sizeCeiling);
    limits.idleTimeoutMs = m_timeoutMs;
    limits.minBytesPerSecond = m_minRate;
    limits.rateWindowMs = m_rateWindowMs;
    // Item-based progress is shown before the first byte arrives.
    Q_EMIT progress(itemIndex, itemCount);
    m_download->start(url, m_journal.stagedPath(stagedName), limits, expected);
}

UpdateError UpdateProcedure::downloadFailure(const QString& what, const QUrl& url) const {
    // Precondition: called only after the current download reported failure, so error() holds a
    // value; its kind is kept, so the headline follows the cause.
    const UpdateError& error = *m_download->error();
    return UpdateError(error.kind(), what + QStringLiteral(" をダウンロードできませんでした。\r\n") +
                                         error.detail() + QStringLiteral("\r\n(") + shownAddress(url) +
                                         QLatin1Char(')'));
}

// Step 1: the three files of the download table, each into the staging folder.
void UpdateProcedure::downloadRow() {
    // m_row walks kDownloads; the live path makes each cap relative to the file being replaced.
    const DownloadRow& row = kDownloads[m_row];
    const QString request = m_updateDir + QLatin1String(row.serverName);
    startDownload(m_server->fileUrl(request), request, QLatin1String(row.stagedName),
                  m_folder.path(QLatin1String(row.livePath)), m_row, std::size(kDownloads),
                  &UpdateProcedure::onRowDownloaded);
}

void UpdateProcedure::onRowDownloaded(bool ok) {
    const DownloadRow& row = kDownloads[m_row];
    if (!ok) {
        fail(downloadFailure(QString::fromUtf8(row.what),
                             m_server->fileUrl(m_updateDir + QLatin1String(row.serverName))));
        return;
    }
    ++m_row;
    if (m_row < static_cast<int>(std::size(kDownloads))) {
        downloadRow();
        return;
    }
    // Queued rather than called, so the download's finished handler returns before the long
    // rebuild starts.
    schedule(&UpdateProcedure::buildData);
}

// Step 2: check the download, scramble every line into data1.txt, gather the three keys.
void UpdateProcedure::buildData() {
    beginStep(2);
    QByteArray database = readWhole(m_journal.stagedPath(QStringLiteral("data1.org.txt")));
    // One progress unit per 128 bytes, plus one so an empty file still has a nonzero maximum: 1000
    // bytes gives 8.
    const qint64 steps = database.size() / 128 + 1;
    Q_EMIT progress(0, steps);
    {
        const DatabaseCheck::Lines lines = DatabaseCheck::check(database);
        m_writer.emplace(QStringLiteral("data1.org.txt"));
        m_writer->reserve(lines.bytes.size(), database.size());
        for (qsizetype i = 0; i < lines.bytes.size(); ++i)
            m_writer->addLine(lines.text[i], lines.bytes[i]);
    }
    database = QByteArray();
    const QString path = m_journal.stagedPath(QStringLiteral("data1.txt"));
    // Written to the staged data1.txt; a FileError becomes diskError so running out of space gets
    // its own message.
    AtomicFile file(path);
    try {
        m_writer->writeData(file);
    } catch (const FileError&) {
        throw diskError(file, path);
    }
    Q_EMIT progress(steps, steps);
    schedule(&UpdateProcedure::orderO);
}

void UpdateProcedure::order(DatabaseWriter::Index index) {
    // Progress runs from 0 to lineCount() - 1 and is only reported at the start and the end of the
    // sort.
    const qint64 n = m_writer->lineCount() - 1;
    Q_EMIT progress(0, n);
    m_writer->order(index);
    Q_EMIT progress(n, n);
}

void UpdateProcedure::writeIndex(const QString& name) {
    const qint64 n = m_writer->lineCount() - 1;
    Q_EMIT progress(0, n);
    const QString path = m_journal.stagedPath(name);
    AtomicFile file(path);
    try {
        m_writer->writeIndex(file);
    } catch (const FileError&) {
        throw diskError(file, path);
    }
    Q_EMIT progress(n, n);
}

// Steps 3 to 8: each ordering starts from the order the previous one left.
void UpdateProcedure::orderO() {
    beginStep(3);
    order(DatabaseWriter::Index::O);
    schedule(&UpdateProcedure::writeO);
}

void UpdateProcedure::writeO() {
    beginStep(4);
    writeIndex(QStringLiteral("data1o.txt"));
    schedule(&UpdateProcedure::orderN);
}

void UpdateProcedure::orderN() {
    beginStep(5);
    order(DatabaseWriter::Index::N);
    schedule(&UpdateProcedure::writeN);
}

void UpdateProcedure::writeN() {
    beginStep(6);
    writeIndex(QStringLiteral("data1n.txt"));
    schedule(&UpdateProcedure::orderH);
}

void UpdateProcedure::orderH() {
    beginStep(7);
    order(DatabaseWriter::Index::H);
    schedule(&UpdateProcedure::writeH);
}

void UpdateProcedure::writeH() {
    beginStep(8);
    writeIndex(QStringLiteral("data1h.txt"));
    // The writer is freed after the last index so the document downloads do not hold the database
    // in memory.
    m_writer.reset();
    schedule(&UpdateProcedure::fetchList);
}

// Step 9: the document list and the documents missing or older here.
void UpdateProcedure::fetchList() {
    beginStep(9);
    // The integrity list must name the list by this query path; the live Update.txt sets the size
    // cap.
    startDownload(m_server->listUrl(m_updateDir),
                  QStringLiteral("update.cgi?v=kirune&dir=") + m_updateDir + QStringLiteral("pdf"),
                  QStringLiteral("Update.txt"), m_folder.path(QStringLiteral("\\Data\\Update.txt")), 0, 1,
                  &UpdateProcedure::onListDownloaded);
}

void UpdateProcedure::onListDownloaded(bool ok) {
    if (!ok) {
        fail(downloadFailure(QStringLiteral("PDF一覧 (update.cgi)"), m_server->listUrl(m_updateDir)));
        return;
    }
    const QByteArray list = readWhole(m_journal.stagedPath(QStringLiteral("Update.txt")));
    Q_EMIT progress(0, list.size() / 128 + 1);
    // Selection decides which documents to fetch and which names are refused, with reasons kept in
    // the same order.
    DocumentList::Selection selection = DocumentList::select(list, m_updateDir, m_folder);
    m_toFetch = std::move(selection.toFetch);
    m_refused = std::move(selection.refused);
    m_refusedWhy = std::move(selection.refusedReasons);
    Q_EMIT progress(list.size() / 128 + 1, list.size() / 128 + 1);
    schedule(&UpdateProcedure::fetchDocuments);
}

// Step 10: each selected document into the staging folder, then everything replaces the old files.
void UpdateProcedure::fetchDocuments() {
    beginStep(10);
    m_doc = 0;
    // With nothing to fetch the run goes straight to commit().
    if (m_toFetch.isEmpty()) {
        commit();
        return;
    }
    downloadDocument();
}

void UpdateProcedure::downloadDocument() {
    const DocumentList::Document& doc = m_toFetch[m_doc];
    // Staged as document-N by position; commit() rebuilds the same names from the same index.
    startDownload(m_server->fileUrl(doc.docPath), doc.docPath, QStringLiteral("document-%1").arg(m_doc),
                  doc.localPath, m_doc, m_toFetch.size(), &UpdateProcedure::onDocumentDownloaded);
}

void UpdateProcedure::onDocumentDownloaded(bool ok) {
    const DocumentList::Document& doc = m_toFetch[m_doc];
    if (!ok) {
        fail(downloadFailure(QStringLiteral("PDF (") + UpdateError::serverText(doc.docPath, 120) +
                                 QLatin1Char(')'),
                             m_server->fileUrl(doc.docPath)));
        return;
    }
    ++m_doc;
    // After the last document, commit() runs directly from the download's finished handler.
    if (m_doc < m_toFetch.size()) {
        downloadDocument();
        return;
    }
    commit();
}

void UpdateProcedure::commit() {
    // The last point where a cancel is honoured; after the journal is written the replacement goes
    // ahead.
    if (m_cancelRequested) {
        finish(Outcome::Cancelled);
        return;
    }
    // Loads the rebuilt data1.txt from staging; without a list the edition is an invalid date.
    EditionStaging::Staged edition = EditionStaging::stage(
        m_folder, m_journal, DataStore::load(m_journal.stagedPath(QStringLiteral("data1.txt"))).set,
        m_integrity ? m_integrity->edition() : QDate());
    m_ticks = std::move(edition.ticks);
    QList<UpdateJournal::Entry> entries = std::move(edition.entries);
    for (qsizetype j = 0; j < m_toFetch.size(); ++j)
        entries.append({QStringLiteral("document-%1").arg(j), m_toFetch[j].localPath, true});
    const auto live = [this](const char* relative) { return m_folder.path(QLatin1String(relative)); };
    entries.append({QStringLiteral("Topic.html"), live("\\HTML\\Topic.html"), false});
    entries.append({QStringLiteral("Update.txt"), live("\\Data\\Update.txt"), false});
    entries.append({QStringLiteral("data2.txt"), live("\\Data\\data2.txt"), false});
    entries.append({QStringLiteral("data1o.txt"), live("\\Data\\data1o.txt"), false});
    entries.append({QStringLiteral("data1n.txt"), live("\\Data\\data1n.txt"), false});
    entries.append({QStringLiteral("data1h.txt"), live("\\Data\\data1h.txt"), false});
    entries.append({QStringLiteral("data1.txt"), live("\\Data\\data1.txt"), false});
    try {
        // Returns the optional live paths left as they were.
        m_kept = m_journal.commit(entries);
    } catch (const UpdateError& e) {
        // Once the journal exists the new data is decided; what is left is finished at the next start.
        if (QFileInfo::exists(m_journal.journalPath())) {
            fail(UpdateError(UpdateError::Kind::Replace, e.detail()));
            return;
        }
        throw;
    }
    // A document whose old copy was kept is not reported as fetched.
    for (const DocumentList::Document& doc : std::as_const(m_toFetch))
        if (!m_kept.contains(doc.localPath))
            m_fetched.append(doc.docPath);
    finish(Outcome::Completed);
}
