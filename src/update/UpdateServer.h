#pragma once

#include "store/AppFolder.h"
#include "store/ServerTree.h"

#include <QString>
#include <QUrl>

// Where the update fetches from: UpdateBaseUrl, read from the one line of Data\UpdateServer.txt.
// The line is an http, https or file URL, or a local folder (a stick or a share), whose path ends in
// "bookdata/tansy/"; without a scheme it is an https address.
class UpdateServer {
public:
    static constexpr const char* kSettingFile = "\\Data\\UpdateServer.txt";

    // Throws UpdateError when the file is missing or its line is no usable address.
    static UpdateServer load(const AppFolder& folder);
    // Throws UpdateError.
    static UpdateServer fromText(const QString& text);

    const QUrl& baseUrl() const { return m_base; }
    bool isLocal() const { return m_base.isLocalFile(); }

    // UpdateBaseUrl + relative path ("200908/data1.txt", a document path of Update.txt); every
    // name is taken literally, so "#", "?" or "%" in a file name stay part of the name.
    QUrl fileUrl(const QString& relativePath) const;
    // The document list of a data directory: UpdateBaseUrl + its document-list request. A folder
    // has no script to ask, so there the list is the file "update.cgi" itself.
    QUrl listUrl(const ServerTree& tree) const;

private:
    QUrl m_base;
};
