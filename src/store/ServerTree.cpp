/*
 * Maps a data directory to the relative paths the update asks the server for. File paths are the
 * directory prefix, "200908/" or "testdir/", followed by a file name. The document list request is
 * the script name plus a query naming that directory's pdf folder.
 */
#include "store/ServerTree.h"

#include "store/EditionSignature.h"
#include "store/IntegrityList.h"

ServerTree::ServerTree(Directory directory)
    : m_dir(directory == Directory::OperationCheck ? QStringLiteral("testdir/") : QStringLiteral("200908/")) {
}

QList<ServerTree> ServerTree::all() {
    return {ServerTree(Directory::Normal), ServerTree(Directory::OperationCheck)};
}

QString ServerTree::path(DataSetLayout::File file) const {
    // the server spells the news page in lower case
    if (file == DataSetLayout::File::News)
        return m_dir + QStringLiteral("topic.html");
    return m_dir + DataSetLayout::fileName(file);
}

QString ServerTree::integrityListPath() const {
    return m_dir + QLatin1String(IntegrityList::kFileName);
}

QString ServerTree::signaturePath() const {
    return m_dir + QLatin1String(EditionSignature::kSignatureFileName);
}

QString ServerTree::documentFolder() const {
    return m_dir + QStringLiteral("pdf");
}

QString ServerTree::documentListScript() {
    return QStringLiteral("update.cgi");
}

// For the operation check this gives "v=kirune&dir=testdir/pdf".
QString ServerTree::documentListQuery() const {
    return QStringLiteral("v=kirune&dir=") + documentFolder();
}

QString ServerTree::documentListRequest() const {
    return documentListScript() + QLatin1Char('?') + documentListQuery();
}
