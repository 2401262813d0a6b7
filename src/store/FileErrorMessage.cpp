/*
 * Turns a FileError into the user's message for the task the caller names. text() picks a message
 * per task; for some tasks the error's subject, or its concrete type for search, further picks
 * between a data-set text with update advice and a plain text with the file's path. Helpers build
 * the shared parts: the native path, the bare file name, the advice lines and the exit notice.
 */
#include "store/FileErrorMessage.h"

#include "store/DatabaseHealth.h"

#include <QDir>
#include <QFileInfo>

namespace {

// The full path with the system's separators, as each message shows it.
QString shown(const FileError& e) {
    return QDir::toNativeSeparators(e.path());
}

// The file the user should know about, without the folder.
QString fileName(const FileError& e) {
    return QFileInfo(e.path()).fileName();
}

bool isDataSet(const FileError& e) {
    return e.subject() == FileError::Subject::Database || e.subject() == FileError::Subject::Index;
}

const QString kUpdateAdvice =
    QStringLiteral("メニューの「インターネットでデータ更新」でデータを更新してください。");
const QString kMainMenuUpdate = QStringLiteral("メインメニューからデータの更新を行ってください。");

// The fault picks the first sentence; every fault then gets the same note that searches are wrong
// and the update advice.
QString damage(const DatabaseHealth::Damaged& e) {
    const QString name = fileName(e);
    QString what;
    switch (e.fault()) {
    case DatabaseHealth::Fault::Empty:
        what = QStringLiteral("データファイル「") + name + QStringLiteral("」が空です。");
        break;
    case DatabaseHealth::Fault::Undecodable:
        what = QStringLiteral("データファイル「") + name + QStringLiteral("」が壊れていて読み取れません。");
        break;
    case DatabaseHealth::Fault::OutOfStep:
        what = QStringLiteral("データファイル「") + name +
               QStringLiteral("」の内容が「data1.txt」と合っていません（壊れているか、更新が途中です）。");
        break;
    }
    return what + QStringLiteral("\r\nデータが壊れているため、正しく検索できません。\r\n") + kUpdateAdvice;
}

QString search(const FileError& e) {
    // A Damaged error is checked before the subject, since it would otherwise get the plain
    // data-set text below when its subject is the database or an index.
    if (const auto* damaged = dynamic_cast<const DatabaseHealth::Damaged*>(&e))
        return damage(*damaged);
    if (isDataSet(e))
        return QStringLiteral("データファイル「") + fileName(e) +
               QStringLiteral("」が見つからないか、壊れています。\r\n") + kUpdateAdvice;
    // Files other than the data set are named and then shown with their full path, without update
    // advice.
    return QStringLiteral("ファイル「") + fileName(e) + QStringLiteral("」を読み込めませんでした。\r\n") +
           shown(e);
}

QString showGroup(const FileError& e) {
    // These texts break lines with LF alone, unlike the CR LF of the search texts.
    if (e.subject() == FileError::Subject::Database)
        return QStringLiteral("データファイルを読み込めませんでした。\n%1\n\n").arg(shown(e)) +
               kMainMenuUpdate;
    return QStringLiteral("ファイルを読み込めませんでした。\n%1").arg(shown(e));
}

QString showStockpile(const FileError& e) {
    if (e.subject() == FileError::Subject::Database)
        return QStringLiteral("備蓄一覧を表示できません。データファイル「") + shown(e) +
               QStringLiteral("」が見つからないか、読み込めませんでした。\r\n") + kMainMenuUpdate;
    return QStringLiteral("備蓄一覧を表示できません。ファイル「") + shown(e) +
           QStringLiteral("」を読み込めませんでした。");
}

// The registration is saved before the export starts, so both texts say it stands.
QString exportRegistered(const FileError& e) {
    // Only a StockpileCsv error means writing the CSV failed; any other error is reported as the
    // data file that could not be read.
    if (e.subject() == FileError::Subject::StockpileCsv)
        return QStringLiteral("備蓄一覧のCSVファイルを書き込めませんでした。\n%1\n\n"
                              "表計算ソフトなどでこのファイルを開いている場合は閉じてから、"
                              "もう一度「登録する」を押してください。\n"
                              "備蓄の登録は保存されています。")
            .arg(shown(e));
    return QStringLiteral("データファイルを読み込めなかったため、備蓄一覧のCSVファイルを作成できま"
                          "せんでした。\n%1\n\n"
                          "備蓄の登録は保存されています。")
        .arg(shown(e));
}

QString unstaged(const FileError& e) {
    return QStringLiteral("作業用ファイルに書き込めませんでした: ") + shown(e);
}

// The import makes the kana columns with the converter's readings.
QString stageData(const FileError& e) {
    if (e.subject() == FileError::Subject::Readings)
        return QStringLiteral("読み仮名の辞書を開けませんでした（%1）。").arg(e.detail());
    return unstaged(e);
}

// The task's sentence, the path, then a notice that the program ends.
QString refusal(const QString& what, const FileError& e) {
    return what + QStringLiteral("\r\n") + shown(e) + QStringLiteral("\r\nプログラムを終了します。");
}

} // namespace

QString FileErrorMessage::diskFull() {
    return QStringLiteral("ディスクの空き容量が足りないため、新しいデータを保存できませんでした。"
                          "空き容量を増やしてから、もう一度アップデートしてください。");
}

// Each task returns its own text; a task not handled by any case falls through to the empty text
// at the end.
QString FileErrorMessage::text(Task task, const FileError& e) {
    switch (task) {
    case Task::PrepareAppFolder:
        return refusal(QStringLiteral("アプリケーションフォルダを用意できませんでした。"), e);
    case Task::Start:
        return refusal(QStringLiteral("必要なファイルを読み込めませんでした。"), e);
    case Task::Search:
        return search(e);
    case Task::ShowGroup:
        return showGroup(e);
    case Task::ReadRegistration:
        return QStringLiteral("備蓄の登録ファイルを読み込めませんでした。\n%1\n\n登録は行われていません。")
            .arg(shown(e));
    case Task::SaveRegistration:
        return QStringLiteral("備蓄の登録を保存できませんでした。\n%1\n\n"
                              "これまでの登録はそのまま残っています。チェックはそのままですので、"
                              "原因を取り除いてから、もう一度「登録する」を押してください。")
            .arg(shown(e));
    case Task::ExportRegistered:
        return exportRegistered(e);
    case Task::RefreshStockpileCsv:
        // Without a readable database the screens report the damage themselves.
        if (e.subject() == FileError::Subject::Database)
            return QString();
        return QStringLiteral("備蓄一覧のCSVファイルを最新の内容にできませんでした。\r\n%1\r\n\r\n"
                              "備蓄の登録はそのまま残っています。次に起動したときに、もう一度"
                              "作成します。")
            .arg(shown(e));
    case Task::ShowStockpile:
        return showStockpile(e);
    case Task::ReadSelection:
        return QStringLiteral("備蓄の登録ファイルを読み込めませんでした。\n%1").arg(shown(e));
    case Task::SaveCsv:
        return QStringLiteral("CSVファイルを保存できませんでした。\n%1\n\n%2").arg(shown(e), e.detail());
    case Task::SavePdf:
        return QStringLiteral("PDFファイルを保存できませんでした。\n%1\n\n%2").arg(shown(e), e.detail());
    case Task::ReadStockpile:
        return QStringLiteral("備蓄データを読み込めませんでした。\n%1").arg(shown(e));
    case Task::MakePrintData:
        return QStringLiteral("印刷データを作成できませんでした。\n%1").arg(shown(e));
    case Task::ShowReview:
        return QStringLiteral("備蓄の見直しを表示できません。ファイル「%1」を読み込めませんでした。")
            .arg(shown(e));
    case Task::ReadPreviousEdition:
        return QStringLiteral("前の版の記録「%1」を読み込めませんでした（%2）。比較できません。")
            .arg(shown(e), e.detail().isEmpty() ? QString::fromUtf8(e.what()) : e.detail());
    case Task::SaveReviewSettings:
        return QStringLiteral("設定を保存できませんでした。\n%1").arg(shown(e));
    case Task::ExportReview:
        return QStringLiteral("CSVファイルを書き出せませんでした。ファイル「%1」に書き込めません。")
            .arg(shown(e));
    case Task::ReadPharmacy:
        return QStringLiteral("保険薬局名・連絡先のファイルを読み込めませんでした。\r\n") + shown(e);
    case Task::SavePharmacy:
        return QStringLiteral("保険薬局名・連絡先を保存できませんでした。\r\n以前の登録内容はそのまま残ってい"
                              "ます。\r\n") +
               shown(e);
    case Task::SaveServerSetting:
        return QStringLiteral("アップデートサーバーの設定を保存できませんでした。\r\n"
                              "以前の設定はそのまま残っています。\r\n") +
               shown(e);
    case Task::StoreUpdate:
        // Only an error made by FileError::outOfSpace gets the full-disk text; any other write
        // failure names the working file.
        return e.isOutOfSpace() ? diskFull() : unstaged(e);
    case Task::StageData:
        return stageData(e);
    case Task::DataStep:
        return QStringLiteral("ファイルを読み書きできませんでした: ") + shown(e);
    }
    return QString();
}
