#include "pricelist/OutputFolder.h"

#include "pricelist/PriceListError.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

namespace {

QString siblingTemplate(const QString& target, const char* what) {
    const QFileInfo info(target);
    return info.absoluteDir().filePath(
        QStringLiteral(".%1.%2-XXXXXX").arg(info.fileName(), QLatin1String(what)));
}

QString prepareParent(const QString& target) {
    const QFileInfo info(target);
    if (!QDir().mkpath(info.absolutePath()))
        throw PriceListError(target, 0, QString(), QStringLiteral("出力先のフォルダを作れません"));
    return target;
}

} // namespace

OutputFolder::OutputFolder(const QString& target, const QSet<QString>& ours)
    : m_target(QFileInfo(prepareParent(target)).absoluteFilePath()), m_temp(siblingTemplate(target, "new")) {
    if (!m_temp.isValid())
        throw PriceListError(target, 0, QString(),
                             QStringLiteral("作業用フォルダを作れません（%1）").arg(m_temp.errorString()));
    const QFileInfo info(m_target);
    if (!info.exists())
        return;
    if (!info.isDir())
        throw PriceListError(target, 0, QString(), QStringLiteral("出力先がフォルダではありません"));
    const QDir dir(m_target);
    QDirIterator it(m_target, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString relative = dir.relativeFilePath(it.next());
        if (!ours.contains(relative))
            throw PriceListError(target, 0, QString(),
                                 QStringLiteral("出力先に tansy-data の書かないファイル %1 があります。"
                                                "新しいフォルダを指定するか、そのファイルを移してください")
                                     .arg(relative));
    }
}

OutputFolder::~OutputFolder() = default;

QString OutputFolder::filePath(const QString& relative) const {
    return QDir(m_temp.path()).filePath(relative);
}

void OutputFolder::commit() {
    QDir parent = QFileInfo(m_target).absoluteDir();
    const QString name = QFileInfo(m_target).fileName();
    QString old;
    if (QFileInfo::exists(m_target)) {
        QTemporaryDir aside(siblingTemplate(m_target, "old"));
        if (!aside.isValid())
            throw PriceListError(m_target, 0, QString(), QStringLiteral("作業用フォルダを作れません"));
        aside.setAutoRemove(false);
        old = aside.path();
        QDir().rmdir(old);
        if (!parent.rename(name, QFileInfo(old).fileName()))
            throw PriceListError(m_target, 0, QString(), QStringLiteral("前の出力を置き換えられません"));
    }
    if (!QDir().rename(m_temp.path(), m_target)) {
        if (!old.isEmpty())
            QDir().rename(old, m_target);
        throw PriceListError(m_target, 0, QString(), QStringLiteral("出力先に置けません"));
    }
    m_temp.setAutoRemove(false);
    // a QTemporaryDir is private to its owner; what is published is read by others
    QFile::setPermissions(m_target, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                        QFileDevice::ReadGroup | QFileDevice::ExeGroup |
                                        QFileDevice::ReadOther | QFileDevice::ExeOther);
    if (!old.isEmpty())
        QDir(old).removeRecursively();
}
