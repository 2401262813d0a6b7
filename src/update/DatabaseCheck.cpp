#include "update/DatabaseCheck.h"

#include "store/AnsiCodec.h"
#include "store/TextLines.h"
#include "update/UpdateError.h"

namespace {

// Every fault opens with the same sentence naming data1.txt, followed by the specific cause.
UpdateError fault(const QString& what) {
    return UpdateError(UpdateError::Kind::Database,
                       QStringLiteral("ダウンロードしたデータベース (data1.txt) が正しくありません。\r\n") +
                           what);
}

bool looksLikeHtml(const QByteArray& data) {
    // Only the first 512 bytes are looked at, after trimming and lowercasing. A page starting "
    // <!DOCTYPE html>" therefore matches, while data whose first byte is not '<' never does.
    const QByteArray head = data.left(512).trimmed().toLower();
    return head.startsWith('<') && (head.contains("<html") || head.contains("<!doctype") ||
                                    head.contains("<head") || head.contains("<body"));
}

} // namespace

DatabaseCheck::Lines DatabaseCheck::check(const QByteArray& data) {
    if (looksLikeHtml(data))
        throw fault(QStringLiteral("データの代わりにHTMLのページが届きました"
                                   "（サーバーのエラーページと思われます）。"));
    // Without a CR anywhere the lines end in LF alone: read as CR LF lines it would be one line.
    if (data.contains('\n') && !data.contains('\r'))
        throw fault(
            QStringLiteral("改行が LF だけのファイルです（行は CR LF で区切られている必要があります）。"
                           "サーバーのファイルを確認してください。"));
    Lines lines;
    // Each CR ends one line, so the CR count plus one bounds the number of lines to reserve.
    lines.bytes.reserve(data.count('\r') + 1);
    lines.text.reserve(data.count('\r') + 1);
    // The views point into data, so data must outlive the returned Lines.
    TextLines::forEach(data, [&](QByteArrayView line) { lines.bytes.append(line); });
    if (lines.bytes.size() < 2)
        throw fault(QStringLiteral("レコードがありません。"));
    for (qsizetype i = 0; i < lines.bytes.size(); ++i) {
        const QByteArrayView line = lines.bytes[i];
        // TAB is never the second byte of a double-byte character, so the bytes can be counted.
        const qsizetype columns = line.count('\t') + 1;
        // Counted by TAB bytes alone: a line with 36 TABs has 37 columns.
        if (columns < kMinColumns)
            throw fault(QStringLiteral("%1 行目の列が %2 個しかありません（%3 個以上必要です）。")
                            .arg(i + 1)
                            .arg(columns)
                            .arg(kMinColumns));
        if (line.size() > kMaxLineBytes)
            throw fault(QStringLiteral("%1 行目が長すぎます（%2 バイト、上限 %3 バイト）。")
                            .arg(i + 1)
                            .arg(line.size())
                            .arg(kMaxLineBytes));
        QString text = AnsiCodec::decode(line.data(), line.size());
        // A line that does not survive decoding and re-encoding as code page 932 is refused, with
        // its line number counted from 1.
        if (!AnsiCodec::canEncode(text))
            throw fault(
                QStringLiteral("%1 行目がシフトJIS（コードページ932）の文字として読めません。").arg(i + 1));
        lines.text.append(std::move(text));
    }
    return lines;
}
