#pragma once

#include <QSet>
#include <QString>
#include <QTemporaryDir>

// A folder written whole or not at all: everything goes into a temporary sibling of the target,
// and only commit() puts it in the target's place. Until then the target stays as it was; if the
// tool stops early the sibling is removed. A target that is a symbolic link is replaced as a link:
// the folder it points to is never emptied or moved.
class OutputFolder {
public:
    // ours: the relative paths of the files this output writes. An existing target may hold only
    // those (it is an earlier output being replaced); anything else in it is refused, so that a
    // folder of other files is never swept away. Throws PriceListError.
    OutputFolder(const QString& target, const QSet<QString>& ours);
    ~OutputFolder();
    OutputFolder(const OutputFolder&) = delete;
    OutputFolder& operator=(const OutputFolder&) = delete;

    // Where to write: the temporary sibling.
    QString path() const { return m_temp.path(); }
    QString filePath(const QString& relative) const;
    // Puts the written folder in the target's place. Throws PriceListError.
    void commit();

private:
    QString m_target;
    QTemporaryDir m_temp;
};
