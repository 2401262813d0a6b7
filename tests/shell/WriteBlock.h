#pragma once

#include <QFile>
#include <QString>
#include <csignal>
#include <sys/resource.h>

// Makes writing into a folder fail while it lives: the folder turns read-only, and since the
// superuser ignores that, files may also not grow beyond zero bytes.
class WriteBlock {
public:
    explicit WriteBlock(const QString& folder)
        : m_folder(folder), m_permissions(QFile(folder).permissions()) {
        QFile(folder).setPermissions(QFile::ReadOwner | QFile::ExeOwner);
        getrlimit(RLIMIT_FSIZE, &m_limit);
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit none = m_limit;
        none.rlim_cur = 0;
        setrlimit(RLIMIT_FSIZE, &none);
    }
    ~WriteBlock() {
        setrlimit(RLIMIT_FSIZE, &m_limit);
        std::signal(SIGXFSZ, m_oldHandler);
        QFile(m_folder).setPermissions(m_permissions);
    }
    WriteBlock(const WriteBlock&) = delete;
    WriteBlock& operator=(const WriteBlock&) = delete;

private:
    QString m_folder;
    QFile::Permissions m_permissions;
    rlimit m_limit{};
    void (*m_oldHandler)(int) = SIG_DFL;
};
