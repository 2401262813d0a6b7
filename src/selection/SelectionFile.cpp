#include "selection/SelectionFile.h"

#include "store/AnsiCodec.h"
#include "store/AtomicFile.h"
#include "store/FileError.h"
#include "store/TextLines.h"

#include <QFileInfo>

SelectionFile::Loaded SelectionFile::load(const AppFolder& folder) {
    Loaded loaded;
    const QString path = folder.path(QStringLiteral("\\Data\\Checked.txt"));
    if (!QFileInfo::exists(path)) {
        try {
            AtomicFile::write(path, QByteArray());
        } catch (const FileError&) {
            // A folder that cannot be written (a read-only share, a write-protected medium): with
            // no file there is nothing stockpiled, and searching goes on.
            loaded.unsaveable = true;
            return loaded;
        }
    }
    // Read so that writing the text back reproduces every byte of the entries, even bytes that
    // form no character (the registration rewrites the whole file).
    const QByteArray data =
        FileError::about(FileError::Subject::Selection, [&] { return TextLines::readBytes(path); });
    // One allocation: a byte never becomes more than one UTF-16 unit and a CR LF stays two; only
    // lines ending in a lone CR gain a unit, and for those the text grows.
    loaded.text.reserve(data.size() + 2);
    TextLines::forEach(data, [&loaded](QByteArrayView line) {
        AnsiCodec::decodePreservingAppend(line.data(), line.size(), loaded.text);
        loaded.text += QLatin1String("\r\n");
    });
    return loaded;
}
