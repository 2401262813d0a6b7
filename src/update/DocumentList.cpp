/*
 * Decides which of the server's listed documents to fetch, and parses the server's date-time text.
 * select() walks Update.txt line by line and keeps only lines under the tree's document folder. It
 * requires a readable date-time on each of them and checks that the name can be a file in the PDF
 * folder. It then fetches a document when the local copy is missing or older, to the second, than
 * the server's time. An unreadable time throws and ends the whole selection; an unusable name is
 * only recorded as refused.
 */
#include "update/DocumentList.h"

#include "store/AnsiCodec.h"
#include "store/Record.h"
#include "store/TextLines.h"
#include "update/UpdateError.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTimeZone>

namespace {

// File systems take at most 255 bytes for one name (Windows: 255 UTF-16 units); a longer one
// could never be created.
bool tooLongForFileSystem(const QString& name) {
    // Both separators count, so "a\b/c" is checked part by part: "a", "b" and "c".
    QString unified = name;
    unified.replace(QLatin1Char('\\'), QLatin1Char('/'));
    for (const QString& part : unified.split(QLatin1Char('/')))
        if (part.size() > 255 || QFile::encodeName(part).size() > 255)
            return true;
    return false;
}

} // namespace

std::optional<QDateTime> DocumentList::parseDateTime(const QString& rawText) {
    const QString text = rawText.trimmed();
    // The backreference \2 makes both date separators the same, so "2024/05-01" fails here, then
    // fails as an HTTP date, and gives nothing.
    static const QRegularExpression form(
        QStringLiteral("^(\\d{4})([/-])(\\d{1,2})\\2(\\d{1,2})"
                       "(?:(?:\\s+|T)(\\d{1,2}):(\\d{2})(?::(\\d{2})(?:\\.(\\d{1,9}))?)?)?"
                       "\\s*(Z|[+-]\\d{2}:?\\d{2})?$"));
    const auto m = form.match(text);
    if (m.hasMatch()) {
        // The regex accepts any one- or two-digit month and day, so 2024/02/30 builds an invalid
        // date and is rejected below.
        const QDate date(m.captured(1).toInt(), m.captured(3).toInt(), m.captured(4).toInt());
        // A date alone means midnight. Missing seconds read as 0, because toInt() of an empty
        // capture is 0.
        QTime time(0, 0, 0);
        if (m.capturedLength(5) > 0) {
            int ms = 0;
            if (m.capturedLength(8) > 0)
                ms = m.captured(8).left(3).leftJustified(3, QLatin1Char('0')).toInt();
            time = QTime(m.captured(5).toInt(), m.captured(6).toInt(), m.captured(7).toInt(), ms);
        }
        if (!date.isValid() || !time.isValid())
            return std::nullopt;
        const QString zone = m.captured(9);
        if (zone.isEmpty())
            return QDateTime(date, time, Qt::LocalTime);
        if (zone == QLatin1String("Z"))
            return QDateTime(date, time, Qt::UTC);
        // "+09:30" and "+0930" both give digits "0930": 9 hours and 30 minutes, which is 34,200
        // seconds.
        QString digits = zone.mid(1);
        digits.remove(QLatin1Char(':'));
        const int hours = digits.left(2).toInt();
        const int minutes = digits.mid(2, 2).toInt();
        if (hours > 23 || minutes > 59)
            return std::nullopt;
        const int sign = zone.startsWith(QLatin1Char('-')) ? -1 : 1;
        // An offset beyond the time zones that exist (+18:00) gives no valid time, and an invalid
        // time compares older than every file: the document would silently never be fetched.
        const QDateTime withOffset(date, time, QTimeZone(sign * (hours * 3600 + minutes * 60)));
        if (!withOffset.isValid())
            return std::nullopt;
        return withOffset;
    }
    QString rfc = text;
    // "GMT", "UT" or "UTC" at the end becomes a numeric zone that the RFC 2822 parser takes, for
    // example "Tue, 15 Nov 1994 08:12:31 GMT".
    static const QRegularExpression gmt(QStringLiteral("\\s(GMT|UTC?)$"));
    rfc.replace(gmt, QStringLiteral(" +0000"));
    const QDateTime http = QDateTime::fromString(rfc, Qt::RFC2822Date);
    if (http.isValid())
        return http;
    return std::nullopt;
}

DocumentList::Selection DocumentList::select(const QByteArray& updateTxt, const ServerTree& tree,
                                             const AppFolder& folder) {
    Selection selection;
    const QString prefix = tree.documentFolder();
    // Counts every line, blank ones included, so error messages give the line as it appears in the
    // file.
    qsizetype lineNo = 0;
    TextLines::forEach(updateTxt, [&](QByteArrayView bytes) {
        ++lineNo;
        if (bytes.isEmpty())
            return;
        const Record line(AnsiCodec::decode(bytes.data(), bytes.size()));
        const QStringView docPath = line.col(Record::DocPath);
        // Lines outside the tree's document folder are skipped before their time is read, so a bad
        // time there is never an error.
        if (!docPath.startsWith(prefix))
            return;
        // A listed document must carry its time whether or not a local copy exists.
        const QString timeText = line.text(Record::DocTime);
        // A line too short to have a time column counts the same as one with an unreadable time.
        const auto serverTime = line.columnCount() > Record::DocTime ? parseDateTime(timeText) : std::nullopt;
        if (!serverTime)
            throw UpdateError(UpdateError::Kind::Database,
                              QStringLiteral("PDF一覧 (Update.txt) の %1 行目の日時を読み取れません: \"%2\"")
                                  .arg(lineNo)
                                  .arg(UpdateError::serverText(timeText, 40)));
        // Drop the document folder and the one separator after it.
        const QString name = docPath.mid(prefix.size() + 1).toString();
        // The two lists grow together, so the reason at index i belongs to the path at index i.
        const auto refuse = [&](const QString& why) {
            selection.refused.append(docPath.toString());
            selection.refusedReasons.append(why);
        };
        const QString local = folder.pathInside(QStringLiteral("\\PDF"), name);
        // An empty path means the name cannot be placed inside the PDF folder.
        if (local.isEmpty()) {
            refuse(QStringLiteral("PDFフォルダーの中のファイル名になりません"));
            return;
        }
        if (tooLongForFileSystem(name)) {
            refuse(QStringLiteral("ファイル名が長すぎて保存できません"));
            return;
        }
        const QFileInfo info(local);
        // A folder with the document's name cannot be replaced by a file, so the document is
        // refused, not fetched.
        if (info.isDir()) {
            refuse(QStringLiteral("同じ名前のフォルダーがあります"));
            return;
        }
        bool outdated = !info.exists();
        if (!outdated) {
            // File times are compared to the second, as the server's text gives them.
            QDateTime modified = info.lastModified();
            modified.setTime(
                QTime(modified.time().hour(), modified.time().minute(), modified.time().second()));
            // Only strictly older counts. A local file stamped 10:15:30.800 against a server's
            // "10:15:30" truncates to 10:15:30 and is not fetched.
            outdated = modified < *serverTime;
        }
        if (outdated)
            selection.toFetch.append(Document{docPath.toString(), local});
    });
    return selection;
}
