#include "update/UpdateProcedure.h"

#include "store/FileError.h"
#include "store/LineCodec.h"
#include "update/UpdateDownload.h"
#include "update/UpdateError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <numeric>

namespace {

struct DownloadRow {
    const char* serverName;
    const char* stagedName;
    const char* what;
};
// Server names relative to UpdateBaseUrl + UpdateDir, and their names in the staging folder.
const DownloadRow kDownloads[] = {
    {"data1.txt", "data1.org.txt", "データベース (data1.txt)"},
    {"data2.txt", "data2.txt", "文書データ (data2.txt)"},
    {"topic.html", "Topic.html", "お知らせ (topic.html)"},
};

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

const QString kPreviousDataStays = QStringLiteral("以前のデータをそのまま使用します。");

QString shownAddress(const QUrl& url) {
    return url.isLocalFile() ? QDir::toNativeSeparators(url.toLocalFile()) : url.toDisplayString();
}

QByteArray readWhole(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw UpdateError(QStringLiteral("作業用ファイルを読み込めませんでした: ") +
                          QDir::toNativeSeparators(path));
    return file.readAll();
}

void writeWhole(const QString& path, const QByteArray& content) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(content) != content.size() ||
        !file.flush())
        throw UpdateError(
            QStringLiteral("作業用ファイルに書き込めませんでした（ディスクの空きを確認してください）: ") +
            QDir::toNativeSeparators(path));
}

} // namespace

UpdateProcedure::UpdateProcedure(const AppFolder& folder, bool opCheckServer, QObject* parent)
    : QObject(parent), m_folder(folder),
      m_updateDir(opCheckServer ? QStringLiteral("testdir/") : QStringLiteral("200908/")), m_journal(folder) {
}

UpdateProcedure::~UpdateProcedure() {
    if (m_running) {
        delete m_download;
        m_download = nullptr;
        if (!QFileInfo::exists(m_journal.journalPath()))
            m_journal.discard();
    }
}

QString UpdateProcedure::stepText(int step) {
    if (step < 0 || step > kSteps)
        return QString();
    return QString::fromUtf8(kStepTexts[step]);
}

void UpdateProcedure::start() {
    if (m_running)
        return;
    m_running = true;
    m_cancelRequested = false;
    m_fetched.clear();
    m_refused.clear();
    m_kept.clear();
    schedule(&UpdateProcedure::prepare);
}

void UpdateProcedure::cancel() {
    if (!m_running)
        return;
    m_cancelRequested = true;
    if (m_download && m_download->running())
        m_download->abort();
}

void UpdateProcedure::schedule(Step step) {
    QTimer::singleShot(0, this, [this, step] { run(step); });
}

void UpdateProcedure::run(Step step) {
    if (!m_running)
        return;
    if (m_cancelRequested) {
        finish(Outcome::Cancelled, QString());
        return;
    }
    try {
        (this->*step)();
    } catch (const UpdateError& e) {
        fail(e.message());
    } catch (const FileError& e) {
        fail(QStringLiteral("ファイルを読み書きできませんでした: ") + QDir::toNativeSeparators(e.path()));
    } catch (const std::bad_alloc&) {
        fail(QStringLiteral("メモリが足りません。"));
    }
}

void UpdateProcedure::beginStep(int step) {
    m_step = step;
    Q_EMIT stepStarted(step);
    Q_EMIT status(stepText(step));
}

void UpdateProcedure::fail(const QString& detail) {
    finish(Outcome::Failed, QStringLiteral("アップデートに失敗しました。\r\n\r\n") + detail +
                                QStringLiteral("\r\n\r\n") + kPreviousDataStays);
}

void UpdateProcedure::finish(Outcome outcome, const QString& message) {
    if (!m_running)
        return;
    m_running = false;
    if (m_download) {
        m_download->deleteLater();
        m_download = nullptr;
    }
    // A written journal means the new data is decided: its staging folder must survive.
    if (outcome != Outcome::Completed && !QFileInfo::exists(m_journal.journalPath()))
        m_journal.discard();
    releaseWork();
    QString text = message;
    if (outcome == Outcome::Cancelled)
        text = QStringLiteral("アップデートを中止しました。\r\n") + kPreviousDataStays;
    Q_EMIT finished(outcome, text);
}

void UpdateProcedure::releaseWork() {
    m_database = QByteArray();
    m_lines = DatabaseCheck::Lines();
    m_data1 = QByteArray();
    m_lineStart = QVector<qsizetype>();
    m_keys = IndexBuilder::Keys();
    m_perm = QVector<int>();
    m_toFetch.clear();
}

// Step 0: the server, the data directory and a clean staging folder.
void UpdateProcedure::prepare() {
    m_server = UpdateServer::load(m_folder);
    m_journal.begin();
    beginStep(1);
    m_row = 0;
    downloadRow();
}

void UpdateProcedure::startDownload(const QUrl& url, const QString& stagedName, qint64 itemIndex,
                                    qint64 itemCount, void (UpdateProcedure::*done)(bool, const QString&)) {
    // The previous download may be the one whose signal is running now.
    if (m_download) {
        m_download->disconnect(this);
        m_download->deleteLater();
    }
    m_download = new UpdateDownload(m_network, this);
    connect(m_download, &UpdateDownload::progress, this,
            [this, itemIndex, itemCount](qint64 got, qint64 total) {
                if (total > 0)
                    Q_EMIT progress(got, total);
                else
                    Q_EMIT progress(itemIndex, itemCount);
            });
    connect(m_download, &UpdateDownload::finished, this, [this, done](bool ok, const QString& error) {
        if (!m_running)
            return;
        if (m_cancelRequested) {
            finish(Outcome::Cancelled, QString());
            return;
        }
        try {
            (this->*done)(ok, error);
        } catch (const UpdateError& e) {
            fail(e.message());
        } catch (const FileError& e) {
            fail(QStringLiteral("ファイルを読み書きできませんでした: ") + QDir::toNativeSeparators(e.path()));
        }
    });
    Q_EMIT progress(itemIndex, itemCount);
    m_download->start(url, m_journal.stagedPath(stagedName), m_timeoutMs);
}

QString UpdateProcedure::downloadFailure(const QString& what, const QUrl& url, const QString& error) const {
    return what + QStringLiteral(" をダウンロードできませんでした。\r\n") + error + QStringLiteral("\r\n(") +
           shownAddress(url) + QLatin1Char(')');
}

// Step 1: the three files of the download table, each into the staging folder.
void UpdateProcedure::downloadRow() {
    const DownloadRow& row = kDownloads[m_row];
    startDownload(m_server->fileUrl(m_updateDir + QLatin1String(row.serverName)),
                  QLatin1String(row.stagedName), m_row, std::size(kDownloads) - 1,
                  &UpdateProcedure::onRowDownloaded);
}

void UpdateProcedure::onRowDownloaded(bool ok, const QString& error) {
    const DownloadRow& row = kDownloads[m_row];
    if (!ok) {
        fail(downloadFailure(QString::fromUtf8(row.what),
                             m_server->fileUrl(m_updateDir + QLatin1String(row.serverName)), error));
        return;
    }
    ++m_row;
    if (m_row < static_cast<int>(std::size(kDownloads))) {
        downloadRow();
        return;
    }
    schedule(&UpdateProcedure::buildData);
}

// Step 2: check the download, scramble every line into data1.txt, gather the three keys.
void UpdateProcedure::buildData() {
    beginStep(2);
    m_database = readWhole(m_journal.stagedPath(QStringLiteral("data1.org.txt")));
    const qint64 steps = m_database.size() / 128 + 1;
    Q_EMIT progress(0, steps);
    m_lines = DatabaseCheck::check(m_database);

    const qsizetype count = m_lines.bytes.size();
    // Scrambled text takes two digits per byte plus the key and the line end.
    m_data1 = QByteArray();
    m_data1.reserve(2 * m_database.size() + 4 * count);
    m_lineStart.resize(count + 1);
    for (qsizetype i = 0; i < count; ++i) {
        const QByteArrayView line = m_lines.bytes[i];
        m_lineStart[i] = m_data1.size();
        m_data1 +=
            LineCodec::encodeBytes(QByteArray::fromRawData(line.data(), line.size()), LineCodec::randomKey());
        m_data1 += "\r\n";
    }
    m_lineStart[count] = m_data1.size();
    writeWhole(m_journal.stagedPath(QStringLiteral("data1.txt")), m_data1);

    m_keys = IndexBuilder::keysOf(m_lines.text);
    m_lines = DatabaseCheck::Lines();
    m_database = QByteArray();
    m_perm.resize(count);
    std::iota(m_perm.begin(), m_perm.end(), 0);
    Q_EMIT progress(steps, steps);
    schedule(&UpdateProcedure::orderO);
}

void UpdateProcedure::order(const QStringList& keys) {
    const qint64 n = m_perm.size() - 1;
    Q_EMIT progress(0, n);
    m_order(m_perm, keys);
    Q_EMIT progress(n, n);
}

void UpdateProcedure::writeIndex(const QString& name) {
    const qint64 n = m_perm.size() - 1;
    Q_EMIT progress(0, n);
    const QString path = m_journal.stagedPath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
        throw UpdateError(QStringLiteral("作業用ファイルに書き込めませんでした: ") +
                          QDir::toNativeSeparators(path));
    // Written in pieces through one reused buffer rather than as a second copy of the database.
    constexpr qsizetype kPiece = 1 << 20;
    QByteArray piece;
    piece.reserve(kPiece + 64 * 1024);
    const auto flush = [&] {
        if (file.write(piece) != piece.size())
            throw UpdateError(
                QStringLiteral("作業用ファイルに書き込めませんでした（ディスクの空きを確認してください）: ") +
                QDir::toNativeSeparators(path));
        piece.resize(0);
    };
    for (qsizetype a = 1; a <= n; ++a) {
        const int line = m_perm[a];
        piece.append(m_data1.constData() + m_lineStart[line], m_lineStart[line + 1] - m_lineStart[line]);
        if (piece.size() >= kPiece)
            flush();
    }
    flush();
    Q_EMIT progress(n, n);
}

// Steps 3 to 8: each ordering starts from the order the previous one left.
void UpdateProcedure::orderO() {
    beginStep(3);
    order(m_keys.o);
    schedule(&UpdateProcedure::writeO);
}

void UpdateProcedure::writeO() {
    beginStep(4);
    writeIndex(QStringLiteral("data1o.txt"));
    schedule(&UpdateProcedure::orderN);
}

void UpdateProcedure::orderN() {
    beginStep(5);
    order(m_keys.n);
    schedule(&UpdateProcedure::writeN);
}

void UpdateProcedure::writeN() {
    beginStep(6);
    writeIndex(QStringLiteral("data1n.txt"));
    schedule(&UpdateProcedure::orderH);
}

void UpdateProcedure::orderH() {
    beginStep(7);
    order(m_keys.h);
    schedule(&UpdateProcedure::writeH);
}

void UpdateProcedure::writeH() {
    beginStep(8);
    writeIndex(QStringLiteral("data1h.txt"));
    m_data1 = QByteArray();
    m_lineStart = QVector<qsizetype>();
    m_keys = IndexBuilder::Keys();
    m_perm = QVector<int>();
    schedule(&UpdateProcedure::fetchList);
}

// Step 9: the document list and the documents missing or older here.
void UpdateProcedure::fetchList() {
    beginStep(9);
    startDownload(m_server->listUrl(m_updateDir), QStringLiteral("Update.txt"), 0, 1,
                  &UpdateProcedure::onListDownloaded);
}

void UpdateProcedure::onListDownloaded(bool ok, const QString& error) {
    if (!ok) {
        fail(downloadFailure(QStringLiteral("PDF一覧 (update.cgi)"), m_server->listUrl(m_updateDir), error));
        return;
    }
    const QByteArray list = readWhole(m_journal.stagedPath(QStringLiteral("Update.txt")));
    Q_EMIT progress(0, list.size() / 128 + 1);
    DocumentList::Selection selection = DocumentList::select(list, m_updateDir, m_folder);
    m_toFetch = std::move(selection.toFetch);
    m_refused = std::move(selection.refused);
    Q_EMIT progress(list.size() / 128 + 1, list.size() / 128 + 1);
    schedule(&UpdateProcedure::fetchDocuments);
}

// Step 10: each selected document into the staging folder, then everything replaces the old files.
void UpdateProcedure::fetchDocuments() {
    beginStep(10);
    m_doc = 0;
    if (m_toFetch.isEmpty()) {
        commit();
        return;
    }
    downloadDocument();
}

void UpdateProcedure::downloadDocument() {
    const DocumentList::Document& doc = m_toFetch[m_doc];
    startDownload(m_server->fileUrl(doc.docPath), QStringLiteral("document-%1").arg(m_doc), m_doc,
                  m_toFetch.size(), &UpdateProcedure::onDocumentDownloaded);
}

void UpdateProcedure::onDocumentDownloaded(bool ok, const QString& error) {
    const DocumentList::Document& doc = m_toFetch[m_doc];
    if (!ok) {
        fail(downloadFailure(QStringLiteral("PDF (") + doc.docPath + QLatin1Char(')'),
                             m_server->fileUrl(doc.docPath), error));
        return;
    }
    ++m_doc;
    if (m_doc < m_toFetch.size()) {
        downloadDocument();
        return;
    }
    commit();
}

void UpdateProcedure::commit() {
    if (m_cancelRequested) {
        finish(Outcome::Cancelled, QString());
        return;
    }
    QList<UpdateJournal::Entry> entries;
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
        m_kept = m_journal.commit(entries);
    } catch (const UpdateError& e) {
        // Once the journal exists the new data is decided; what is left is finished at the next start.
        if (QFileInfo::exists(m_journal.journalPath())) {
            finish(Outcome::Failed,
                   QStringLiteral("データの入れ替えを最後まで行えませんでした。\r\n") + e.message() +
                       QStringLiteral("\r\n\r\n入れ替えは次回の起動時またはアップデート時に完了します。"));
            return;
        }
        throw;
    }
    for (const DocumentList::Document& doc : std::as_const(m_toFetch))
        if (!m_kept.contains(doc.localPath))
            m_fetched.append(doc.docPath);
    finish(Outcome::Completed, QString());
}
