#pragma once

#include "support/FileSizeLimit.h"

#include <QFile>
#include <QString>

// Makes writing into a folder fail while it lives: the folder turns read-only, and since the
// superuser ignores that, files may also not grow beyond zero bytes.
class WriteBlock {
public:
    explicit WriteBlock(const QString& folder)
        : m_folder(folder), m_permissions(QFile(folder).permissions()), m_limit(0) {
        QFile(folder).setPermissions(QFile::ReadOwner | QFile::ExeOwner);
    }
    ~WriteBlock() { QFile(m_folder).setPermissions(m_permissions); }
    WriteBlock(const WriteBlock&) = delete;
    WriteBlock& operator=(const WriteBlock&) = delete;

private:
    QString m_folder;
    QFile::Permissions m_permissions;
    FileSizeLimit m_limit;
};
