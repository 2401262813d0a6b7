#pragma once

#include "store/AppFolder.h"
#include "store/DatabaseWriter.h"
#include "store/TickMigration.h"
#include "update/CurlLibrary.h"
#include "update/DatabaseCheck.h"
#include "update/DocumentList.h"
#include "update/IntegrityList.h"
#include "update/UpdateDownload.h"
#include "update/UpdateError.h"
#include "update/UpdateJournal.h"
#include "update/UpdateServer.h"

#include <QObject>
#include <QStringList>
#include <QVector>
#include <functional>
#include <memory>
#include <optional>

// The online update in ten steps: download the database, the document table and the news page,
// rebuild data1.txt and its three sorted copies, fetch the document list and every document that
// is missing or older locally. Runs on the event loop (the window keeps painting) and replaces
// nothing until everything has arrived and passed its checks; then all files change together
// (UpdateJournal). A failure or a cancel at any point leaves the previous data in use.
//
// When the data directory holds an integrity list (IntegrityList), it is fetched first and every
// download must be listed in it and match its size and SHA-256. Where the application folder holds
// a publisher's public key (EditionSignature), the list and its signature are required and the
// signature must be the publisher's. A list naming an edition older than the installed one asks
// first. Every download is capped in size
// (20 times the file it replaces, within a floor and a ceiling) and must keep a minimum rate.
class UpdateProcedure : public QObject {
    Q_OBJECT
public:
    enum class Outcome { Completed, Failed, Cancelled };

    static constexpr int kSteps = 10;
    static constexpr int kDefaultTimeoutMs = 30000;
    // A download may be 20 times the file it replaces; a first download, or the replacement of a
    // small file, may reach the floor; nothing goes beyond the ceiling.
    static constexpr qint64 kGrowthFactor = 20;
    static constexpr qint64 kDefaultSizeFloor = qint64(64) << 20;
    static constexpr qint64 kDefaultSizeCeiling = qint64(1) << 30;
    // The slowest transfer taken: this many bytes a second, measured over each window.
    static constexpr qint64 kDefaultMinRate = 1024;
    static constexpr int kDefaultRateWindowMs = 60000;

    UpdateProcedure(const AppFolder& folder, bool opCheckServer, QObject* parent = nullptr);
    ~UpdateProcedure() override;

    // "STEP n/10 : ..." of step n (0 is the text before the first step).
    static QString stepText(int step);

    // UpdateDir: "testdir/" in operation-check mode, "200908/" otherwise.
    const QString& updateDir() const { return m_updateDir; }

    void start();
    // Stops at the next step boundary (a running download at once); the previous data stays.
    void cancel();
    bool running() const { return m_running; }

    // Longest wait for data from the server.
    void setTimeout(int ms) { m_timeoutMs = ms; }
    void setSizeLimits(qint64 floor, qint64 ceiling) {
        m_sizeFloor = floor;
        m_sizeCeiling = ceiling;
    }
    // Asked when the server's edition is older than the installed one; false keeps the installed
    // set. Without it an older edition is refused.
    using ConfirmOlder = std::function<bool(const QDate& installed, const QDate& incoming)>;
    void setConfirmOlder(ConfirmOlder confirm) { m_confirmOlder = std::move(confirm); }
    void setMinimumRate(qint64 bytesPerSecond, int windowMs) {
        m_minRate = bytesPerSecond;
        m_rateWindowMs = windowMs;
    }

    // After a run: the documents fetched (column 0 of Update.txt), those refused because their name
    // cannot be a file of the PDF folder (with the reason, in the same order), and those that
    // could not replace their old copy.
    const QStringList& fetchedDocuments() const { return m_fetched; }
    const QStringList& refusedDocuments() const { return m_refused; }
    const QStringList& refusedReasons() const { return m_refusedWhy; }
    const QStringList& keptDocuments() const { return m_kept; }
    // After a completed run: how the selection followed the new keys.
    const TickMigration::Result& ticks() const { return m_ticks; }
    // After a failure: what failed.
    const std::optional<UpdateError>& error() const { return m_error; }
    // After a run: whether the server's integrity list checked the downloads.
    bool verifiedByList() const { return m_integrity.has_value(); }

Q_SIGNALS:
    void stepStarted(int step);
    void status(const QString& text);
    void progress(qint64 value, qint64 maximum);
    // On failure error() says what failed.
    void finished(UpdateProcedure::Outcome outcome);

private:
    using Step = void (UpdateProcedure::*)();

    void schedule(Step step);
    void run(Step step);
    void beginStep(int step);
    void fail(const UpdateError& error);
    void finish(Outcome outcome);
    void releaseWork();

    void prepare();
    void onIntegrityDownloaded(bool ok);
    void onSignatureDownloaded(bool ok);
    void acceptList();
    void downloadRow();
    void onRowDownloaded(bool ok);
    void buildData();
    void orderO();
    void writeO();
    void orderN();
    void writeN();
    void orderH();
    void writeH();
    void fetchList();
    void onListDownloaded(bool ok);
    void fetchDocuments();
    void downloadDocument();
    void onDocumentDownloaded(bool ok);
    void commit();

    void order(DatabaseWriter::Index index);
    void writeIndex(const QString& name);
    // requestPath: the path relative to UpdateBaseUrl the integrity list names the file by;
    // livePath: the file it will replace (its size sets the cap), empty when none.
    void startDownload(const QUrl& url, const QString& requestPath, const QString& stagedName,
                       const QString& livePath, qint64 itemIndex, qint64 itemCount,
                       void (UpdateProcedure::*done)(bool));
    UpdateError downloadFailure(const QString& what, const QUrl& url) const;

    AppFolder m_folder;
    QString m_updateDir;
    UpdateJournal m_journal;
    std::optional<UpdateServer> m_server;
    // curl is set up for as long as the update may download (and its last transfer lives).
    std::shared_ptr<const CurlLibrary> m_curl = std::make_shared<CurlLibrary>();
    UpdateDownload* m_download = nullptr;
    std::optional<IntegrityList> m_integrity;
    QList<QByteArray> m_keys;
    ConfirmOlder m_confirmOlder;
    std::optional<UpdateError> m_error;
    int m_timeoutMs = kDefaultTimeoutMs;
    qint64 m_sizeFloor = kDefaultSizeFloor;
    qint64 m_sizeCeiling = kDefaultSizeCeiling;
    qint64 m_minRate = kDefaultMinRate;
    int m_rateWindowMs = kDefaultRateWindowMs;

    bool m_running = false;
    bool m_cancelRequested = false;
    int m_step = 0;
    int m_row = 0;

    // data1.txt and the three index files, built from the download in steps 2 to 8.
    std::optional<DatabaseWriter> m_writer;

    QList<DocumentList::Document> m_toFetch;
    qsizetype m_doc = 0;
    QStringList m_fetched;
    QStringList m_refused;
    QStringList m_refusedWhy;
    QStringList m_kept;
    TickMigration::Result m_ticks;
};
