/*
 * Checks, loads and saves the update server address. check() refuses in order: text on more than
 * one line, characters Windows-31J cannot hold, text UpdateServer cannot parse, and a local folder
 * that does not exist. Only then does it fill the line to be saved. load() returns the first
 * non-blank line of the setting file, and save() writes a line followed by CR LF.
 */
#include "settings/ServerSetting.h"

#include "store/AnsiCodec.h"
#include "store/AtomicFile.h"
#include "store/TextLines.h"
#include "update/UpdateError.h"
#include "update/UpdateServer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {
ServerSetting::Checked refused(const QString& why) {
    ServerSetting::Checked c;
    c.problem = why;
    return c;
}
} // namespace

ServerSetting::Checked ServerSetting::check(const QString& text) {
    const QString trimmed = text.trimmed();
    // trimmed() has already removed outer line breaks, so only breaks inside the address are
    // refused.
    if (trimmed.contains(QLatin1Char('\r')) || trimmed.contains(QLatin1Char('\n')))
        return refused(QStringLiteral("アドレスは1行で入力してください。"));
    if (!AnsiCodec::canEncode(trimmed))
        return refused(QStringLiteral("Shift_JIS で書けない文字が含まれています: ") + trimmed);
    UpdateServer server;
    try {
        // A parse failure becomes the verdict's problem text rather than an error thrown to the
        // window.
        server = UpdateServer::fromText(trimmed);
    } catch (const UpdateError& e) {
        return refused(e.message());
    }
    Checked c;
    if (server.isLocal()) {
        const QString dir = server.baseUrl().toLocalFile();
        if (!QFileInfo(dir).isDir())
            return refused(QStringLiteral("フォルダが見つかりません: ") + QDir::toNativeSeparators(dir));
        c.line = trimmed; // a folder stays as the user wrote it
    } else {
        // A web address is saved in its normalised, fully encoded form instead of as typed.
        c.line = server.baseUrl().toString(QUrl::FullyEncoded);
    }
    c.ok = true;
    return c;
}

QString ServerSetting::load(const AppFolder& folder) {
    QFile file(folder.path(QLatin1String(UpdateServer::kSettingFile)));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    QString first;
    TextLines::forEach(file.readAll(), [&](QByteArrayView line) {
        // Blank or space-only lines are overwritten by the next one; once a line with text is
        // held, later lines are ignored.
        if (first.trimmed().isEmpty())
            first = AnsiCodec::decode(line.data(), line.size());
    });
    return first.trimmed();
}

void ServerSetting::save(const AppFolder& folder, const Checked& checked) {
    AtomicFile::write(folder.path(QLatin1String(UpdateServer::kSettingFile)),
                      AnsiCodec::encode(checked.line) + QByteArrayLiteral("\r\n"));
}
