/*
 * Builds each user-facing error of a download: a Japanese message and an UpdateError kind
 * (Network, Server, Memory, Disk or Integrity) that places the fault. Byte counts are written with
 * Japanese digit grouping. Text that comes from the server or from curl is passed through
 * UpdateError::serverText before it is shown.
 */
#include "update/DownloadErrors.h"

#include <QDir>
#include <QLocale>

namespace DownloadErrors {

namespace {

using Kind = UpdateError::Kind;

// Groups digits as the Japanese locale does, for example 1234567 gives "1,234,567".
QString bytesText(qint64 n) {
    return QLocale(QLocale::Japanese).toString(n);
}

} // namespace

// The path is shown with the platform's separators, so on Windows "C:/a/b" appears as "C:\a\b".
UpdateError cannotCreate(const QString& targetPath) {
    return UpdateError(Kind::Disk, QStringLiteral("作業用ファイルを作れませんでした: ") +
                                       QDir::toNativeSeparators(targetPath));
}

UpdateError curlUnavailable() {
    return UpdateError(Kind::Network, QStringLiteral("通信の部品（libcurl）を初期化できませんでした。"));
}

UpdateError noMemoryToPrepare() {
    return UpdateError(Kind::Memory, QStringLiteral("通信の準備に必要なメモリが足りません。"));
}

// A user's cancel is reported under the Network kind.
UpdateError cancelled() {
    return UpdateError(Kind::Network, QStringLiteral("中止しました。"));
}

// These three local-file errors carry the Server kind, the same kind as a bad download.
UpdateError localMissing() {
    return UpdateError(Kind::Server, QStringLiteral("ファイルが見つかりませんでした。"));
}

UpdateError localUnreadable() {
    return UpdateError(Kind::Server, QStringLiteral("ファイルを読み込めませんでした。"));
}

UpdateError localChanged() {
    return UpdateError(Kind::Server, QStringLiteral("ファイルが読み込み中に変わりました。"));
}

UpdateError noAnswer() {
    return UpdateError(Kind::Network, QStringLiteral("サーバーから応答がありませんでした（時間切れ）。"));
}

// The window is rounded up to whole seconds: 1,500 ms shows as 2 seconds and 30,000 ms as 30.
UpdateError tooSlow(qint64 windowMs, qint64 minBytesPerSecond) {
    return UpdateError(
        Kind::Network,
        QStringLiteral("通信が遅すぎるため中断しました（%1 秒間に毎秒 %2 バイトの速さに届きませんでした）。"
                       "通信環境のよいときに、もう一度アップデートしてください。")
            .arg((windowMs + 999) / 1000)
            .arg(bytesText(minBytesPerSecond)));
}

// Kept apart from cannotConnect so the message can say that the connection was refused.
UpdateError refused() {
    return UpdateError(Kind::Network,
                       QStringLiteral("サーバーに接続できませんでした（接続を拒否されました）。"));
}

UpdateError cannotConnect() {
    return UpdateError(Kind::Network, QStringLiteral("サーバーに接続できませんでした。"));
}

UpdateError hostNotFound() {
    return UpdateError(
        Kind::Network,
        QStringLiteral("サーバーが見つかりませんでした。インターネットへの接続を確認してください。"));
}

// curl's own words go in parentheses after the general TLS message.
UpdateError tls(const QString& curlText) {
    return UpdateError(Kind::Network, QStringLiteral("安全な接続（SSL）を確立できませんでした（%1）。")
                                          .arg(UpdateError::serverText(curlText)));
}

UpdateError outOfMemory() {
    return UpdateError(Kind::Memory, QStringLiteral("通信に必要なメモリが足りません。"));
}

// shown is inserted as given, without serverText.
UpdateError communication(const QString& shown) {
    return UpdateError(Kind::Network, QStringLiteral("通信エラーが発生しました（%1）。").arg(shown));
}

UpdateError notHttp() {
    return UpdateError(
        Kind::Server,
        QStringLiteral("サーバーから正しい応答がありませんでした（HTTP の応答ではありません）。"));
}

// limit is the byte count the head went past, shown with digit grouping.
UpdateError headerTooLarge(qsizetype limit) {
    return UpdateError(
        Kind::Server,
        QStringLiteral("サーバーの応答の見出し（ヘッダー）が大きすぎます（%1 バイトを超えています）。")
            .arg(bytesText(limit)));
}

UpdateError badHeader() {
    return UpdateError(Kind::Server,
                       QStringLiteral("サーバーの応答の見出し（ヘッダー）が正しくありません。"));
}

// curl's text is shown in parentheses, limited through serverText with 60.
UpdateError badHeader(const QString& curlText) {
    return UpdateError(Kind::Server,
                       QStringLiteral("サーバーの応答の見出し（ヘッダー）が正しくありません（%1）。")
                           .arg(UpdateError::serverText(curlText, 60)));
}

// status is the redirect's HTTP code, for example 302.
UpdateError redirectWithoutTarget(int status) {
    return UpdateError(Kind::Server,
                       QStringLiteral("サーバーが転送先を示さずに転送（HTTP %1）を返しました。").arg(status));
}

// The refused target is shown after the message, limited through serverText.
UpdateError unsafeRedirect(const QString& target) {
    return UpdateError(Kind::Server, QStringLiteral("サーバーが安全でない転送先へ転送しようとしました: ") +
                                         UpdateError::serverText(target));
}

UpdateError tooManyRedirects() {
    return UpdateError(
        Kind::Server,
        QStringLiteral("サーバーの転送（リダイレクト）が繰り返され、ファイルにたどり着けませんでした。"
                       "サーバーの設定を確認してください。"));
}

// status and reason are inserted as given.
UpdateError httpError(int status, const QString& reason) {
    return UpdateError(
        Kind::Server, QStringLiteral("サーバーがエラーを返しました（HTTP %1 %2）。").arg(status).arg(reason));
}

// The server's encoding name is quoted, limited through serverText with 40.
UpdateError compressed(const QString& encoding) {
    return UpdateError(Kind::Server, QStringLiteral("サーバーが圧縮された応答を返しました（%1）。")
                                         .arg(UpdateError::serverText(encoding, 40)));
}

// The overload with a value quotes the server's length text; the one without names only
// Content-Length.
UpdateError badLength(const QString& value) {
    return UpdateError(Kind::Server,
                       QStringLiteral("サーバーが示したファイルの大きさ（%1）が正しくありません。")
                           .arg(UpdateError::serverText(value, 40)));
}

UpdateError badLength() {
    return UpdateError(
        Kind::Server,
        QStringLiteral("サーバーが示したファイルの大きさ（Content-Length）が正しくありません。"));
}

// Both lengths are inserted as given, in the order passed.
UpdateError conflictingLengths(const QString& first, const QString& other) {
    return UpdateError(
        Kind::Server,
        QStringLiteral("サーバーがファイルの大きさを食い違った値で二通り示しました（%1 と %2）。")
            .arg(first, other));
}

// The server's list of codings is quoted, limited through serverText with 40.
UpdateError unsupportedCoding(const QString& codings) {
    return UpdateError(Kind::Server, QStringLiteral("サーバーが対応していない転送方式で応答しました（%1）。")
                                         .arg(UpdateError::serverText(codings, 40)));
}

// For an answer that announces both a length and chunked transfer.
UpdateError lengthAndChunked() {
    return UpdateError(
        Kind::Server,
        QStringLiteral("サーバーの応答がファイルの大きさと分割転送を同時に示しており、食い違っています。"));
}

// The message notes that an integrity.txt entry would let such a file be accepted.
UpdateError unknownLength() {
    return UpdateError(
        Kind::Server,
        QStringLiteral("サーバーがファイルの大きさを知らせなかったため、全部届いたか確かめられません"
                       "（検証用一覧 integrity.txt があれば受け取れます）。"));
}

// For a connection that ended before the head was complete.
UpdateError cutInHead() {
    return UpdateError(
        Kind::Server,
        QStringLiteral("サーバーから正しい応答がありませんでした（応答の途中で接続が切れました）。"));
}

// received is the number of body bytes that came before the final chunk was missed.
UpdateError cutChunked(qint64 received) {
    return UpdateError(
        Kind::Server,
        QStringLiteral("ダウンロードが途中で切れました（%1 バイトの後、最後の区切りが届いていません）。")
            .arg(bytesText(received)));
}

// Length first, then the bytes received: cut(1000, 400) reads "1,000 バイト中 400 バイト".
UpdateError cut(qint64 length, qint64 received) {
    return UpdateError(Kind::Server,
                       QStringLiteral("ダウンロードが途中で切れました（%1 バイト中 %2 バイト）。")
                           .arg(bytesText(length), bytesText(received)));
}

// limit is the largest size accepted, shown with digit grouping.
UpdateError tooLarge(qint64 limit) {
    return UpdateError(
        Kind::Server,
        QStringLiteral(
            "ファイルが大きすぎます（上限 %1 バイト）。サーバーの設定またはファイルを確認してください。")
            .arg(bytesText(limit)));
}

// For more body bytes than the announced length.
UpdateError beyondAnnounced(qint64 length) {
    return UpdateError(Kind::Server,
                       QStringLiteral("サーバーが知らせた大きさ（%1 バイト）より多くのデータが届きました。")
                           .arg(bytesText(length)));
}

// Under the Integrity kind, for a file that grew past the size integrity.txt lists.
UpdateError beyondIntegritySize(qint64 size) {
    return UpdateError(
        Kind::Integrity,
        QStringLiteral("ファイルが検証用一覧 (integrity.txt) の大きさ（%1 バイト）より大きくなりました。")
            .arg(bytesText(size)));
}

// Listed size first, then received, as in the message.
UpdateError integritySize(qint64 listed, qint64 received) {
    return UpdateError(Kind::Integrity,
                       QStringLiteral("ファイルの大きさが検証用一覧 (integrity.txt) と違います（一覧 %1 "
                                      "バイト、受信 %2 バイト）。")
                           .arg(bytesText(listed), bytesText(received)));
}

// For contents whose SHA-256 does not match integrity.txt.
UpdateError integrityHash() {
    return UpdateError(
        Kind::Integrity,
        QStringLiteral("ファイルの内容が検証用一覧 (integrity.txt) の SHA-256 と一致しません。"));
}

// A full disk gets a fixed message with no path. Any other disk failure names the file, with the
// platform's separators.
UpdateError disk(bool outOfSpace, const QString& path) {
    if (outOfSpace)
        return UpdateError(
            Kind::Disk,
            QStringLiteral(
                "ディスクの空き容量が足りないため、ダウンロードしたファイルを保存できませんでした。"
                "空き容量を増やしてから、もう一度アップデートしてください。"));
    return UpdateError(Kind::Disk, QStringLiteral("ダウンロードしたファイルを保存できませんでした: ") +
                                       QDir::toNativeSeparators(path));
}

} // namespace DownloadErrors
