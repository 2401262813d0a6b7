// The judgments made on an answer's heads, without a network: which heads let their body be the
// file, and which are refused with what message. The loopback tests prove the same rules through
// curl; these rows reach the edges curl never lets through (head sizes to the byte, the heads of
// interim answers, lines curl would refuse first).
#include "update/ResponseHead.h"

#include <QTest>

using Step = ResponseHead::Step;
using Framing = ResponseHead::Framing;

// Registering both enums as metatypes lets them serve as QTest data columns and be read back with
// QFETCH; without it `addColumn<Step>` and `addColumn<Framing>` do not compile.
Q_DECLARE_METATYPE(ResponseHead::Step)
Q_DECLARE_METATYPE(ResponseHead::Framing)

namespace {

// The judged address starts on plain HTTP, so a first redirect is not refused for leaving HTTPS;
// the "second redirect leaves HTTPS" row reaches HTTPS first and only its second hop back to http
// is refused.
const QUrl kAddress(QStringLiteral("http://example.jp/bookdata/tansy/200908/data2.txt"));

// The heads as they arrive: one line at a time, each with its line end.
QList<QByteArray> linesOf(const QByteArray& heads) {
    // Each element keeps its own line end, as `take` expects; a trailing piece without '\n'
    // becomes a line of its own, and empty input gives an empty list. For "A\r\nB" the lines are
    // "A\r\n" and "B".
    QList<QByteArray> lines;
    qsizetype from = 0;
    while (from < heads.size()) {
        const qsizetype end = heads.indexOf('\n', from);
        // A missing '\n' makes the rest of the input the last line; otherwise the slice ends just
        // past the '\n'.
        const qsizetype to = end < 0 ? heads.size() : end + 1;
        lines.append(heads.mid(from, to - from));
        from = to;
    }
    return lines;
}

// A head of exactly `bytes` bytes, line ends included: the status line, padding, the empty line.
QByteArray headOfSize(const QByteArray& statusAndFields, qsizetype bytes) {
    // The padding length is what is left after the prefix and the closing "\r\n\r\n" (4 bytes), so
    // the whole head comes to exactly `bytes`. For the 36-byte status and length lines the prefix
    // is 47 bytes, and 65,536 bytes need 65,485 'a's. `bytes` must be at least the prefix size
    // plus 4.
    const QByteArray prefix = statusAndFields + "X-Padding: ";
    return prefix + QByteArray(bytes - prefix.size() - 4, 'a') + "\r\n\r\n";
}

} // namespace

class TestResponseHead : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each row feeds one byte string of heads line by line and names the first non-More step, plus
    // the framing and length when accepted, or a part of the refusal message and the not-found
    // flag when refused.
    void judgesHeads_data() {
        QTest::addColumn<QByteArray>("heads");
        QTest::addColumn<bool>("sizeVouched"); // the integrity list knows the file
        QTest::addColumn<Step>("step");        // the first step that is not More
        QTest::addColumn<Framing>("framing");  // when accepted
        QTest::addColumn<qint64>("length");    // when accepted
        QTest::addColumn<QString>("message");  // part of the refusal
        QTest::addColumn<bool>("notFound");

        // Accepted rows carry an empty message and notFound false. The vouched flag is false
        // unless a row passes true.
        const auto accepted = [](const char* name, const QByteArray& heads, Framing framing, qint64 length,
                                 bool vouched = false) {
            QTest::newRow(name) << heads << vouched << Step::Accepted << framing << length << QString()
                                << false;
        };
        // Refused rows put Close and -1 in the framing and length columns. `judgesHeads` reads
        // those two columns only for accepted rows, so these values are never compared.
        const auto refused = [](const char* name, const QByteArray& heads, const QString& message,
                                bool notFound = false) {
            QTest::newRow(name) << heads << false << Step::Refused << Framing::Close << qint64(-1) << message
                                << notFound;
        };

        accepted("length", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\n", Framing::Length, 5);
        accepted("no reason phrase", "HTTP/1.1 200\r\nContent-Length: 5\r\n\r\n", Framing::Length, 5);
        accepted("HTTP/1.0, LF only", "HTTP/1.0 200 OK\nContent-Length: 0\n\n", Framing::Length, 0);
        // A comma list "7, 7" and a second field spelled in lower case count as one length because
        // every value agrees. The "two lengths" row shows disagreeing values refused.
        accepted("the same length twice",
                 "HTTP/1.1 200 OK\r\nContent-Length: 7, 7\r\ncontent-length: 7\r\n\r\n", Framing::Length, 7);
        // The coding name is matched without regard to case ("Chunked"), and a chunked body has no
        // length, so -1.
        accepted("chunked", "HTTP/1.1 200 OK\r\nTransfer-Encoding: Chunked\r\n\r\n", Framing::Chunked, -1);
        accepted("identity coding",
                 "HTTP/1.1 200 OK\r\nContent-Encoding: identity\r\nContent-Length: 1\r\n\r\n",
                 Framing::Length, 1);
        // With neither a length nor chunked coding, the body runs until the connection closes.
        // That is accepted here only because the integrity list vouches for the size; the same
        // heads unvouched are refused further down.
        accepted("closed body, size vouched", "HTTP/1.1 200 OK\r\n\r\n", Framing::Close, -1, true);
        // The Content-Length of 99 on the interim 100 answer is ignored; only the final 200's
        // length of 3 frames the body.
        accepted(
            "interim answer first",
            "HTTP/1.1 100 Continue\r\nContent-Length: 99\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\n",
            Framing::Length, 3);
        // The 302 head with a Location is passed with More, and the following 200 head is the one
        // judged as the file.
        accepted("redirect, then the file",
                 "HTTP/1.1 302 Found\r\nLocation: /other/data2.txt\r\nContent-Length: 0\r\n\r\n"
                 "HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\n",
                 Framing::Length, 4);
        // 64 × 1024 = 65,536 bytes, line ends included, is still accepted; the row one byte over
        // is refused with a message that names 65,536.
        accepted("head of exactly the limit",
                 headOfSize("HTTP/1.1 200 OK\r\nContent-Length: 1\r\n", 64 * 1024), Framing::Length, 1);
        // The limit holds for each head, not for all of them together.
        accepted("two large heads",
                 headOfSize("HTTP/1.1 100 Continue\r\n", 60000) +
                     headOfSize("HTTP/1.1 200 OK\r\nContent-Length: 1\r\n", 60000),
                 Framing::Length, 1);

        refused("head one byte over the limit",
                headOfSize("HTTP/1.1 200 OK\r\nContent-Length: 1\r\n", 64 * 1024 + 1),
                QStringLiteral("見出し（ヘッダー）が大きすぎます（65,536 バイトを超えています）"));
        refused("not HTTP", "SSH-2.0-OpenSSH_9.2\r\n\r\n", QStringLiteral("HTTP の応答ではありません"));
        // Only HTTP/1.x status lines are taken; an HTTP/2 status line counts as not HTTP at all.
        refused("HTTP/2 status line", "HTTP/2 200\r\n\r\n", QStringLiteral("HTTP の応答ではありません"));
        // The status code must have three digits; "20" makes the line not HTTP.
        refused("status of two digits", "HTTP/1.1 20 OK\r\n\r\n",
                QStringLiteral("HTTP の応答ではありません"));
        refused("field without a colon", "HTTP/1.1 200 OK\r\nContent-Length 5\r\n\r\n",
                QStringLiteral("見出し（ヘッダー）が正しくありません。"));
        // A continuation line starting with spaces (obsolete folding) is refused as a malformed
        // head, not joined to the field before it.
        refused("folded field", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n  more\r\n\r\n",
                QStringLiteral("見出し（ヘッダー）が正しくありません。"));
        refused("empty field name", "HTTP/1.1 200 OK\r\n: 5\r\n\r\n",
                QStringLiteral("見出し（ヘッダー）が正しくありません。"));
        // This is the only row that expects notFound to be true; every other refusal leaves it
        // false.
        refused("not found", "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n",
                QStringLiteral("HTTP 404 Not Found"), true);
        // A 3xx answer other than the redirects that are followed is refused with its status, like
        // any other non-200.
        refused("other 3xx", "HTTP/1.1 304 Not Modified\r\n\r\n", QStringLiteral("HTTP 304 Not Modified"));
        // A 300-character reason phrase shows up in the message cut to 40 characters, then an
        // ellipsis and the closing bracket.
        refused("reason phrase cut", "HTTP/1.1 500 " + QByteArray(300, 'x') + "\r\n\r\n",
                QStringLiteral("HTTP 500 ") + QString(40, u'x') + QStringLiteral("…）"));
        // The coding name is matched without regard to case, and the message shows it in lower
        // case ("GZIP" gives "gzip").
        refused("compressed", "HTTP/1.1 200 OK\r\nContent-Encoding: GZIP\r\nContent-Length: 5\r\n\r\n",
                QStringLiteral("圧縮された応答を返しました（gzip）"));
        refused("two lengths", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\nContent-Length: 6\r\n\r\n",
                QStringLiteral("食い違った値で二通り示しました（5 と 6）"));
        refused("negative length", "HTTP/1.1 200 OK\r\nContent-Length: -5\r\n\r\n",
                QStringLiteral("大きさ（-5）が正しくありません"));
        refused("signed length", "HTTP/1.1 200 OK\r\nContent-Length: +5\r\n\r\n",
                QStringLiteral("大きさ（+5）が正しくありません"));
        refused("empty length", "HTTP/1.1 200 OK\r\nContent-Length:\r\n\r\n",
                QStringLiteral("大きさ（）が正しくありません"));
        // Nineteen digits are refused even though 10^18 fits in a qint64.
        refused("19 digits", "HTTP/1.1 200 OK\r\nContent-Length: 1000000000000000000\r\n\r\n",
                QStringLiteral("大きさ（1000000000000000000）が正しくありません"));
        // Stating both a length and chunked coding is refused rather than letting one of them win.
        refused("length and chunked",
                "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nContent-Length: 5\r\n\r\n",
                QStringLiteral("同時に示しており"));
        // The whole coding list is echoed in the message as the server sent it.
        refused("unknown coding", "HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip, chunked\r\n\r\n",
                QStringLiteral("対応していない転送方式で応答しました（gzip, chunked）"));
        refused("closed body, nothing vouches", "HTTP/1.1 200 OK\r\n\r\n",
                QStringLiteral("大きさを知らせなかった"));
        refused("redirect without a target", "HTTP/1.1 301 Moved\r\nContent-Length: 0\r\n\r\n",
                QStringLiteral("転送先を示さずに転送（HTTP 301）"));
        // A Location with the file: scheme is refused, and the message quotes the target.
        refused("redirect to a local file", "HTTP/1.1 307 Temporary\r\nLocation: file:///etc/passwd\r\n\r\n",
                QStringLiteral("安全でない転送先へ転送しようとしました: file:///etc/passwd"));
        refused("second redirect leaves HTTPS",
                "HTTP/1.1 301 Moved\r\nLocation: https://example.jp/a\r\n\r\n"
                "HTTP/1.1 302 Found\r\nLocation: http://example.jp/b\r\n\r\n",
                QStringLiteral("安全でない転送先へ転送しようとしました: http://example.jp/b"));
    }
    // Lines are fed one at a time until a step other than More comes back. Afterwards the state is
    // checked, along with how further lines are treated.
    void judgesHeads() {
        QFETCH(QByteArray, heads);
        QFETCH(bool, sizeVouched);
        QFETCH(Step, step);
        QFETCH(Framing, framing);
        QFETCH(qint64, length);
        QFETCH(QString, message);
        QFETCH(bool, notFound);

        ResponseHead head(kAddress, sizeVouched);
        const QList<QByteArray> lines = linesOf(heads);
        Step last = Step::More;
        qsizetype taken = 0;
        // The loop stops at the first non-More step or when the lines run out. If they run out
        // while still More, `last` stays More and the comparison below fails.
        while (last == Step::More && taken < lines.size())
            last = head.take(lines[taken++]);
        QCOMPARE(last, step);
        if (step == Step::Accepted)
            QCOMPARE(taken, lines.size()); // only the empty line ends the head
        QCOMPARE(head.notFound(), notFound);
        if (step == Step::Accepted) {
            QVERIFY(head.accepted());
            QVERIFY(!head.error());
            QCOMPARE(head.framing(), framing);
            QCOMPARE(head.length(), length);
            // What follows the head is the body's trailer: taken and ignored.
            QCOMPARE(head.take("not a field at all\r\n"), Step::More);
            QVERIFY(!head.error());
        } else {
            QVERIFY(!head.accepted());
            QVERIFY(head.error());
            // Every refusal in the table is reported as a server error whose detail carries the
            // row's message.
            QCOMPARE(head.error()->kind(), UpdateError::Kind::Server);
            QVERIFY2(head.error()->detail().contains(message), qPrintable(head.error()->detail()));
            // Refused stays refused, whatever comes after.
            QCOMPARE(head.take("HTTP/1.1 200 OK\r\n"), Step::Refused);
            QCOMPARE(head.take("\r\n"), Step::Refused);
        }
    }

    // Redirects are judged against the address reached so far, as curl follows them.
    void followsRedirectAddresses() {
        ResponseHead head(QUrl(QStringLiteral("https://example.jp/a/b.txt")), false);
        for (const QByteArray& line :
             linesOf("HTTP/1.1 301 Moved\r\nLocation: ../c/d.txt\r\n\r\n"
                     "HTTP/1.1 302 Found\r\nLocation: //mirror.example.jp/e.txt\r\n\r\n"))
            QCOMPARE(head.take(line), Step::More);
        QCOMPARE(head.address(), QUrl(QStringLiteral("https://mirror.example.jp/e.txt")));
        // Heads were taken, so answered() is true, yet accepted() is false because the last head
        // was a redirect and not the file.
        QVERIFY(head.answered());
        QVERIFY(!head.accepted());
    }
};

// QTEST_APPLESS_MAIN runs the tests without creating any application object.
QTEST_APPLESS_MAIN(TestResponseHead)
#include "test_responsehead.moc"
