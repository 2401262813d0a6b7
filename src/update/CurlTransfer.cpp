/*
 * Runs one HTTP GET through curl's multi socket interface. curl calls back through onSocket and
 * onTimer, and the transfer answers by creating socket notifiers in watch() and arming
 * m_curlTimer. Both lead to act(), which lets curl move data and then checks whether the transfer
 * has finished. Header lines and body pieces go through deliver(), which rearms the idle timer and
 * passes them to the receiver. The end goes through endWith() into end(). m_stopped is the one
 * flag every path checks, so ended is reported at most once and nothing is reported after stop().
 */
#include "update/CurlTransfer.h"

#include "TansyVersion.h"
#include "update/CurlLibrary.h"

#include <QSocketNotifier>
#include <algorithm>
#include <cerrno>
#include <curl/curl.h>

// The curl handles of one transfer; released together.
struct CurlTransfer::Handles {
    // Both handles are created as the struct is built and may be null when memory runs out;
    // start() checks them before use.
    CURLM* multi = curl_multi_init();
    CURL* easy = curl_easy_init();
    curl_slist* headers = nullptr;
    // Zero-filled so endWith() can tell, from its first byte, whether curl wrote a message here.
    char error[CURL_ERROR_SIZE] = {};
    bool added = false;

    Handles() = default;
    Handles(const Handles&) = delete;
    Handles& operator=(const Handles&) = delete;
    // The easy handle leaves the multi handle before either is cleaned up; the header list is
    // freed last because the easy handle points at it until its cleanup.
    ~Handles() {
        if (added)
            curl_multi_remove_handle(multi, easy);
        if (easy)
            curl_easy_cleanup(easy);
        if (multi)
            curl_multi_cleanup(multi);
        curl_slist_free_all(headers);
    }
};

QByteArray CurlTransfer::userAgent() {
    // TANSY_VERSION is pasted next to the literal, so it must be a string literal macro.
    return QByteArrayLiteral("Tansy/" TANSY_VERSION);
}

CurlTransfer::CurlTransfer(std::shared_ptr<const CurlLibrary> curl, QObject* parent)
    : QObject(parent), m_curl(std::move(curl)) {
    m_curlTimer.setSingleShot(true);
    // curl's timer wish is answered with CURL_SOCKET_TIMEOUT, which act() passes on as "no socket
    // ready".
    connect(&m_curlTimer, &QTimer::timeout, this, [this] { act(CURL_SOCKET_TIMEOUT, 0); });
    m_idle.setSingleShot(true);
    // The idle timer is rearmed by every byte in deliver(), so it fires only after idleTimeoutMs
    // with nothing received.
    connect(&m_idle, &QTimer::timeout, this, [this] { end(Result{End::NoAnswer, QString()}); });
}

CurlTransfer::~CurlTransfer() {
    // Set first, so any timer or socket callback curl makes while its handles are released reports
    // nothing.
    m_stopped = true;
    m_handles.reset(); // curl may still report its sockets gone: the watches are there to hear it
}

CurlTransfer::Start CurlTransfer::start(const QUrl& url, int idleTimeoutMs, Receiver receiver) {
    if (!m_curl || !m_curl->ready())
        return Start::NoLibrary;
    // Replaces any earlier handles, so a second start() releases the first transfer's handles.
    m_handles = std::make_unique<Handles>();
    CURLM* multi = m_handles->multi;
    CURL* easy = m_handles->easy;
    if (!multi || !easy)
        return Start::NoMemory;
    m_receiver = std::move(receiver);
    m_idleTimeoutMs = idleTimeoutMs;

    // The unary plus turns the capture-free lambda into the plain function pointer curl needs; the
    // object arrives through SOCKETDATA as self. Returning 0 tells curl the wish was taken.
    const auto onSocket = +[](CURL*, curl_socket_t socket, int what, void* self, void*) -> int {
        static_cast<CurlTransfer*>(self)->watch(qintptr(socket), what);
        return 0;
    };
    const auto onTimer = +[](CURLM*, long timeoutMs, void* self) -> int {
        auto* transfer = static_cast<CurlTransfer*>(self);
        // A negative timeout is curl's request to cancel its timer. After stop() the timer stays
        // off as well.
        if (timeoutMs < 0 || transfer->m_stopped)
            transfer->m_curlTimer.stop();
        else
            transfer->m_curlTimer.start(int(std::min<long>(timeoutMs, 24L * 3600 * 1000)));
        return 0;
    };
    curl_multi_setopt(multi, CURLMOPT_SOCKETFUNCTION, onSocket);
    curl_multi_setopt(multi, CURLMOPT_SOCKETDATA, this);
    curl_multi_setopt(multi, CURLMOPT_TIMERFUNCTION, onTimer);
    curl_multi_setopt(multi, CURLMOPT_TIMERDATA, this);

    const auto onHeader = +[](char* data, size_t, size_t n, void* self) -> size_t {
        auto* transfer = static_cast<CurlTransfer*>(self);
        // Any return other than n makes curl abort the transfer, so a receiver that answers false,
        // or a transfer already stopped, ends it. Header and write callbacks get size 1, so n is
        // the byte count.
        return transfer->deliver(transfer->m_receiver.headerLine, data, n) ? n : 0;
    };
    const auto onBody = +[](char* data, size_t, size_t n, void* self) -> size_t {
        auto* transfer = static_cast<CurlTransfer*>(self);
        return transfer->deliver(transfer->m_receiver.body, data, n) ? n : 0;
    };
    const bool tls = url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
    // curl copies string options, so these locals may go away when start() returns.
    const QByteArray address = url.toEncoded();
    const QByteArray agent = userAgent();
    curl_easy_setopt(easy, CURLOPT_URL, address.constData());
    // curl writes into this buffer for as long as the easy handle lives, which is why it lives in
    // Handles and not on the stack.
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, m_handles->error);
    // Keeps curl from using signals, which a program with an event loop and other threads cannot
    // share with it.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_PROXY, ""); // a direct connection, whatever the environment says
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    // Once on a secure connection, a redirect may not leave it.
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, tls ? "https" : "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    // With more than kMaxRedirects (5) redirects, curl ends with CURLE_TOO_MANY_REDIRECTS, which
    // endWith() reports as TooManyRedirects.
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, long(kMaxRedirects));
    // HTTP/1.1 keeps the receiver's framing rules meaningful (no HTTP/2 over TLS).
    curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_1));
    // curl stops reading at the announced length and never sees what a server sends beyond it.
    // Asked to close the connection after its answer, the server ends the body by closing; the
    // receiver checks the length against every byte that came.
    curl_easy_setopt(easy, CURLOPT_IGNORE_CONTENT_LENGTH, 1L);
    // The list is kept in Handles because curl reads it during the transfer and does not copy it.
    m_handles->headers = curl_slist_append(nullptr, "Connection: close");
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, m_handles->headers);
    curl_easy_setopt(easy, CURLOPT_USERAGENT, agent.constData()); // curl keeps its own copy
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
    // On failure the handles stay in m_handles with added still false, so the destructor cleans
    // them up without removing the easy handle.
    if (curl_multi_add_handle(multi, easy) != CURLM_OK)
        return Start::NoMemory;
    m_handles->added = true; // curl asks for its first call back through the timer
    // The idle limit also covers the wait for the first byte.
    m_idle.start(m_idleTimeoutMs);
    return Start::Started;
}

void CurlTransfer::stop() {
    // Timers and notifiers are only disabled. The handles stay until the object goes, because
    // stop() may run inside one of curl's callbacks.
    m_stopped = true;
    m_curlTimer.stop();
    m_idle.stop();
    for (auto& [socket, w] : m_watches) {
        if (w.read)
            w.read->setEnabled(false);
        if (w.write)
            w.write->setEnabled(false);
    }
}

bool CurlTransfer::deliver(const std::function<bool(QByteArrayView)>& to, const char* data, size_t n) {
    if (m_stopped)
        return false;
    // Each piece restarts the idle wait, so NoAnswer measures the time since the last byte, not
    // the length of the whole transfer.
    m_idle.start(m_idleTimeoutMs);
    // Checked again after the call: a receiver that called stop() while answering true still
    // aborts curl's transfer.
    return to(QByteArrayView(data, qsizetype(n))) && !m_stopped;
}

// curl's wish for one socket: watch it for reading, writing, both, or no more.
void CurlTransfer::watch(qintptr socket, int what) {
    // The first wish for a socket inserts an empty Watch. Notifiers are then made on demand and
    // reused for later wishes.
    Watch& w = m_watches[socket];
    const auto notifier = [&](QSocketNotifier*& n, QSocketNotifier::Type type, bool wanted) {
        if (!wanted) {
            if (n)
                n->setEnabled(false);
            return;
        }
        if (!n) {
            n = new QSocketNotifier(socket, type, this);
            // Each notifier remembers which direction it stands for, so act() tells curl exactly
            // what became ready.
            const int mask = type == QSocketNotifier::Read ? CURL_CSELECT_IN : CURL_CSELECT_OUT;
            connect(n, &QSocketNotifier::activated, this, [this, socket, mask] { act(socket, mask); });
        }
        // After stop() a new or reused notifier stays disabled, so no socket event reaches act().
        n->setEnabled(!m_stopped);
    };
    if (what == CURL_POLL_REMOVE) {
        // This may run inside the notifier's own signal: it goes once the signal is done.
        for (QSocketNotifier* n : {w.read, w.write}) {
            if (n) {
                n->setEnabled(false);
                // deleteLater rather than delete, because the notifier whose activated signal led
                // here may still be on the stack.
                n->deleteLater();
            }
        }
        m_watches.erase(socket);
        return;
    }
    notifier(w.read, QSocketNotifier::Read, what == CURL_POLL_IN || what == CURL_POLL_INOUT);
    notifier(w.write, QSocketNotifier::Write, what == CURL_POLL_OUT || what == CURL_POLL_INOUT);
}

void CurlTransfer::act(qintptr socket, int mask) {
    if (m_stopped || !m_handles)
        return;
    int running = 0;
    // running is not used: the end of the transfer is taken from curl_multi_info_read below.
    const CURLMcode code =
        curl_multi_socket_action(m_handles->multi, static_cast<curl_socket_t>(socket), mask, &running);
    if (m_stopped)
        return; // the receiver stopped inside a call
    // A multi-level failure ends the transfer with curl's own text for the code.
    if (code != CURLM_OK) {
        end(Result{End::MultiFailed, QString::fromUtf8(curl_multi_strerror(code))});
        return;
    }
    int left = 0;
    // The multi handle holds one easy handle, so the first DONE message is the transfer's own end.
    while (CURLMsg* msg = curl_multi_info_read(m_handles->multi, &left)) {
        if (msg->msg == CURLMSG_DONE) {
            endWith(msg->data.result);
            return;
        }
    }
}

void CurlTransfer::endWith(int result) {
    const auto code = static_cast<CURLcode>(result);
    // curl's detailed message from the error buffer is preferred; the generic text for the code is
    // used only when the buffer is empty.
    const QString curlText =
        QString::fromUtf8(m_handles->error[0] ? m_handles->error : curl_easy_strerror(code));
    switch (code) {
    case CURLE_OK:
        end(Result{End::Complete, curlText});
        return;
    case CURLE_PARTIAL_FILE:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
        end(Result{End::Cut, curlText});
        return;
    case CURLE_COULDNT_CONNECT: {
        long osError = 0;
        curl_easy_getinfo(m_handles->easy, CURLINFO_OS_ERRNO, &osError);
        // The OS error tells a refusal apart from any other failure to connect. For example, errno
        // ECONNREFUSED gives Refused, and a network-unreachable errno gives Unreachable.
        end(Result{osError == ECONNREFUSED ? End::Refused : End::Unreachable, curlText});
        return;
    }
    case CURLE_COULDNT_RESOLVE_HOST:
        end(Result{End::HostNotFound, curlText});
        return;
    case CURLE_OPERATION_TIMEDOUT:
        end(Result{End::TimedOut, curlText});
        return;
    case CURLE_OUT_OF_MEMORY:
#if LIBCURL_VERSION_NUM >= 0x080600
    // Compiled in only when LIBCURL_VERSION_NUM shows that the headers define this code.
    case CURLE_TOO_LARGE:
#endif
        end(Result{End::OutOfMemory, curlText});
        return;
    case CURLE_TOO_MANY_REDIRECTS:
        end(Result{End::TooManyRedirects, curlText});
        return;
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_WEIRD_SERVER_REPLY:
        end(Result{End::NotUnderstood, curlText});
        return;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
        end(Result{End::Tls, curlText});
        return;
    default:
        // Any code not listed above, including ones newer libcurl versions add, ends as Failed
        // with curl's text.
        end(Result{End::Failed, curlText});
        return;
    }
}

void CurlTransfer::end(const Result& result) {
    // Makes end report once: a second end, or one after stop(), returns here.
    if (m_stopped)
        return;
    // Stopping before ended is called means no timer or socket event can report again while the
    // receiver handles the end.
    stop();
    if (m_receiver.ended)
        m_receiver.ended(result);
}
