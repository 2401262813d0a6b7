/*
 * Builds the texts the update window shows when an update stops: a fixed opening, a headline
 * picked by the error's kind, the error's own detail and a closing sentence about the data, with
 * the parts separated by blank lines using CRLF line breaks.
 */
#include "update/UpdateMessage.h"

namespace {

// Shared by failure() and cancelled(), so both end with the same sentence.
const QString kPreviousDataStays = QStringLiteral("以前のデータをそのまま使用します。");

QString headline(UpdateError::Kind kind) {
    switch (kind) {
    case UpdateError::Kind::Setting:
        return QStringLiteral("アップデートサーバーの設定に問題があります。");
    case UpdateError::Kind::Network:
        return QStringLiteral("アップデートサーバーとの通信がうまくいきませんでした。");
    case UpdateError::Kind::Server:
        return QStringLiteral("アップデートサーバーからファイルを正しく受け取れませんでした。");
    case UpdateError::Kind::Database:
        return QStringLiteral("ダウンロードしたデータの内容に問題があります。");
    case UpdateError::Kind::Integrity:
        return QStringLiteral("ダウンロードしたファイルが、サーバーの検証用一覧と一致しません"
                              "（転送の誤りや改ざんのおそれがあるため使用しません）。");
    case UpdateError::Kind::Disk:
        return QStringLiteral("このパソコンに新しいデータを保存できませんでした。");
    case UpdateError::Kind::Replace:
        return QStringLiteral("データの入れ替えを最後まで行えませんでした。");
    case UpdateError::Kind::Memory:
        return QStringLiteral("メモリが足りないため、アップデートを続けられませんでした。");
    }
    // Reached only for a value outside the listed kinds; the message then simply has no headline.
    return QString();
}

} // namespace

QString UpdateMessage::failure(const UpdateError& error) {
    // Only a Replace failure gets its own closing sentence; every other kind ends like a cancel.
    const QString ending = error.kind() == UpdateError::Kind::Replace
                               ? QStringLiteral("入れ替えは次回の起動時またはアップデート時に完了します。")
                               : kPreviousDataStays;
    return QStringLiteral("アップデートに失敗しました。") + headline(error.kind()) +
           QStringLiteral("\r\n\r\n") + error.detail() + QStringLiteral("\r\n\r\n") + ending;
}

QString UpdateMessage::cancelled() {
    return QStringLiteral("アップデートを中止しました。\r\n") + kPreviousDataStays;
}
