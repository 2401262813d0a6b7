#include "update/UpdateDownload.h"

#include "store/FileError.h"
#include "store/FileErrorMessage.h"

#include <QDir>
#include <QLocale>
#include <QRegularExpression>
#include <cerrno>
#include <curl/curl.h>

namespace {

constexpr qint64 kLocalPiece = 1 << 20;
constexpr int kPollMs = 10;
// 18 decimal digits stay far below qint64's limit.
constexpr int kMaxLengthDigits = 18;

QString bytesText(qint64 n) {
    return QLocale(QLocale::Japanese).toString(n);
}

QString tooLarge(qint64 limit) {
    return QStringLiteral(
               "ファイルが大きすぎます（上限 %1 バイト）。サーバーの設定またはファイルを確認してください。")
        .arg(bytesText(limit));
}

QString diskFailure(const AtomicFile& file, const FileError& e) {
    if (file.outOfSpace())
        return FileErrorMessage::diskFull();
    return QStringLiteral("ダウンロードしたファイルを保存できませんでした: ") +
           QDir::toNativeSeparators(e.path());
}

bool isRedirect(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

bool curlReady() {
    static const bool ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    return ready;
}

} // namespace

// The curl handles of one transfer; released together.
struct UpdateDownload::Transfer {
    CURLM* multi = curl_multi_init();
    CURL* easy = curl_easy_init();
    curl_slist* headers = nullptr;
    char error[CURL_ERROR_SIZE] = {};

    Transfer() = default;
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;
    ~Transfer() {
        if (multi && easy)
            curl_multi_remove_handle(multi, easy);
        if (easy)
            curl_easy_cleanup(easy);
        if (multi)
            curl_multi_cleanup(multi);
        curl_slist_free_all(headers);
    }
};

UpdateDownload::UpdateDownload(QObject* parent) : QObject(parent) {
    m_idle.setSingleShot(true);
    connect(&m_idle, &QTimer::timeout, this, [this] {
        fail(UpdateError::Kind::Network, QStringLiteral("サーバーから応答がありませんでした（時間切れ）。"));
    });
    connect(&m_poll, &QTimer::timeout, this, &UpdateDownload::poll);
}

UpdateDownload::~UpdateDownload() = default;

void UpdateDownload::start(const QUrl& url, const QString& targetPath, const Limits& limits,
                           const std::optional<IntegrityList::Entry>& expected) {
    m_limits = limits;
    m_expected = expected;
    m_error.reset();
    m_received = 0;
    m_hash.reset();
    m_running = true;
    m_cancelled = false;
    m_notFound = false;
    m_headDone = false;
    m_file = std::make_unique<AtomicFile>(targetPath);
    try {
        m_file->open();
    } catch (const FileError&) {
        fail(UpdateError::Kind::Disk,
             QStringLiteral("作業用ファイルを作れませんでした: ") + QDir::toNativeSeparators(targetPath));
        return;
    }
    if (url.isLocalFile()) {
        m_source.setFileName(url.toLocalFile());
        if (!m_source.open(QIODevice::ReadOnly)) {
            m_notFound = !m_source.exists();
            fail(UpdateError::Kind::Server, m_notFound ? QStringLiteral("ファイルが見つかりませんでした。")
                                                       : QStringLiteral("ファイルを読み込めませんでした。"));
            return;
        }
        m_framing = Framing::Length;
        m_length = m_source.size();
        if (m_length > m_limits.maxBytes) {
            fail(UpdateError::Kind::Server, tooLarge(m_limits.maxBytes));
            return;
        }
        QTimer::singleShot(0, this, &UpdateDownload::copyLocalPiece);
        return;
    }
    startTransfer(url);
}

void UpdateDownload::abort() {
    if (!m_running)
        return;
    m_cancelled = true;
    fail(UpdateError::Kind::Network, QStringLiteral("中止しました。"));
}

qint64 UpdateDownload::total() const {
    if (m_framing == Framing::Length && m_length >= 0)
        return m_length;
    return m_expected ? m_expected->size : -1;
}

void UpdateDownload::copyLocalPiece() {
    if (!m_running)
        return;
    const QByteArray piece = m_source.read(kLocalPiece);
    if (piece.isEmpty() && !m_source.atEnd()) {
        fail(UpdateError::Kind::Server, QStringLiteral("ファイルを読み込めませんでした。"));
        return;
    }
    if (!store(piece))
        return;
    if (m_source.atEnd()) {
        m_source.close();
        // The file may have changed while it was read.
        if (m_received != m_length) {
            fail(UpdateError::Kind::Server, QStringLiteral("ファイルが読み込み中に変わりました。"));
            return;
        }
        complete();
        return;
    }
    QTimer::singleShot(0, this, &UpdateDownload::copyLocalPiece);
}

void UpdateDownload::startTransfer(const QUrl& url) {
    m_url = url;
    m_headDone = false;
    m_framing = Framing::Close;
    m_length = -1;
    m_status = 0;
    m_answered = false;
    m_headBytes = 0;
    if (!curlReady()) {
        fail(UpdateError::Kind::Network, QStringLiteral("通信の部品（libcurl）を初期化できませんでした。"));
        return;
    }
    m_transfer = std::make_unique<Transfer>();
    CURL* easy = m_transfer->easy;
    if (!m_transfer->multi || !easy) {
        fail(UpdateError::Kind::Memory, QStringLiteral("通信の準備に必要なメモリが足りません。"));
        return;
    }
    const bool tls = url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
    const auto onHeader = +[](char* data, size_t, size_t n, void* self) -> size_t {
        auto* download = static_cast<UpdateDownload*>(self);
        download->m_wireBytes += qint64(n);
        return download->headerLine(QByteArrayView(data, qsizetype(n))) ? n : 0;
    };
    const auto onBody = +[](char* data, size_t, size_t n, void* self) -> size_t {
        auto* download = static_cast<UpdateDownload*>(self);
        download->m_wireBytes += qint64(n);
        download->m_idle.start(download->m_limits.idleTimeoutMs);
        // The bodies of interim answers and redirects are not the file.
        if (!download->m_headDone)
            return download->m_running ? n : 0;
        return download->store(QByteArrayView(data, qsizetype(n))) ? n : 0;
    };
    const QByteArray address = url.toEncoded();
    curl_easy_setopt(easy, CURLOPT_URL, address.constData());
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, m_transfer->error);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_PROXY, ""); // a direct connection, whatever the environment says
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    // Once on a secure connection, a redirect may not leave it.
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, tls ? "https" : "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, long(kMaxRedirects));
    // HTTP/1.1 keeps the framing rules below meaningful (no HTTP/2 over TLS).
    curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_1));
    // curl stops reading at the announced length and never sees what a server sends beyond it.
    // Asked to close the connection after its answer, the server ends the body by closing; the
    // length is then checked here against every byte that came (store(), transferEnded()).
    curl_easy_setopt(easy, CURLOPT_IGNORE_CONTENT_LENGTH, 1L);
    m_transfer->headers = curl_slist_append(nullptr, "Connection: close");
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, m_transfer->headers);
    curl_easy_setopt(easy, CURLOPT_USERAGENT, "Tansy/8.0");
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
    // curl's own low-speed check averages the last few seconds, which bursts between long pauses
    // keep above any limit: the rate is measured here over a sliding window instead.
    m_wireBytes = 0;
    m_rate = MinimumRate(m_limits.minBytesPerSecond, m_limits.rateWindowMs);
    m_rate.record(0, 0);
    m_clock.start();
    curl_multi_add_handle(m_transfer->multi, easy);
    m_idle.start(m_limits.idleTimeoutMs);
    m_poll.start(kPollMs);
}

void UpdateDownload::poll() {
    if (!m_transfer)
        return;
    int active = 0;
    m_inCurl = true;
    const CURLMcode code = curl_multi_perform(m_transfer->multi, &active);
    m_inCurl = false;
    if (!m_running) {
        releaseTransfer(); // failed inside a callback
        return;
    }
    if (code != CURLM_OK) {
        fail(UpdateError::Kind::Network, QStringLiteral("通信エラーが発生しました（%1）。")
                                             .arg(QString::fromUtf8(curl_multi_strerror(code))));
        return;
    }
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(m_transfer->multi, &left)) {
        if (msg->msg == CURLMSG_DONE) {
            transferEnded(msg->data.result);
            return;
        }
    }
    const qint64 now = m_clock.elapsed();
    m_rate.record(now, m_wireBytes);
    if (m_rate.tooSlow(now))
        failSlow();
}

void UpdateDownload::failSlow() {
    fail(UpdateError::Kind::Network,
         QStringLiteral("通信が遅すぎるため中断しました（%1 秒間に毎秒 %2 バイトの速さに届きませんでした）。"
                        "通信環境のよいときに、もう一度アップデートしてください。")
             .arg((m_limits.rateWindowMs + 999) / 1000)
             .arg(bytesText(m_limits.minBytesPerSecond)));
}

// Every line of every head, the status line first and the empty line last.
bool UpdateDownload::headerLine(QByteArrayView raw) {
    if (!m_running)
        return false;
    m_idle.start(m_limits.idleTimeoutMs);
    if (m_headDone)
        return true; // the trailer of a chunked body
    QByteArray line = raw.toByteArray();
    if (m_status == 0) {
        static const QRegularExpression statusLine(QStringLiteral("^HTTP/1\\.[01] (\\d{3})(?: (.*))?$"));
        const auto m =
            statusLine.match(QString::fromLatin1(line).remove(QLatin1Char('\r')).remove(QLatin1Char('\n')));
        if (!m.hasMatch()) {
            fail(UpdateError::Kind::Server,
                 QStringLiteral("サーバーから正しい応答がありませんでした（HTTP の応答ではありません）。"));
            return false;
        }
        m_status = m.captured(1).toInt();
        m_answered = true;
        m_reason = UpdateError::serverText(m.captured(2).trimmed(), 40);
        m_headBytes = 0;
        m_lengths.clear();
        m_codings.clear();
        m_encoding.clear();
        m_location.clear();
    }
    m_headBytes += line.size();
    if (m_headBytes > kMaxHeaderBytes) {
        failHeaderTooLarge();
        return false;
    }
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    if (line.isEmpty())
        return headEnded();
    if (line.startsWith("HTTP/"))
        return true; // the status line, read above
    const qsizetype colon = line.indexOf(':');
    if (colon <= 0 || line.startsWith(' ') || line.startsWith('\t')) {
        fail(UpdateError::Kind::Server,
             QStringLiteral("サーバーの応答の見出し（ヘッダー）が正しくありません。"));
        return false;
    }
    const QByteArray name = line.left(colon).trimmed().toLower();
    const QByteArray value = line.mid(colon + 1).trimmed();
    if (name == "content-length") {
        for (const QByteArray& v : value.split(','))
            m_lengths.append(v.trimmed());
    } else if (name == "transfer-encoding") {
        for (const QByteArray& v : value.split(','))
            m_codings.append(v.trimmed().toLower());
    } else if (name == "content-encoding") {
        m_encoding = m_encoding.isEmpty() ? value.toLower() : m_encoding + ", " + value.toLower();
    } else if (name == "location") {
        m_location = value;
    }
    return true;
}

// A whole head has arrived: decide whether its body is taken as the file.
bool UpdateDownload::headEnded() {
    const int status = m_status;
    m_status = 0; // another head may follow
    if (status >= 100 && status < 200)
        return true; // an interim answer; the real one follows
    if (isRedirect(status)) {
        char* at = nullptr;
        curl_easy_getinfo(m_transfer->easy, CURLINFO_EFFECTIVE_URL, &at);
        const QUrl here = at ? QUrl::fromEncoded(at) : m_url;
        const QUrl next = here.resolved(QUrl::fromEncoded(m_location));
        if (m_location.isEmpty() || !next.isValid()) {
            fail(UpdateError::Kind::Server,
                 QStringLiteral("サーバーが転送先を示さずに転送（HTTP %1）を返しました。").arg(status));
            return false;
        }
        const QString scheme = next.scheme().toLower();
        const bool downgrade = here.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 &&
                               scheme != QLatin1String("https");
        if ((scheme != QLatin1String("http") && scheme != QLatin1String("https")) || downgrade) {
            fail(UpdateError::Kind::Server,
                 QStringLiteral("サーバーが安全でない転送先へ転送しようとしました: ") +
                     UpdateError::serverText(next.toDisplayString()));
            return false;
        }
        return true; // curl follows it, at most kMaxRedirects times
    }
    if (status != 200) {
        m_notFound = status == 404;
        fail(UpdateError::Kind::Server,
             QStringLiteral("サーバーがエラーを返しました（HTTP %1 %2）。").arg(status).arg(m_reason));
        return false;
    }
    // Files are stored byte for byte: a compressed body would be stored compressed.
    if (!m_encoding.isEmpty() && m_encoding != "identity") {
        fail(UpdateError::Kind::Server,
             QStringLiteral("サーバーが圧縮された応答を返しました（%1）。")
                 .arg(UpdateError::serverText(QString::fromLatin1(m_encoding), 40)));
        return false;
    }
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    for (const QByteArray& v : std::as_const(m_lengths)) {
        if (!digits.match(QString::fromLatin1(v)).hasMatch() || v.size() > kMaxLengthDigits) {
            fail(UpdateError::Kind::Server,
                 QStringLiteral("サーバーが示したファイルの大きさ（%1）が正しくありません。")
                     .arg(UpdateError::serverText(QString::fromLatin1(v), 40)));
            return false;
        }
        if (v.toLongLong() != m_lengths.first().toLongLong()) {
            fail(UpdateError::Kind::Server,
                 QStringLiteral("サーバーがファイルの大きさを食い違った値で二通り示しました（%1 と %2）。")
                     .arg(QString::fromLatin1(m_lengths.first()), QString::fromLatin1(v)));
            return false;
        }
    }
    if (!m_codings.isEmpty()) {
        if (m_codings != QList<QByteArray>{"chunked"}) {
            fail(UpdateError::Kind::Server,
                 QStringLiteral("サーバーが対応していない転送方式で応答しました（%1）。")
                     .arg(UpdateError::serverText(QString::fromLatin1(m_codings.join(", ")), 40)));
            return false;
        }
        if (!m_lengths.isEmpty()) {
            fail(UpdateError::Kind::Server,
                 QStringLiteral(
                     "サーバーの応答がファイルの大きさと分割転送を同時に示しており、食い違っています。"));
            return false;
        }
        m_framing = Framing::Chunked;
    } else if (!m_lengths.isEmpty()) {
        m_framing = Framing::Length;
        m_length = m_lengths.first().toLongLong();
        if (m_length > m_limits.maxBytes) {
            fail(UpdateError::Kind::Server, tooLarge(m_limits.maxBytes));
            return false;
        }
    } else {
        // Without a length or chunks, only the closed connection ends the body: a cut transfer
        // would look complete. Such a body is taken only when the integrity list can vouch for it.
        m_framing = Framing::Close;
        if (!m_expected) {
            fail(UpdateError::Kind::Server,
                 QStringLiteral("サーバーがファイルの大きさを知らせなかったため、全部届いたか確かめられません"
                                "（検証用一覧 integrity.txt があれば受け取れます）。"));
            return false;
        }
    }
    m_headDone = true;
    Q_EMIT progress(0, total());
    return true;
}

void UpdateDownload::transferEnded(int result) {
    const auto code = static_cast<CURLcode>(result);
    const QString curlText =
        QString::fromUtf8(m_transfer->error[0] ? m_transfer->error : curl_easy_strerror(code));
    switch (code) {
    case CURLE_OK:
        if (!m_headDone) {
            failCut(); // curl ends a head cut by the close without an error
        } else if (m_framing == Framing::Length && m_received != m_length) {
            failCut();
        } else {
            complete();
        }
        return;
    case CURLE_PARTIAL_FILE:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
        failCut();
        return;
    case CURLE_COULDNT_CONNECT: {
        long osError = 0;
        curl_easy_getinfo(m_transfer->easy, CURLINFO_OS_ERRNO, &osError);
        fail(UpdateError::Kind::Network,
             osError == ECONNREFUSED
                 ? QStringLiteral("サーバーに接続できませんでした（接続を拒否されました）。")
                 : QStringLiteral("サーバーに接続できませんでした。"));
        return;
    }
    case CURLE_COULDNT_RESOLVE_HOST:
        fail(UpdateError::Kind::Network,
             QStringLiteral("サーバーが見つかりませんでした。インターネットへの接続を確認してください。"));
        return;
    case CURLE_OPERATION_TIMEDOUT:
        failSlow();
        return;
    case CURLE_OUT_OF_MEMORY:
#if LIBCURL_VERSION_NUM >= 0x080600
    case CURLE_TOO_LARGE:
#endif
        // curl refuses a single header line beyond its own limit (100 KiB) before the line
        // reaches headerLine(), and says so as a memory failure.
        if (!m_headDone || curlText.contains(QLatin1String("header"), Qt::CaseInsensitive)) {
            failHeaderTooLarge();
            return;
        }
        fail(UpdateError::Kind::Memory, QStringLiteral("通信に必要なメモリが足りません。"));
        return;
    case CURLE_TOO_MANY_REDIRECTS:
        fail(UpdateError::Kind::Server,
             QStringLiteral("サーバーの転送（リダイレクト）が繰り返され、ファイルにたどり着けませんでした。"
                            "サーバーの設定を確認してください。"));
        return;
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_WEIRD_SERVER_REPLY:
        if (!m_answered) {
            fail(UpdateError::Kind::Server,
                 QStringLiteral("サーバーから正しい応答がありませんでした（HTTP の応答ではありません）。"));
        } else if (curlText.contains(QLatin1String("Content-Length"))) {
            // curl refuses a negative or garbled length before the line reaches headerLine().
            fail(UpdateError::Kind::Server,
                 QStringLiteral("サーバーが示したファイルの大きさ（Content-Length）が正しくありません。"));
        } else {
            fail(UpdateError::Kind::Server,
                 QStringLiteral("サーバーの応答の見出し（ヘッダー）が正しくありません（%1）。")
                     .arg(UpdateError::serverText(curlText, 60)));
        }
        return;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
        fail(UpdateError::Kind::Network, QStringLiteral("安全な接続（SSL）を確立できませんでした（%1）。")
                                             .arg(UpdateError::serverText(curlText)));
        return;
    default:
        fail(UpdateError::Kind::Network,
             QStringLiteral("通信エラーが発生しました（%1）。").arg(UpdateError::serverText(curlText)));
        return;
    }
}

void UpdateDownload::failHeaderTooLarge() {
    fail(UpdateError::Kind::Server,
         QStringLiteral("サーバーの応答の見出し（ヘッダー）が大きすぎます（%1 バイトを超えています）。")
             .arg(bytesText(kMaxHeaderBytes)));
}

// The connection ended before the body did.
void UpdateDownload::failCut() {
    if (!m_headDone) {
        fail(UpdateError::Kind::Server,
             QStringLiteral("サーバーから正しい応答がありませんでした（応答の途中で接続が切れました）。"));
    } else if (m_framing == Framing::Chunked) {
        fail(UpdateError::Kind::Server,
             QStringLiteral("ダウンロードが途中で切れました（%1 バイトの後、最後の区切りが届いていません）。")
                 .arg(bytesText(m_received)));
    } else {
        fail(UpdateError::Kind::Server,
             QStringLiteral("ダウンロードが途中で切れました（%1 バイト中 %2 バイト）。")
                 .arg(bytesText(m_length), bytesText(m_received)));
    }
}

bool UpdateDownload::store(QByteArrayView bytes) {
    if (!m_running)
        return false;
    if (bytes.isEmpty())
        return true;
    if (m_expected && m_received + bytes.size() > m_expected->size) {
        fail(
            UpdateError::Kind::Integrity,
            QStringLiteral("ファイルが検証用一覧 (integrity.txt) の大きさ（%1 バイト）より大きくなりました。")
                .arg(bytesText(m_expected->size)));
        return false;
    }
    if (m_headDone && m_framing == Framing::Length && m_received + bytes.size() > m_length) {
        fail(UpdateError::Kind::Server,
             QStringLiteral("サーバーが知らせた大きさ（%1 バイト）より多くのデータが届きました。")
                 .arg(bytesText(m_length)));
        return false;
    }
    if (m_received + bytes.size() > m_limits.maxBytes) {
        fail(UpdateError::Kind::Server, tooLarge(m_limits.maxBytes));
        return false;
    }
    try {
        m_file->append(bytes);
    } catch (const FileError& e) {
        fail(UpdateError::Kind::Disk, diskFailure(*m_file, e));
        return false;
    }
    m_hash.addData(bytes);
    m_received += bytes.size();
    Q_EMIT progress(m_received, total());
    return m_running;
}

void UpdateDownload::complete() {
    if (!m_running)
        return;
    releaseTransfer();
    if (m_expected) {
        if (m_received != m_expected->size) {
            fail(UpdateError::Kind::Integrity,
                 QStringLiteral("ファイルの大きさが検証用一覧 (integrity.txt) と違います（一覧 %1 "
                                "バイト、受信 %2 バイト）。")
                     .arg(bytesText(m_expected->size), bytesText(m_received)));
            return;
        }
        if (m_hash.result() != m_expected->sha256) {
            fail(UpdateError::Kind::Integrity,
                 QStringLiteral("ファイルの内容が検証用一覧 (integrity.txt) の SHA-256 と一致しません。"));
            return;
        }
    }
    try {
        m_file->commit();
    } catch (const FileError& e) {
        fail(UpdateError::Kind::Disk, diskFailure(*m_file, e));
        return;
    }
    m_running = false;
    QTimer::singleShot(0, this, [this] { Q_EMIT finished(true); });
}

void UpdateDownload::releaseTransfer() {
    m_idle.stop();
    m_poll.stop();
    if (!m_inCurl)
        m_transfer.reset(); // else poll() releases it when curl returns
}

void UpdateDownload::fail(UpdateError::Kind kind, const QString& detail) {
    if (!m_running)
        return;
    m_running = false;
    releaseTransfer();
    if (m_source.isOpen())
        m_source.close();
    if (m_file)
        m_file->cancel();
    m_error = UpdateError(kind, detail);
    QTimer::singleShot(0, this, [this] { Q_EMIT finished(false); });
}
