#pragma once

#include "store/AppFolder.h"
#include "store/IndexBuilder.h"
#include "update/DatabaseCheck.h"
#include "update/DocumentList.h"
#include "update/UpdateJournal.h"
#include "update/UpdateServer.h"

#include <QByteArray>
#include <QNetworkAccessManager>
#include <QObject>
#include <QStringList>
#include <QVector>
#include <optional>

class UpdateDownload;

// The online update in ten steps: download the database, the document table and the news page,
// rebuild data1.txt and its three sorted copies, fetch the document list and every document that
// is missing or older locally. Runs on the event loop (the window keeps painting) and replaces
// nothing until everything has arrived and passed its checks; then all files change together
// (UpdateJournal). A failure or a cancel at any point leaves the previous data in use.
class UpdateProcedure : public QObject {
    Q_OBJECT
public:
    enum class Outcome { Completed, Failed, Cancelled };
    using OrderFunction = void (*)(QVector<int>& perm, const QStringList& keys);

    static constexpr int kSteps = 10;
    static constexpr int kDefaultTimeoutMs = 30000;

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
    // The index ordering; benchmarks put the historic exchange rule here.
    void setOrderFunction(OrderFunction order) { m_order = order; }

    // After a run: the documents fetched (column 0 of Update.txt), those refused because their name
    // leaves the PDF folder, and those that could not replace their old copy.
    const QStringList& fetchedDocuments() const { return m_fetched; }
    const QStringList& refusedDocuments() const { return m_refused; }
    const QStringList& keptDocuments() const { return m_kept; }

Q_SIGNALS:
    void stepStarted(int step);
    void status(const QString& text);
    void progress(qint64 value, qint64 maximum);
    // message: empty on completion; on failure what failed and that the previous data stays.
    void finished(UpdateProcedure::Outcome outcome, const QString& message);

private:
    using Step = void (UpdateProcedure::*)();

    void schedule(Step step);
    void run(Step step);
    void beginStep(int step);
    void fail(const QString& detail);
    void finish(Outcome outcome, const QString& message);
    void releaseWork();

    void prepare();
    void downloadRow();
    void onRowDownloaded(bool ok, const QString& error);
    void buildData();
    void orderO();
    void writeO();
    void orderN();
    void writeN();
    void orderH();
    void writeH();
    void fetchList();
    void onListDownloaded(bool ok, const QString& error);
    void fetchDocuments();
    void downloadDocument();
    void onDocumentDownloaded(bool ok, const QString& error);
    void commit();

    void order(const QStringList& keys);
    void writeIndex(const QString& name);
    void startDownload(const QUrl& url, const QString& stagedName, qint64 itemIndex, qint64 itemCount,
                       void (UpdateProcedure::*done)(bool, const QString&));
    QString downloadFailure(const QString& what, const QUrl& url, const QString& error) const;

    AppFolder m_folder;
    QString m_updateDir;
    UpdateJournal m_journal;
    std::optional<UpdateServer> m_server;
    QNetworkAccessManager m_network;
    UpdateDownload* m_download = nullptr;
    int m_timeoutMs = kDefaultTimeoutMs;
    OrderFunction m_order = &IndexBuilder::order;

    bool m_running = false;
    bool m_cancelRequested = false;
    int m_step = 0;
    int m_row = 0;

    QByteArray m_database;
    DatabaseCheck::Lines m_lines;
    // data1.txt as written: the scrambled lines, each followed by CR LF; line i starts at
    // m_lineStart[i] (one more entry marks the end). The index files copy their lines from it.
    QByteArray m_data1;
    QVector<qsizetype> m_lineStart;
    IndexBuilder::Keys m_keys;
    QVector<int> m_perm;

    QList<DocumentList::Document> m_toFetch;
    qsizetype m_doc = 0;
    QStringList m_fetched;
    QStringList m_refused;
    QStringList m_kept;
};
