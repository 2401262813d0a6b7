// The socket-driven transfer on its own, against a real loopback server: every line of the head
// and every byte of the body reach the receiver, the request names this build, and a receiver
// that stops the transfer from inside curl's call hears nothing more.
#include "LoopbackServer.h"

#include "TansyVersion.h"
#include "update/CurlLibrary.h"
#include "update/CurlTransfer.h"

#include <QTest>
#include <memory>
#include <optional>

class TestCurlTransfer : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void deliversTheAnswer() {
        LoopbackServer server;
        QVERIFY(server.listen());
        QByteArray content;
        for (int i = 0; i < 20000; ++i)
            content += QByteArray::number(i) + "\r\n";
        server.setFile(QStringLiteral("200908/data2.txt"), content);

        CurlTransfer transfer(std::make_shared<CurlLibrary>());
        QList<QByteArray> lines;
        QByteArray body;
        std::optional<CurlTransfer::Result> result;
        CurlTransfer::Receiver receiver;
        receiver.headerLine = [&](QByteArrayView line) {
            lines.append(line.toByteArray());
            return true;
        };
        receiver.body = [&](QByteArrayView bytes) {
            body += bytes;
            return true;
        };
        receiver.ended = [&](const CurlTransfer::Result& r) { result = r; };
        const QUrl url(server.baseUrl() + QStringLiteral("200908/data2.txt"));
        QCOMPARE(transfer.start(url, 10000, receiver), CurlTransfer::Start::Started);
        QTRY_VERIFY_WITH_TIMEOUT(result.has_value(), 20000);
        QCOMPARE(result->end, CurlTransfer::End::Complete);
        QCOMPARE(body, content);
        QVERIFY2(lines.first().startsWith("HTTP/1.1 200"), lines.first().constData());
        QCOMPARE(lines.last(), QByteArray("\r\n"));
        QCOMPARE(server.userAgents(), QList<QByteArray>{QByteArray("Tansy/" TANSY_VERSION)});
    }

    void stopsInsideCurl() {
        LoopbackServer server;
        QVERIFY(server.listen());
        LoopbackServer::Response drip;
        drip.body = QByteArray(200, 'x');
        drip.behaviour = LoopbackServer::Behaviour::Drip;
        server.setResponse(QStringLiteral("200908/data2.txt"), drip);

        auto transfer = std::make_unique<CurlTransfer>(std::make_shared<CurlLibrary>());
        int pieces = 0;
        bool ended = false;
        CurlTransfer::Receiver receiver;
        receiver.headerLine = [](QByteArrayView) { return true; };
        receiver.body = [&](QByteArrayView) {
            ++pieces;
            transfer->stop();
            return true; // stopped all the same: curl is told to give up
        };
        receiver.ended = [&](const CurlTransfer::Result&) { ended = true; };
        const QUrl url(server.baseUrl() + QStringLiteral("200908/data2.txt"));
        QCOMPARE(transfer->start(url, 10000, receiver), CurlTransfer::Start::Started);
        QTRY_COMPARE_WITH_TIMEOUT(pieces, 1, 20000);
        QTest::qWait(500); // the drip goes on: five more bytes would have come
        QCOMPARE(pieces, 1);
        QVERIFY(!ended);
        transfer.reset();
    }
};

QTEST_GUILESS_MAIN(TestCurlTransfer)
#include "test_curltransfer.moc"
