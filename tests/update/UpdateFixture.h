#pragma once

#include "LoopbackServer.h"
#include "support/TempAppFolder.h"
#include "update/UpdateProcedure.h"

#include <QByteArray>
#include <QDateTime>
#include <QMap>
#include <QStringList>
#include <optional>

// The update server's tree for one data directory, the previous data of the application folder,
// and a runner that waits for the procedure to end.
class UpdateFixture {
public:
    struct Tree {
        QStringList database; // plain lines, line 0 first
        QByteArray data2;
        QByteArray topic;
        QByteArray updateList;
        QMap<QString, QByteArray> documents; // path relative to UpdateBaseUrl
    };

    // A database of a dozen records with shared keys, a document table and a news page that end
    // without a line end, and a document list exercising every selection rule.
    static Tree sampleTree(const QString& updateDir);
    // The same tree with `records` generated records (benchmarks).
    static QStringList generatedDatabase(int records, quint32 seed);

    // Database bytes as the server sends them: Windows-31J, CR LF after every line.
    static QByteArray databaseBytes(const QStringList& lines);

    static void serve(LoopbackServer& server, const QString& updateDir, const Tree& tree);
    // A folder laid out like the server (a stick): <root>/bookdata/tansy/..., the list as update.cgi.
    static void writeFolder(const QString& root, const QString& updateDir, const Tree& tree);

    // Previous data of the application folder: database files, documents, the news page.
    static void writePreviousData(const TempAppFolder& app);
    // Every file an update may replace, with its bytes.
    static QMap<QString, QByteArray> snapshot(const TempAppFolder& app);

    static void setUpdateServer(const TempAppFolder& app, const QString& text);
    static void setFileTime(const QString& path, const QDateTime& time);

    struct Result {
        UpdateProcedure::Outcome outcome = UpdateProcedure::Outcome::Failed;
        QString message; // as the update window shows it
        std::optional<UpdateError::Kind> kind;
        QStringList statuses;
        bool ended = false;
    };
    static Result run(UpdateProcedure& procedure, int timeoutMs = 60000);
};
