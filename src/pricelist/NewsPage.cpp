/*
 * Builds the news page as HTML text lines, then encodes each line with AnsiCodec and ends it with
 * CR LF; the page declares Shift_JIS as its charset. One entry reports the edition with its
 * counts, an optional one gives the changes since earlier data, and a fixed note always closes the
 * list.
 */
#include "pricelist/NewsPage.h"

#include "store/AnsiCodec.h"

#include <QLocale>
#include <QStringList>

namespace {

// No zero padding: 1 April 2024 gives "2024年4月1日".
QString dateText(const QDate& d) {
    return QStringLiteral("%1年%2月%3日").arg(d.year()).arg(d.month()).arg(d.day());
}

// A fixed English (US) locale groups thousands with commas whatever the system locale is: 12345
// gives "12,345".
QString count(int n) {
    return QLocale(QLocale::English, QLocale::UnitedStates).toString(n);
}

} // namespace

QByteArray NewsPage::html(const QDate& edition, int preparations, int groups,
                          const std::optional<Changes>& changes) {
    QStringList l;
    l << QStringLiteral("<!DOCTYPE html>") << QStringLiteral("<html lang=\"ja\">") << QStringLiteral("<head>")
      << QStringLiteral("<meta charset=\"Shift_JIS\">") << QStringLiteral("<title>お知らせ</title>")
      << QStringLiteral("<style>")
      << QStringLiteral(
             "html, body { margin: 0; padding: 0; background: #FFFFFF; font-family: \"IPAPGothic\", "
             "\"Meiryo\", sans-serif; color: #2B3A38; }")
      << QStringLiteral("body { padding: 6px 12px 8px 12px; font-size: 12px; line-height: 1.6; }")
      << QStringLiteral("dl { margin: 0; }")
      << QStringLiteral("dt { float: left; clear: left; width: 86px; color: #1F5F57; font-weight: bold; }")
      << QStringLiteral(
             "dd { margin: 0 0 3px 92px; padding-bottom: 3px; border-bottom: 1px dotted #D3E0DC; }")
      << QStringLiteral(
             "span.new { display: inline-block; margin-right: 6px; padding: 0 5px; border-radius: 3px; "
             "background: #F2C230; color: #5A4300; font-size: 10px; font-weight: bold; }")
      << QStringLiteral("</style>") << QStringLiteral("</head>") << QStringLiteral("<body>")
      << QStringLiteral("<dl>");
    // Every entry is labelled with the edition's month, so all entries carry the same heading.
    const QString month = QStringLiteral("%1年%2月").arg(edition.year()).arg(edition.month());
    l << QStringLiteral("<dt>%1</dt>").arg(month)
      << QStringLiteral(
             "<dd><span class=\"new\">NEW</span>薬価基準収載品目リスト（%1 適用）のデータに更新しました。"
             "収載品目数 %2 品目（%3 成分）。</dd>")
             .arg(dateText(edition), count(preparations), count(groups));
    // The changes entry appears only when an earlier database was compared. Without it the page
    // still has two entries.
    if (changes)
        l << QStringLiteral("<dt>%1</dt>").arg(month)
          << QStringLiteral("<dd>前回のデータから 追加 %1 品目、削除 %2 品目、薬価変更 %3 品目。</dd>")
                 .arg(count(changes->added), count(changes->removed), count(changes->repriced));
    l << QStringLiteral("<dt>%1</dt>").arg(month)
      << QStringLiteral(
             "<dd>品質再評価の文書（PDF）は公開されていないため、このデータには含まれません。</dd>");
    l << QStringLiteral("</dl>") << QStringLiteral("</body>") << QStringLiteral("</html>");
    QByteArray out;
    // Each line is encoded on its own and followed by CR LF, so the result is bytes ready to
    // write, not text.
    for (const QString& line : l)
        out += AnsiCodec::encode(line) + "\r\n";
    return out;
}
