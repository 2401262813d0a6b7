/*
 * Prepares everything that changes with a new data set besides the database files. stage() loads
 * the installed database, reads the selection, moves its ticks to the new keys, makes the
 * stockpile CSV from the selection against the new database, and writes the previous edition's
 * summary and the new edition date. Each file is written into the journal's staging folder and
 * listed as an entry with its live path; the caller commits them. Write failures become
 * UpdateError of kind Disk.
 */
#include "update/EditionStaging.h"

#include "selection/StockpileCsv.h"
#include "store/AnsiCodec.h"
#include "store/AtomicFile.h"
#include "store/DataSetLayout.h"
#include "store/DataStore.h"
#include "store/EditionDate.h"
#include "store/EditionSummary.h"
#include "store/FileError.h"
#include "store/FileErrorMessage.h"
#include "store/TextLines.h"
#include "update/UpdateError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// Wraps a FileError into a Disk UpdateError with the staging step's message.
UpdateError stagingError(const FileError& e) {
    return UpdateError(UpdateError::Kind::Disk, FileErrorMessage::text(FileErrorMessage::Task::StageData, e));
}

void writeStaged(const UpdateJournal& journal, const QString& name, const QByteArray& bytes) {
    try {
        AtomicFile::write(journal.stagedPath(name), bytes);
    } catch (const FileError& e) {
        throw stagingError(e);
    }
}

// The selection text as the readers hold it: every line followed by CR LF.
QString selectionText(const QByteArray& bytes) {
    // Empty bytes give an empty text; two lines "a" and "b" give "a\r\nb\r\n".
    QString text;
    TextLines::forEach(bytes, [&text](QByteArrayView line) {
        AnsiCodec::decodePreservingAppend(line.data(), line.size(), text);
        text += QLatin1String("\r\n");
    });
    return text;
}

// Bichiku.csv of the new set, by the program's own export, into the staging folder.
void stageStockpileCsv(const UpdateJournal& journal, const QString& selection,
                       const std::shared_ptr<const RecordSet>& database) {
    // The scratch folder acts as a small app folder inside staging; it is cleared first so files
    // of an earlier run cannot mix in.
    const QString scratch = journal.stagedPath(QStringLiteral("csv"));
    QDir(scratch).removeRecursively();
    // Data is made because the export writes its file into Data under the folder it is given.
    if (!QDir().mkpath(scratch + QStringLiteral("/Data")))
        throw UpdateError(UpdateError::Kind::Disk, QStringLiteral("作業用フォルダーを作れませんでした: ") +
                                                       QDir::toNativeSeparators(scratch));
    try {
        // The store points at the scratch folder, so the export writes there and not into the live
        // one.
        DataStore store{AppFolder(scratch)};
        StockpileCsv::exportRecords(store, selection, database, 0);
    } catch (const FileError& e) {
        throw stagingError(e);
    }
    const QString made = AppFolder(scratch).path(QStringLiteral("\\Data\\Bichiku.csv"));
    const QString staged = journal.stagedPath(QStringLiteral("Bichiku.csv"));
    // QFile::rename does not replace an existing file, so an older staged copy is removed first.
    QFile::remove(staged);
    if (!QFile::rename(made, staged))
        throw UpdateError(UpdateError::Kind::Disk, QStringLiteral("作業用ファイルに書き込めませんでした: ") +
                                                       QDir::toNativeSeparators(staged));
    // The scratch folder is dropped once its file has been moved out.
    QDir(scratch).removeRecursively();
}

} // namespace

EditionStaging::Staged EditionStaging::stage(const AppFolder& folder, const UpdateJournal& journal,
                                             const std::shared_ptr<const RecordSet>& newDatabase,
                                             const QDate& newEdition) {
    Staged staged;
    const auto live = [&folder](const char* relative) { return folder.path(QLatin1String(relative)); };

    // A set that cannot be read names no codes: the ticks then stay as they are.
    std::shared_ptr<const RecordSet> oldDatabase;
    try {
        oldDatabase =
            DataStore::load(folder.path(DataSetLayout::folderPath(DataSetLayout::File::Database))).set;
    } catch (const FileError&) {
    }

    QByteArray selection;
    const QString selectionPath = live("\\Data\\Checked.txt");
    // A missing selection file counts as an empty selection; one that exists but cannot be read
    // stops the staging.
    if (QFileInfo::exists(selectionPath)) {
        try {
            selection = TextLines::readBytes(selectionPath);
        } catch (const FileError&) {
            throw UpdateError(UpdateError::Kind::Disk,
                              QStringLiteral("備蓄の登録ファイルを読み込めませんでした: ") +
                                  QDir::toNativeSeparators(selectionPath));
        }
    }
    // Migration needs both the old keys and some selection; an unchanged result stages nothing and
    // Checked.txt stays as it is.
    if (oldDatabase && !selection.isEmpty()) {
        staged.ticks = TickMigration::migrate(selection, *oldDatabase, *newDatabase);
        if (staged.ticks.changed()) {
            // The CSV below is made from the migrated ticks.
            selection = staged.ticks.bytes;
            writeStaged(journal, QStringLiteral("Checked.txt"), selection);
            staged.entries.append({QStringLiteral("Checked.txt"), selectionPath, false});
        }
    }
    const QString csvPath = live("\\Data\\Bichiku.csv");
    // An existing CSV is remade even when the selection is empty, so it always matches the new
    // set.
    if (!selection.isEmpty() || QFileInfo::exists(csvPath)) {
        stageStockpileCsv(journal, selectionText(selection), newDatabase);
        staged.entries.append({QStringLiteral("Bichiku.csv"), csvPath, false});
    }

    // The summary describes the edition before this one; the same edition again keeps it.
    const auto stageFile = [&](DataSetLayout::File file, const QByteArray& bytes) {
        writeStaged(journal, DataSetLayout::fileName(file), bytes);
        staged.entries.append(
            {DataSetLayout::fileName(file), folder.path(DataSetLayout::folderPath(file)), false});
    };
    const QDate oldEdition = EditionDate::of(folder);
    // Staged when the old set was readable and its edition differs from the new one or is unknown:
    // importing the same valid edition again leaves the summary alone.
    if (oldDatabase && !(oldEdition.isValid() && oldEdition == newEdition)) {
        stageFile(DataSetLayout::File::PreviousEdition,
                  EditionSummary::fromDatabase(*oldDatabase, oldEdition).toBytes());
    }
    // The edition file is always staged.
    stageFile(DataSetLayout::File::Edition, EditionDate::toBytes(newEdition));
    return staged;
}
