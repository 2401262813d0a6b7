/*
 * Sorts the files and folders a user picks into DataBuilder options. Folders expand to their .xlsx
 * and .csv files in name order, and a path already seen is not added twice. Each file is then
 * probed: one with the generic-info column becomes the single genericInfo, all others are price
 * lists in the order found. The edition comes from the first price-list file name holding a date,
 * else from the first folder name holding one, else the call throws.
 */
#include "pricelist/ImportFiles.h"

#include "pricelist/DrugNaming.h"
#include "pricelist/ListTable.h"
#include "pricelist/PriceListError.h"

#include <QDir>
#include <QFileInfo>

bool ImportFiles::isGenericInfo(const QString& path) {
    // Any PriceListError counts as "not generic info", so an unreadable file falls through to the
    // price lists and fails there.
    try {
        ListTable(path, {{QStringLiteral("各先発医薬品の後発医薬品の有無に関する情報"), {}, true}});
        return true;
    } catch (const PriceListError&) {
        return false;
    }
}

DataBuilder::Options ImportFiles::sort(const QStringList& paths) {
    QStringList files;
    QDate folderDate;
    for (const QString& path : paths) {
        const QFileInfo info(path);
        if (info.isDir()) {
            // Only the first folder whose name holds a valid date sets the fallback edition.
            if (!folderDate.isValid())
                folderDate = DrugNaming::dateInName(info.fileName());
            const QFileInfoList inside =
                QDir(path).entryInfoList({QStringLiteral("*.xlsx"), QStringLiteral("*.csv"),
                                          QStringLiteral("*.XLSX"), QStringLiteral("*.CSV")},
                                         QDir::Files, QDir::Name);
            for (const QFileInfo& f : inside)
                if (!files.contains(f.absoluteFilePath()))
                    files.append(f.absoluteFilePath());
        } else if (!files.contains(info.absoluteFilePath())) {
            files.append(info.absoluteFilePath());
        }
    }
    DataBuilder::Options options;
    for (const QString& file : std::as_const(files)) {
        // A path that no longer exists or is not a regular file stops the whole sort, reported
        // with row 0.
        if (!QFileInfo(file).isFile())
            throw PriceListError(file, 0, QString(), QStringLiteral("ファイルがありません"));
        if (!isGenericInfo(file)) {
            options.priceLists.append(file);
            continue;
        }
        // A second generic-info file is an error rather than a silent choice between the two.
        if (!options.genericInfo.isEmpty())
            throw PriceListError(
                QStringLiteral("後発医薬品に関する情報のファイルが 2 つあります（%1、%2）。"
                               "どちらか一つを選んでください")
                    .arg(QDir::toNativeSeparators(options.genericInfo), QDir::toNativeSeparators(file)));
        options.genericInfo = file;
    }
    if (options.priceLists.isEmpty())
        throw PriceListError(
            QStringLiteral("薬価基準収載品目リストのファイル（.xlsx または CSV）がありません"));
    // The edition from the first file name that carries a date, else from the folder's name.
    for (const QString& file : std::as_const(options.priceLists)) {
        // "tp20250716-01.xlsx" gives 2025-07-16; a name without a valid date gives an invalid
        // QDate, so the next file is tried.
        options.edition = DrugNaming::dateInName(QFileInfo(file).fileName());
        if (options.edition.isValid())
            break;
    }
    if (!options.edition.isValid())
        options.edition = folderDate;
    if (!options.edition.isValid())
        throw PriceListError(QStringLiteral("ファイル名から版の日付がわかりません。"
                                            "ファイル名かフォルダー名に日付（例 20250716）を含めてください"));
    return options;
}
