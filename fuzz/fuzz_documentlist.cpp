// The update's document list (Update.txt) and its date-time texts.
// Input: Update.txt bytes; the text before the first line end is also parsed as a date-time.
#include "FuzzSupport.h"

#include "store/AnsiCodec.h"
#include "update/DocumentList.h"
#include "update/UpdateError.h"

#include <QDir>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const AppFolder folder = [] {
        QDir(fuzz::scratch()).mkpath(QStringLiteral("PDF"));
        return AppFolder(fuzz::scratch());
    }();
    const QByteArray in = fuzz::bytes(data, size);

    const QString firstLine = AnsiCodec::decode(in.left(in.indexOf('\r') < 0 ? in.size() : in.indexOf('\r')));
    const auto when = DocumentList::parseDateTime(firstLine);
    if (when)
        FUZZ_CHECK(when->isValid());
    const auto utf8 = DocumentList::parseDateTime(QString::fromUtf8(in));
    if (utf8)
        FUZZ_CHECK(utf8->isValid());

    try {
        const DocumentList::Selection s =
            DocumentList::select(in, ServerTree(ServerTree::Directory::Normal), folder);
        const QString pdf = QDir::cleanPath(folder.root() + QStringLiteral("/PDF")) + QLatin1Char('/');
        for (const DocumentList::Document& d : s.toFetch) {
            FUZZ_CHECK(d.docPath.startsWith(QStringLiteral("200908/pdf")));
            FUZZ_CHECK(QDir::cleanPath(d.localPath) == d.localPath);
            FUZZ_CHECK(d.localPath.startsWith(pdf, Qt::CaseInsensitive));
        }
        for (const QString& r : s.refused)
            FUZZ_CHECK(r.startsWith(QStringLiteral("200908/pdf")));
    } catch (const UpdateError&) {
        // A listed document without a readable time: reported to the user, nothing fetched.
    }
    return 0;
}
