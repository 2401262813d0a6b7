/*
 * Stages a new output folder beside its target and swaps it in with renames. The constructor
 * creates the parent folder and the temporary sibling, and checks that an existing target holds
 * only expected files. Callers write through path() or filePath() and then call commit(). commit()
 * moves the old target aside, renames the sibling into place, opens up its permissions and deletes
 * what was moved aside.
 */
#include "pricelist/OutputFolder.h"

#include "pricelist/PriceListError.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <filesystem>
#include <system_error>

namespace {

// A dot-prefixed name in the target's own parent, so that later renames stay within one directory.
// QTemporaryDir replaces XXXXXX with random characters.
QString siblingTemplate(const QString& target, const char* what) {
    const QFileInfo info(target);
    return info.absoluteDir().filePath(
        QStringLiteral(".%1.%2-XXXXXX").arg(info.fileName(), QLatin1String(what)));
}

// The target itself is a link (or a junction): it is replaced as a link, never followed.
bool isLink(const QFileInfo& info) {
    return info.isSymbolicLink() || info.isJunction();
}

// Goes through Qt's local file-name encoding, so std::filesystem sees the same bytes that Qt would
// use.
std::filesystem::path fsPath(const QString& path) {
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

// Renamed as it stands: a link as a link, even one whose target is gone.
bool moveAsItStands(const QString& from, const QString& to) {
    // The error_code overload reports a failure through ec instead of throwing.
    std::error_code ec;
    std::filesystem::rename(fsPath(from), fsPath(to), ec);
    return !ec;
}

QString prepareParent(const QString& target) {
    const QFileInfo info(target);
    if (!QDir().mkpath(info.absolutePath()))
        throw PriceListError(target, 0, QString(), QStringLiteral("出力先のフォルダを作れません"));
    return target;
}

} // namespace

// m_target is declared before m_temp, so prepareParent has already created the parent when the
// temporary sibling is made inside it.
OutputFolder::OutputFolder(const QString& target, const QSet<QString>& ours)
    : m_target(QFileInfo(prepareParent(target)).absoluteFilePath()), m_temp(siblingTemplate(target, "new")) {
    if (!m_temp.isValid())
        throw PriceListError(target, 0, QString(),
                             QStringLiteral("作業用フォルダを作れません（%1）").arg(m_temp.errorString()));
    const QFileInfo info(m_target);
    // A link target is never looked into, and a missing target needs no check.
    if (isLink(info) || !info.exists())
        return;
    if (!info.isDir())
        throw PriceListError(target, 0, QString(), QStringLiteral("出力先がフォルダではありません"));
    const QDir dir(m_target);
    // Only files are compared against ours, hidden and system files included, through every
    // subfolder. Empty folders pass.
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
    QString old;
    const QFileInfo target(m_target);
    // exists() follows links, so a dangling link is caught only by isLink.
    if (isLink(target) || target.exists()) {
        // A second temporary directory reserves a unique free name beside the target. It is kept
        // by turning off auto-removal, then deleted so that the target can be renamed onto that
        // name.
        QTemporaryDir aside(siblingTemplate(m_target, "old"));
        if (!aside.isValid())
            throw PriceListError(m_target, 0, QString(), QStringLiteral("作業用フォルダを作れません"));
        aside.setAutoRemove(false);
        old = aside.path();
        QDir().rmdir(old);
        if (!moveAsItStands(m_target, old))
            throw PriceListError(m_target, 0, QString(), QStringLiteral("前の出力を置き換えられません"));
    }
    if (!QDir().rename(m_temp.path(), m_target)) {
        // Puts the previous output back if it was moved. A failure there goes unreported; the
        // throw below is what the caller sees.
        if (!old.isEmpty())
            moveAsItStands(old, m_target);
        throw PriceListError(m_target, 0, QString(), QStringLiteral("出力先に置けません"));
    }
    // Auto-removal is turned off because the directory now lives at the target.
    m_temp.setAutoRemove(false);
    // a QTemporaryDir is private to its owner; what is published is read by others
    QFile::setPermissions(m_target, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                        QFileDevice::ReadGroup | QFileDevice::ExeGroup |
                                        QFileDevice::ReadOther | QFileDevice::ExeOther);
    if (old.isEmpty())
        return;
    // A link moved aside is removed as a link: what it points to is no part of this output.
    std::error_code ec;
    // A failure here throws even though the new output is already in place; the moved-aside copy
    // stays under its hidden name.
    if (isLink(QFileInfo(old)) ? !std::filesystem::remove(fsPath(old), ec) : !QDir(old).removeRecursively())
        throw PriceListError(
            m_target, 0, QString(),
            QStringLiteral("新しい出力は置けましたが、前の出力 %1 を削除できません").arg(old));
}
