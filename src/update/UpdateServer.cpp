/*
 * Turns the address line of the setting file into the data server's base URL, and builds file and
 * list URLs from it. load reads the first non-blank line of the file and passes it to fromText.
 * fromText accepts a local path or an http, https or file URL, makes the path end with a slash,
 * and throws an UpdateError of kind Setting for anything else. fileUrl and listUrl only copy
 * m_base and change its path or query, so they rely on the checks fromText made.
 */
#include "update/UpdateServer.h"

#include "store/AnsiCodec.h"
#include "store/TextLines.h"
#include "update/UpdateError.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace {

const QString kRequiredEnding = QStringLiteral("bookdata/tansy/");

QString settingProblem(const QString& detail) {
    return QStringLiteral("アップデートサーバーの設定 (Data\\UpdateServer.txt) が正しくありません。\r\n") +
           detail;
}

} // namespace

UpdateServer UpdateServer::load(const AppFolder& folder) {
    const QString path = folder.path(QLatin1String(kSettingFile));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw UpdateError(UpdateError::Kind::Setting,
                          QStringLiteral("アップデートサーバーの設定ファイル (Data\\UpdateServer.txt) "
                                         "を読み込めませんでした。"));
    const QByteArray bytes = file.readAll();
    QString first;
    // first is only filled while it is still blank after trimming, so leading blank lines are
    // skipped and every line after the first non-blank one is ignored. A file of only blank lines
    // leaves first blank, and fromText rejects that as having no address.
    TextLines::forEach(bytes, [&](QByteArrayView line) {
        if (first.trimmed().isEmpty())
            first = AnsiCodec::decode(line.data(), line.size());
    });
    return fromText(first);
}

UpdateServer UpdateServer::fromText(const QString& rawText) {
    QString text = rawText.trimmed();
    // QString::trimmed does not count U+FEFF as space, so a byte order mark left by the decoder is
    // removed here and the rest is trimmed again.
    if (text.startsWith(QChar(0xFEFF)))
        text = text.mid(1).trimmed();
    if (text.isEmpty())
        throw UpdateError(UpdateError::Kind::Setting,
                          settingProblem(QStringLiteral("アドレスが書かれていません。")));

    static const QRegularExpression scheme(QStringLiteral("^([A-Za-z][A-Za-z0-9+.-]*):"));
    static const QRegularExpression drive(QStringLiteral("^[A-Za-z]:[\\\\/]"));
    QUrl url;
    if (text.startsWith(QLatin1Char('/')) || text.startsWith(QLatin1String("\\\\")) ||
        drive.match(text).hasMatch()) {
        url = QUrl::fromLocalFile(QDir::fromNativeSeparators(text));
    } else {
        const auto m = scheme.match(text);
        // "host:8080/..." has no "//" after its colon: a host with a port, not a scheme.
        const bool hasScheme =
            m.hasMatch() && (text.mid(m.capturedLength()).startsWith(QLatin1String("//")) ||
                             m.captured(1).compare(QLatin1String("file"), Qt::CaseInsensitive) == 0);
        url = QUrl(hasScheme ? text : QStringLiteral("https://") + text, QUrl::StrictMode);
    }
    if (!url.isValid())
        throw UpdateError(UpdateError::Kind::Setting,
                          settingProblem(QStringLiteral("アドレスを読み取れません: ") + text));
    const QString s = url.scheme().toLower();
    if (s != QLatin1String("http") && s != QLatin1String("https") && s != QLatin1String("file"))
        throw UpdateError(
            UpdateError::Kind::Setting,
            settingProblem(QStringLiteral("使えない方式です (http, https, file のみ): ") + text));
    if (s != QLatin1String("file") && url.host().isEmpty())
        throw UpdateError(UpdateError::Kind::Setting,
                          settingProblem(QStringLiteral("サーバー名がありません: ") + text));
    // fileUrl copies m_base and replaces only its path, so a query or fragment here would be
    // carried into every file address.
    if (url.hasQuery() || url.hasFragment())
        throw UpdateError(UpdateError::Kind::Setting,
                          settingProblem(QStringLiteral("アドレスに ? や # は使えません: ") + text));
    QString path = url.path();
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    if (!path.endsWith(kRequiredEnding))
        throw UpdateError(UpdateError::Kind::Setting,
                          settingProblem(QStringLiteral("アドレスは \"") + kRequiredEnding +
                                         QStringLiteral("\" で終わる必要があります: ") + text));
    // Storing the slash-terminated path lets fileUrl append directly: a base path /bookdata/tansy
    // becomes /bookdata/tansy/, and fileUrl("a.txt") then gives /bookdata/tansy/a.txt.
    url.setPath(path);
    UpdateServer server;
    server.m_base = url;
    return server;
}

QUrl UpdateServer::fileUrl(const QString& relativePath) const {
    QUrl url = m_base;
    // No separator is inserted, so a relativePath starting with a slash would produce a double
    // slash. DecodedMode makes every character plain path text.
    url.setPath(m_base.path() + relativePath, QUrl::DecodedMode);
    return url;
}

QUrl UpdateServer::listUrl(const ServerTree& tree) const {
    QUrl url = fileUrl(ServerTree::documentListScript());
    // Only http and https bases get the query; a local base keeps the bare file URL of the script.
    if (!isLocal())
        url.setQuery(tree.documentListQuery(), QUrl::DecodedMode);
    return url;
}
