#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <functional>
#include <map>
#include <memory>

class CurlLibrary;
class QSocketNotifier;

// One HTTP GET through curl's multi socket interface: curl names the sockets to watch and the
// moment to call it back; socket notifiers and one single-shot timer wait for them, so nothing
// polls. The transfer only moves bytes and reports how it ended; what the bytes mean is the
// receiver's business. Every line of every head and every piece of body goes to the receiver as
// it comes; a receiver that answers false stops the transfer, and nothing more is reported.
class CurlTransfer : public QObject {
    Q_OBJECT
public:
    enum class End {
        Complete,         // curl saw the answer end (the receiver judges whether it is whole)
        Cut,              // the connection ended inside the answer
        Refused,          // the server refused the connection
        Unreachable,      // no connection for another reason
        HostNotFound,     // the name did not resolve
        TimedOut,         // curl's own time limit
        NoAnswer,         // nothing arrived for the idle time
        OutOfMemory,      // curl ran out of memory, or refused a line beyond its own limit
        TooManyRedirects, // more redirects than allowed
        NotUnderstood,    // an answer curl could not read as HTTP
        Tls,              // no secure connection
        Failed,           // anything else curl reports
        MultiFailed,      // curl's multi interface itself failed
    };
    struct Result {
        End end;
        QString curlText; // curl's own words: for messages that quote them and for telling cases apart
    };
    struct Receiver {
        std::function<bool(QByteArrayView)> headerLine; // status line first, the empty line last
        std::function<bool(QByteArrayView)> body;       // the bodies of every answer, redirects included
        std::function<void(const Result&)> ended;
    };
    enum class Start { Started, NoLibrary, NoMemory };

    static constexpr int kMaxRedirects = 5;

    // What the program calls itself towards servers: the name and the build's version.
    static QByteArray userAgent();

    CurlTransfer(std::shared_ptr<const CurlLibrary> curl, QObject* parent = nullptr);
    ~CurlTransfer() override;

    // idleTimeoutMs: the longest time without any byte before the transfer ends as NoAnswer.
    Start start(const QUrl& url, int idleTimeoutMs, Receiver receiver);
    // Nothing more is reported. Safe inside the receiver's calls; the handles go with the object.
    void stop();

private:
    struct Handles;
    struct Watch {
        QSocketNotifier* read = nullptr;
        QSocketNotifier* write = nullptr;
    };

    void watch(qintptr socket, int what);
    void act(qintptr socket, int mask);
    void end(const Result& result);
    void endWith(int curlCode);
    bool deliver(const std::function<bool(QByteArrayView)>& to, const char* data, size_t n);

    std::shared_ptr<const CurlLibrary> m_curl; // outlives the handles
    std::unique_ptr<Handles> m_handles;
    std::map<qintptr, Watch> m_watches;
    QTimer m_curlTimer; // when curl wants to be called back without a socket being ready
    QTimer m_idle;
    Receiver m_receiver;
    int m_idleTimeoutMs = 0;
    bool m_stopped = false;
};
