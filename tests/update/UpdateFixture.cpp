/*
 * Builds update-server content for tests: a sample tree of database, second data file, topic page,
 * update list and documents, and a seeded large database. The same Tree can be published through a
 * LoopbackServer by serve or laid out on disk by writeFolder. writePreviousData seeds a
 * TempAppFolder with an older installation for an update to replace, and snapshot reads every file
 * there so tests can compare states. run drives an UpdateProcedure on a local event loop and
 * gathers its status texts, outcome, error kind and message.
 */
#include "UpdateFixture.h"

#include "store/AnsiCodec.h"
#include "store/DatabaseWriter.h"
#include "update/UpdateMessage.h"

#include <QDir>
#include <QDirIterator>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTimer>
#include <stdexcept>

namespace {

// Builds one 37-column line through TempAppFolder::databaseLine. Column 2 joins category and sort
// key, column 4 prefixes the category with a fixed word, column 29 repeats the generic name, and
// columns 7, 15 and 18 hold the same values for every record.
QString record(const QString& flag, const QString& category, const QString& kana, const QString& generic,
               const QString& brand, const QString& newKana, const QString& sortKey) {
    // The price-list code stays when a later edition renames the preparation.
    return TempAppFolder::databaseLine({{0, flag},
                                        {2, category + sortKey},
                                        {3, category},
                                        {4, QStringLiteral("分類") + category},
                                        {5, kana},
                                        {6, generic},
                                        {7, QStringLiteral("錠剤")},
                                        {13, brand},
                                        {15, QStringLiteral("テスト製薬㈱")},
                                        {18, QStringLiteral("10.5")},
                                        {28, newKana},
                                        {29, generic},
                                        {36, sortKey}});
}

// Unlike TempAppFolder::writeBytes, this writes in place with truncation instead of renaming a new
// file over the old one. It creates parent folders and throws on failure.
void writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write fixture file");
}

// Matches the time written on the sample update list's entries, so writePreviousData can give
// same.pdf exactly this time and newer.pdf one second more.
const QDateTime kServerTime(QDate(2024, 5, 1), QTime(10, 0, 0), Qt::LocalTime);

} // namespace

// Each line is encoded by AnsiCodec and ended by CR LF, as TempAppFolder::writeLines does, giving
// unscrambled database bytes.
QByteArray UpdateFixture::databaseBytes(const QStringList& lines) {
    QByteArray bytes;
    for (const QString& line : lines)
        bytes += AnsiCodec::encode(line) + "\r\n";
    return bytes;
}

UpdateFixture::Tree UpdateFixture::sampleTree(const QString& dir) {
    Tree t;
    // dir is taken to end with a slash; mark drops that last character, so "200908/" gives
    // "200908". It goes into a brand name and the topic text, so a test can tell which tree they
    // came from.
    const QString mark = dir.left(dir.size() - 1);
    // After the header row the records are unsorted. Ingredients repeat, some new readings are
    // empty, and one record carries flag 0.
    t.database = {
        record(QStringLiteral("区分"), QStringLiteral("薬効"), QStringLiteral("ﾖﾐ"), QStringLiteral("一般名"),
               QStringLiteral("販売名"), QStringLiteral("新ﾖﾐ"), QStringLiteral("ｿｰﾄ")),
        record(QStringLiteral("1"), QStringLiteral("114"), QStringLiteral("ｱｽﾋﾟﾘﾝ"),
               QStringLiteral("アスピリン"), QStringLiteral("バファリン配合錠") + mark,
               QStringLiteral("ｱｾﾁﾙｻﾘﾁﾙｻﾝ"), QStringLiteral("ﾊﾞﾌｧﾘﾝ")),
        record(QStringLiteral("1"), QStringLiteral("112"), QStringLiteral("ｴｽﾀｿﾞﾗﾑ"),
               QStringLiteral("エスタゾラム"), QStringLiteral("ユーロジン１ｍｇ錠"), QString(),
               QStringLiteral("ﾕｰﾛｼﾞﾝ")),
        record(QStringLiteral("1"), QStringLiteral("114"), QStringLiteral("ｱｽﾋﾟﾘﾝ"),
               QStringLiteral("アスピリン"), QStringLiteral("アスピリン「ヨシダ」"),
               QStringLiteral("ｱｾﾁﾙｻﾘﾁﾙｻﾝ"), QStringLiteral("ｱｽﾋﾟﾘﾝ")),
        record(QStringLiteral("0"), QStringLiteral("112"), QStringLiteral("ｴｽﾀｿﾞﾗﾑ"),
               QStringLiteral("エスタゾラム"), QStringLiteral("エスタゾラム錠１ｍｇ「アメル」"), QString(),
               QStringLiteral("ｴｽﾀｿﾞﾗﾑ")),
        record(QStringLiteral("1"), QStringLiteral("112"), QStringLiteral("ﾆﾄﾗｾﾞﾊﾟﾑ"),
               QStringLiteral("ニトラゼパム"), QStringLiteral("ネルボン散１％"), QStringLiteral("ﾆﾄﾗｾﾞﾊﾟﾑ"),
               QStringLiteral("ﾈﾙﾎﾞﾝ")),
        record(QStringLiteral("1"), QStringLiteral("613"), QStringLiteral("ｱﾓｷｼｼﾘﾝ"),
               QStringLiteral("アモキシシリン水和物"), QStringLiteral("サワシリン錠Ⅱ～"),
               QStringLiteral("ｱﾓｷｼｼﾘﾝ"), QStringLiteral("ｻﾜｼﾘﾝ")),
        record(QStringLiteral("1"), QStringLiteral("112"), QStringLiteral("ｴｽﾀｿﾞﾗﾑ"),
               QStringLiteral("エスタゾラム"), QStringLiteral("エスタゾラム錠２ｍｇ"), QString(),
               QStringLiteral("ｴｽﾀｿﾞﾗﾑ")),
        record(QStringLiteral("1"), QStringLiteral("100"), QStringLiteral("ｱ"), QStringLiteral("亜鉛"),
               QStringLiteral("亜鉛錠"), QStringLiteral("ｱｴﾝ"), QStringLiteral("ｱｴﾝ")),
    };
    // Two tab-separated lines: the first names a PDF below dir and ends with CR LF, the second has
    // no line end.
    t.data2 = AnsiCodec::encode(
        QString(QStringLiteral("1\t\t\t\tアスピリン\t\t\t\t\t\t\t\t\t\t\t\t\t有\t有\t無\t\t") + dir +
                QStringLiteral("a.pdf\t\t\t114\r\n") +
                QStringLiteral("1\t\t\t\tエスタゾラム\t\t\t\t\t\t\t\t\t\t\t\t\t無\t無\t無\t\t\t\t\t112")));
    t.topic = AnsiCodec::encode(QStringLiteral("<html><head><meta charset=\"shift_jis\"></head><body>"
                                               "<p id=\"news\">%1 の新しいお知らせ</p></body></html>")
                                    .arg(mark));
    // other is a second tree folder, so foreign.pdf is listed under a folder other than dir.
    const QString other =
        dir == QLatin1String("200908/") ? QStringLiteral("testdir/") : QStringLiteral("200908/");
    const QString time = QStringLiteral("\t2024/05/01 10:00:00\r\n");
    // The list mixes entries the update must treat differently: an empty line, times with dashes
    // or a T instead of slashes, an upper-case PDF folder, a foreign folder, paths climbing out
    // with .. or a backslash, and a name with non-ASCII characters, a space and #. The last line
    // has no CR LF.
    t.updateList = AnsiCodec::encode(
        QString(dir + QStringLiteral("pdf/new.pdf") + time + QStringLiteral("\r\n") + dir +
                QStringLiteral("pdf/sub/old.pdf\t2024-05-01 10:00:00\r\n") + dir +
                QStringLiteral("pdf/same.pdf") + time + dir + QStringLiteral("pdf/newer.pdf") + time + other +
                QStringLiteral("pdf/foreign.pdf") + time + dir + QStringLiteral("PDF/case.pdf") + time + dir +
                QStringLiteral("pdf/../../evil.pdf") + time + dir + QStringLiteral("pdf/..\\evil2.pdf") +
                time + dir + QStringLiteral("pdf/日本語 #1.pdf\t2024-05-01T10:00:00")));
    // Every listed entry but evil2.pdf gets a document. Each body names its dir and file, so a
    // test can tell which copy was stored; foreign.pdf and case.pdf get fixed bodies.
    for (const char* name :
         {"new.pdf", "sub/old.pdf", "same.pdf", "newer.pdf", "../../evil.pdf", "日本語 #1.pdf"})
        t.documents.insert(dir + QStringLiteral("pdf/") + QString::fromUtf8(name),
                           "%PDF-1.4 " + dir.toUtf8() + name + " new");
    t.documents.insert(other + QStringLiteral("pdf/foreign.pdf"), "%PDF-1.4 foreign");
    t.documents.insert(dir + QStringLiteral("PDF/case.pdf"), "%PDF-1.4 case");
    return t;
}

// Returns records + 1 lines, the header and exactly records records. A given seed always gives the
// same lines, and 0 gives the header alone.
QStringList UpdateFixture::generatedDatabase(int records, quint32 seed) {
    static const QStringList syllables = {
        QStringLiteral("ｱ"), QStringLiteral("ｲ"), QStringLiteral("ｶ"),  QStringLiteral("ｷ"),
        QStringLiteral("ｻ"), QStringLiteral("ｼ"), QStringLiteral("ﾀ"),  QStringLiteral("ﾁ"),
        QStringLiteral("ﾅ"), QStringLiteral("ﾆ"), QStringLiteral("ﾊ"),  QStringLiteral("ﾋ"),
        QStringLiteral("ﾏ"), QStringLiteral("ﾐ"), QStringLiteral("ﾗ"),  QStringLiteral("ﾘ"),
        QStringLiteral("ﾙ"), QStringLiteral("ﾝ"), QStringLiteral("ｿﾞ"), QStringLiteral("ﾊﾟ"),
        QStringLiteral("ｰ"), QStringLiteral("ﾄ"), QStringLiteral("ﾛ"),  QStringLiteral("ﾒ"),
    };
    QRandomGenerator rng(seed);
    const auto word = [&](int minLen, int maxLen) {
        QString s;
        // bounded(n) yields 0..n-1, so the count runs from minLen to maxLen inclusive; word(3, 9)
        // picks 3 to 9 syllables. Some syllables are two characters, so the string can be longer
        // than the count.
        const int len = minLen + static_cast<int>(rng.bounded(maxLen - minLen + 1));
        for (int i = 0; i < len; ++i)
            s += syllables[static_cast<int>(rng.bounded(syllables.size()))];
        return s;
    };
    QStringList lines;
    lines.reserve(records + 1);
    lines.append(record(QStringLiteral("区分"), QStringLiteral("薬効"), QStringLiteral("ﾖﾐ"),
                        QStringLiteral("一般名"), QStringLiteral("販売名"), QStringLiteral("新ﾖﾐ"),
                        QStringLiteral("ｿｰﾄ")));
    // Like the real list: ingredients with several preparations each, so keys repeat.
    while (lines.size() <= records) {
        const QString kana = word(3, 9);
        // Categories fall in 111..910.
        const QString category = QString::number(111 + rng.bounded(800));
        // About one ingredient in three gets an empty new reading; the rest extend the reading by
        // zero to three syllables.
        const QString newKana = rng.bounded(3) == 0 ? QString() : kana + word(0, 3);
        const int preparations = 1 + static_cast<int>(rng.bounded(8));
        // The inner loop also stops at the record count, so the last ingredient may get fewer
        // preparations than drawn.
        for (int p = 0; p < preparations && lines.size() <= records; ++p) {
            // The brand doubles as sort key, and each preparation is numbered, so the second one's
            // name ends in 錠2ｍｇ.
            const QString brand = word(3, 8);
            lines.append(record(QStringLiteral("1"), category, kana, QStringLiteral("一般名") + kana,
                                QStringLiteral("販売名") + brand + QStringLiteral("錠%1ｍｇ").arg(p + 1),
                                newKana, brand));
        }
    }
    return lines;
}

// Targets are relative to the server root. The update list is registered under its query form,
// update.cgi?v=kirune&dir=<dir>pdf, and each document under its own key, including keys that
// contain "..".
void UpdateFixture::serve(LoopbackServer& server, const QString& dir, const Tree& tree) {
    server.setFile(dir + QStringLiteral("data1.txt"), databaseBytes(tree.database));
    server.setFile(dir + QStringLiteral("data2.txt"), tree.data2);
    server.setFile(dir + QStringLiteral("topic.html"), tree.topic);
    server.setFile(QStringLiteral("update.cgi?v=kirune&dir=") + dir + QStringLiteral("pdf"), tree.updateList);
    for (auto it = tree.documents.cbegin(); it != tree.documents.cend(); ++it)
        server.setFile(it.key(), it.value());
}

// Lays the tree out under root/bookdata/tansy/. The update list becomes a plain update.cgi file
// without a query, and documents whose key contains ".." are skipped, so nothing is written
// outside base.
void UpdateFixture::writeFolder(const QString& root, const QString& dir, const Tree& tree) {
    const QString base = root + QStringLiteral("/bookdata/tansy/");
    writeFile(base + dir + QStringLiteral("data1.txt"), databaseBytes(tree.database));
    writeFile(base + dir + QStringLiteral("data2.txt"), tree.data2);
    writeFile(base + dir + QStringLiteral("topic.html"), tree.topic);
    writeFile(base + QStringLiteral("update.cgi"), tree.updateList);
    for (auto it = tree.documents.cbegin(); it != tree.documents.cend(); ++it)
        if (!it.key().contains(QLatin1String("..")))
            writeFile(base + it.key(), it.value());
}

void UpdateFixture::writePreviousData(const TempAppFolder& app) {
    const QStringList old = {
        record(QStringLiteral("区分"), QStringLiteral("薬効"), QStringLiteral("ﾖﾐ"), QStringLiteral("一般名"),
               QStringLiteral("販売名"), QStringLiteral("新ﾖﾐ"), QStringLiteral("ｿｰﾄ")),
        record(QStringLiteral("1"), QStringLiteral("114"), QStringLiteral("ｱｽﾋﾟﾘﾝ"),
               QStringLiteral("アスピリン"), QStringLiteral("旧バファリン"), QStringLiteral("ｱｾﾁﾙｻﾘﾁﾙｻﾝ"),
               QStringLiteral("ﾊﾞﾌｧﾘﾝ")),
        record(QStringLiteral("1"), QStringLiteral("112"), QStringLiteral("ｴｽﾀｿﾞﾗﾑ"),
               QStringLiteral("エスタゾラム"), QStringLiteral("旧ユーロジン"), QString(),
               QStringLiteral("ﾕｰﾛｼﾞﾝ")),
    };
    DatabaseWriter writer;
    writer.addLines(old);
    writer.writeFiles(app.path(QStringLiteral("\\Data")));
    app.writeBytes(QStringLiteral("\\Data\\data2.txt"), AnsiCodec::encode(QStringLiteral("旧\tデータ\r\n")));
    app.writeBytes(QStringLiteral("\\Data\\Update.txt"), "200908/pdf/sub/old.pdf\t2020/01/01 00:00:00\r\n");
    app.writeBytes(QStringLiteral("\\HTML\\Topic.html"),
                   AnsiCodec::encode(QStringLiteral("<html><head><meta charset=\"shift_jis\"></head><body>"
                                                    "<p id=\"news\">以前のお知らせ</p></body></html>")));
    app.writeBytes(QStringLiteral("\\PDF\\sub\\old.pdf"), "%PDF-1.4 old document");
    app.writeBytes(QStringLiteral("\\PDF\\same.pdf"), "%PDF-1.4 same document");
    app.writeBytes(QStringLiteral("\\PDF\\newer.pdf"), "%PDF-1.4 newer document");
    // Times are set after all writes, because writeBytes renames a new file into place, which
    // would give it a fresh time.
    setFileTime(app.path(QStringLiteral("\\PDF\\sub\\old.pdf")), QDateTime(QDate(2020, 1, 1), QTime(0, 0)));
    setFileTime(app.path(QStringLiteral("\\PDF\\same.pdf")), kServerTime);
    setFileTime(app.path(QStringLiteral("\\PDF\\newer.pdf")), kServerTime.addSecs(1));
}

// Keys are paths relative to the folder root, as QDir::relativeFilePath gives them, and hidden
// files are included.
QMap<QString, QByteArray> UpdateFixture::snapshot(const TempAppFolder& app) {
    QMap<QString, QByteArray> files;
    const QDir root(app.folder().root());
    QDirIterator it(app.folder().root(), QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        files.insert(root.relativeFilePath(path), f.readAll());
    }
    return files;
}

void UpdateFixture::setUpdateServer(const TempAppFolder& app, const QString& text) {
    // UpdateServer.txt becomes the given text as one encoded line ended by CR LF.
    app.writeBytes(QStringLiteral("\\Data\\UpdateServer.txt"), AnsiCodec::encode(text) + "\r\n");
}

void UpdateFixture::setFileTime(const QString& path, const QDateTime& time) {
    QFile f(path);
    // setFileTime needs an open file, so the file is opened read-write first; either step failing
    // throws.
    if (!f.open(QIODevice::ReadWrite) || !f.setFileTime(time, QFileDevice::FileModificationTime))
        throw std::runtime_error("cannot set file time");
}

// Both connections are made before start, so no signal is missed. On finish the outcome is stored,
// a cancel gets the cancel message, and an error on the procedure sets its kind and failure
// message, replacing that cancel text. If the timeout quits the loop first, ended stays false.
UpdateFixture::Result UpdateFixture::run(UpdateProcedure& procedure, int timeoutMs) {
    Result result;
    QEventLoop loop;
    // The lambda has no context object and captures result by reference, so the disconnect after
    // the loop keeps later status signals from writing into a dead frame.
    const auto statusConnection = QObject::connect(
        &procedure, &UpdateProcedure::status, [&](const QString& text) { result.statuses.append(text); });
    const auto endConnection = QObject::connect(
        &procedure, &UpdateProcedure::finished, &loop, [&](UpdateProcedure::Outcome outcome) {
            result.outcome = outcome;
            if (outcome == UpdateProcedure::Outcome::Cancelled)
                result.message = UpdateMessage::cancelled();
            if (procedure.error()) {
                result.kind = procedure.error()->kind();
                result.message = UpdateMessage::failure(*procedure.error());
            }
            result.ended = true;
            loop.quit();
        });
    // Tied to loop, so the timeout cannot fire once run has returned.
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    procedure.start();
    loop.exec();
    QObject::disconnect(statusConnection);
    QObject::disconnect(endConnection);
    return result;
}
