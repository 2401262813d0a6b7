/*
 * Tests that FileErrorMessage::text turns a FileError or a DatabaseHealth::Damaged into the
 * message for the task at hand. A FileError carries a subject, a kind, a path and a detail, or is
 * made by outOfSpace. The same error reads differently per Task, and most messages show the
 * native-separator form of the path. The paths come from the helpers and are never opened, so no
 * file system state is needed.
 */
#include "store/DatabaseHealth.h"
#include "store/FileError.h"
#include "store/FileErrorMessage.h"

#include <QDir>
#include <QTest>

namespace {

using Task = FileErrorMessage::Task;
using Subject = FileError::Subject;
using Kind = FileError::Kind;

// A path as the readers name it; never opened.
QString dataPath(const QString& name) {
    // Forward slashes here, so an expected text must go through shown() to match the path the
    // message prints.
    return QStringLiteral("C:/Tansy/Data/") + name;
}

QString shown(const QString& name) {
    // QDir::toNativeSeparators gives backslashes on Windows and leaves the path unchanged
    // elsewhere, so the expected strings hold on either platform.
    return QDir::toNativeSeparators(dataPath(name));
}

// Shared last line of the search messages about a missing or broken data file; those rows append
// it after a CRLF.
const QString kUpdateAdvice =
    QStringLiteral("メニューの「インターネットでデータ更新」でデータを更新してください。");

} // namespace

// These declarations let the enums serve as test-data columns and QFETCH targets.
Q_DECLARE_METATYPE(Task)
Q_DECLARE_METATYPE(Subject)
Q_DECLARE_METATYPE(Kind)
Q_DECLARE_METATYPE(DatabaseHealth::Fault)

class TestFileErrorMessage : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each subject, and a full disk, a missing right and a missing file, read as the task needs.
    void messageBySubject_data() {
        QTest::addColumn<Task>("task");
        QTest::addColumn<Subject>("subject");
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<bool>("full");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("expected");

        // Search names only the bare file name for the database and the index, and Missing and
        // Malformed read the same there.
        QTest::newRow("search, database missing")
            << Task::Search << Subject::Database << Kind::Missing << false << QStringLiteral("data1.txt")
            << QStringLiteral("データファイル「data1.txt」が見つからないか、壊れています。\r\n") +
                   kUpdateAdvice;
        QTest::newRow("search, index malformed")
            << Task::Search << Subject::Index << Kind::Malformed << false << QStringLiteral("data1o.txt")
            << QStringLiteral("データファイル「data1o.txt」が見つからないか、壊れています。\r\n") +
                   kUpdateAdvice;
        // Other subjects during search fall back to a plain unreadable message with the full shown
        // path on the next line; Unknown reads like Selection.
        QTest::newRow("search, selection unreadable")
            << Task::Search << Subject::Selection << Kind::Unreadable << false
            << QStringLiteral("Checked.txt")
            << QStringLiteral("ファイル「Checked.txt」を読み込めませんでした。\r\n") +
                   shown(QStringLiteral("Checked.txt"));
        QTest::newRow("search, subject unknown")
            << Task::Search << Subject::Unknown << Kind::Unreadable << false << QStringLiteral("other.txt")
            << QStringLiteral("ファイル「other.txt」を読み込めませんでした。\r\n") +
                   shown(QStringLiteral("other.txt"));
        // The detail page joins lines with \n where search uses \r\n, so each task keeps its own
        // line ending.
        QTest::newRow("detail page, database missing")
            << Task::ShowGroup << Subject::Database << Kind::Missing << false << QStringLiteral("data1.txt")
            << QStringLiteral("データファイルを読み込めませんでした。\n%1\n\n"
                              "メインメニューからデータの更新を行ってください。")
                   .arg(shown(QStringLiteral("data1.txt")));
        QTest::newRow("detail page, document table unreadable")
            << Task::ShowGroup << Subject::DocumentTable << Kind::Unreadable << false
            << QStringLiteral("data2.txt")
            << QStringLiteral("ファイルを読み込めませんでした。\n%1").arg(shown(QStringLiteral("data2.txt")));
        QTest::newRow("registration, selection unreadable")
            << Task::ReadRegistration << Subject::Selection << Kind::Unreadable << false
            << QStringLiteral("Checked.txt")
            << QStringLiteral("備蓄の登録ファイルを読み込めませんでした。\n%1\n\n登録は行われていません。")
                   .arg(shown(QStringLiteral("Checked.txt")));
        QTest::newRow("registration, no right to write the selection")
            << Task::SaveRegistration << Subject::Selection << Kind::Unwritable << false
            << QStringLiteral("Checked.txt")
            << QStringLiteral("備蓄の登録を保存できませんでした。\n%1\n\n"
                              "これまでの登録はそのまま残っています。チェックはそのままですので、"
                              "原因を取り除いてから、もう一度「登録する」を押してください。")
                   .arg(shown(QStringLiteral("Checked.txt")));
        QTest::newRow("registration, stockpile CSV open elsewhere")
            << Task::ExportRegistered << Subject::StockpileCsv << Kind::Unwritable << false
            << QStringLiteral("Bichiku.csv")
            << QStringLiteral("備蓄一覧のCSVファイルを書き込めませんでした。\n%1\n\n"
                              "表計算ソフトなどでこのファイルを開いている場合は閉じてから、"
                              "もう一度「登録する」を押してください。\n"
                              "備蓄の登録は保存されています。")
                   .arg(shown(QStringLiteral("Bichiku.csv")));
        QTest::newRow("registration, database missing for the CSV")
            << Task::ExportRegistered << Subject::Database << Kind::Missing << false
            << QStringLiteral("data1.txt")
            << QStringLiteral("データファイルを読み込めなかったため、備蓄一覧のCSVファイルを作成できま"
                              "せんでした。\n%1\n\n備蓄の登録は保存されています。")
                   .arg(shown(QStringLiteral("data1.txt")));
        // An empty expected text: for a missing database during the CSV refresh, text() must
        // return an empty string.
        QTest::newRow("new data, database missing: the screens say so")
            << Task::RefreshStockpileCsv << Subject::Database << Kind::Missing << false
            << QStringLiteral("data1.txt") << QString();
        QTest::newRow("new data, stockpile CSV unwritable")
            << Task::RefreshStockpileCsv << Subject::StockpileCsv << Kind::Unwritable << false
            << QStringLiteral("Bichiku.csv")
            << QStringLiteral("備蓄一覧のCSVファイルを最新の内容にできませんでした。\r\n%1\r\n\r\n"
                              "備蓄の登録はそのまま残っています。次に起動したときに、もう一度作成します。")
                   .arg(shown(QStringLiteral("Bichiku.csv")));
        // Here the full shown path goes inside the quotation marks, not the bare file name.
        QTest::newRow("stockpile list, database missing")
            << Task::ShowStockpile << Subject::Database << Kind::Missing << false
            << QStringLiteral("data1.txt")
            << QStringLiteral("備蓄一覧を表示できません。データファイル「%1」が見つからないか、読み込めません"
                              "でした。\r\nメインメニューからデータの更新を行ってください。")
                   .arg(shown(QStringLiteral("data1.txt")));
        QTest::newRow("stockpile list, selection unreadable")
            << Task::ShowStockpile << Subject::Selection << Kind::Unreadable << false
            << QStringLiteral("Checked.txt")
            << QStringLiteral("備蓄一覧を表示できません。ファイル「%1」を読み込めませんでした。")
                   .arg(shown(QStringLiteral("Checked.txt")));
        QTest::newRow("settings, pharmacy file unreadable")
            << Task::ReadPharmacy << Subject::PharmacyFile << Kind::Unreadable << false
            << QStringLiteral("Name.txt")
            << QStringLiteral("保険薬局名・連絡先のファイルを読み込めませんでした。\r\n") +
                   shown(QStringLiteral("Name.txt"));
        QTest::newRow("settings, no right to write the pharmacy file")
            << Task::SavePharmacy << Subject::PharmacyFile << Kind::Unwritable << false
            << QStringLiteral("Name.txt")
            << QStringLiteral("保険薬局名・連絡先を保存できませんでした。\r\n以前の登録内容はそのまま残って"
                              "います。\r\n") +
                   shown(QStringLiteral("Name.txt"));
        QTest::newRow("print, print file unwritable")
            << Task::MakePrintData << Subject::PrintFile << Kind::Unwritable << false
            << QStringLiteral("Print.txt")
            << QStringLiteral("印刷データを作成できませんでした。\n%1")
                   .arg(shown(QStringLiteral("Print.txt")));
        // full picks the outOfSpace factory, so this row's subject and kind columns are not used
        // and the message names no path.
        QTest::newRow("update, disk full")
            << Task::StoreUpdate << Subject::Unknown << Kind::Unwritable << true
            << QStringLiteral("data1.txt")
            << QStringLiteral("ディスクの空き容量が足りないため、新しいデータを保存できませんでした。"
                              "空き容量を増やしてから、もう一度アップデートしてください。");
        // The same Unwritable store error without a full disk names the path after a colon.
        QTest::newRow("update, no right to write")
            << Task::StoreUpdate << Subject::Unknown << Kind::Unwritable << false
            << QStringLiteral("data1.txt")
            << QStringLiteral("作業用ファイルに書き込めませんでした: ") + shown(QStringLiteral("data1.txt"));
        // The only row with an empty file, so its path is empty and its detail appears verbatim in
        // parentheses.
        QTest::newRow("import, reading dictionary missing")
            << Task::StageData << Subject::Readings << Kind::Unreadable << false << QString()
            << QStringLiteral("読み仮名の辞書を開けませんでした（no dictionary）。");
    }
    void messageBySubject() {
        QFETCH(Task, task);
        QFETCH(Subject, subject);
        QFETCH(Kind, kind);
        QFETCH(bool, full);
        QFETCH(QString, file);
        QFETCH(QString, expected);
        // Rows with a file get the detail "denied", which none of their expected texts contain, so
        // those messages leave the detail out; only the empty-file row gets "no dictionary".
        const QString path = file.isEmpty() ? QString() : dataPath(file);
        const QString detail = file.isEmpty() ? QStringLiteral("no dictionary") : QStringLiteral("denied");
        // outOfSpace takes only a path and a detail; its kind is Unwritable, as
        // outOfSpaceIsAWriteThatFailed shows.
        const FileError error =
            full ? FileError::outOfSpace(path, detail) : FileError(subject, kind, path, detail);
        QCOMPARE(FileErrorMessage::text(task, error), expected);
    }

    // A damaged data set is told apart from a missing one, by what is wrong with it.
    void damagedDataSet_data() {
        QTest::addColumn<DatabaseHealth::Fault>("fault");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("what");
        QTest::newRow("empty") << DatabaseHealth::Fault::Empty << QStringLiteral("data1.txt")
                               << QStringLiteral("データファイル「data1.txt」が空です。");
        QTest::newRow("undecodable") << DatabaseHealth::Fault::Undecodable << QStringLiteral("data1.txt")
                                     << QStringLiteral(
                                            "データファイル「data1.txt」が壊れていて読み取れません。");
        // OutOfStep names the index file and the database it should match.
        QTest::newRow("out of step") << DatabaseHealth::Fault::OutOfStep << QStringLiteral("data1n.txt")
                                     << QStringLiteral(
                                            "データファイル「data1n.txt」の内容が「data1.txt」と合って"
                                            "いません（壊れているか、更新が途中です）。");
    }
    void damagedDataSet() {
        QFETCH(DatabaseHealth::Fault, fault);
        QFETCH(QString, file);
        QFETCH(QString, what);
        const DatabaseHealth::Damaged damaged(fault, dataPath(file), QStringLiteral("line 3"));
        // Each damage message is the fault sentence, then the search consequence and the update
        // advice, joined by CRLF.
        QCOMPARE(FileErrorMessage::text(Task::Search, damaged),
                 what + QStringLiteral("\r\nデータが壊れているため、正しく検索できません。\r\n") +
                     kUpdateAdvice);
    }

    // Whatever the task, the user learns which file failed (the stockpile CSV refresh after new
    // data leaves a missing database to the screens, and is left out here).
    void everyTaskNamesTheFile() {
        // Selection and Unwritable are used for every task, including tasks that never write the
        // selection, so the check is only that the name appears.
        const FileError error(Subject::Selection, Kind::Unwritable, dataPath(QStringLiteral("Checked.txt")),
                              QStringLiteral("denied"));
        // Each integer from 0 through DataStep is cast to Task, so the loop covers the tasks whose
        // values lie in that range.
        for (int t = 0; t <= static_cast<int>(Task::DataStep); ++t) {
            const QString text = FileErrorMessage::text(static_cast<Task>(t), error);
            // On failure the task number and the text it produced are printed.
            QVERIFY2(text.contains(QStringLiteral("Checked.txt")), qPrintable(QString::number(t) + text));
        }
    }

    // The full disk is told by the writer, so the message does not guess it from the reason.
    void outOfSpaceIsAWriteThatFailed() {
        const FileError full =
            FileError::outOfSpace(dataPath(QStringLiteral("data1.txt")), QStringLiteral("x"));
        QVERIFY(full.isOutOfSpace());
        QCOMPARE(full.kind(), Kind::Unwritable);
        // The plain two-argument constructor never marks a full disk, even with Unwritable, so
        // isOutOfSpace comes only from the factory.
        QVERIFY(!FileError(Kind::Unwritable, dataPath(QStringLiteral("data1.txt"))).isOutOfSpace());
    }
};

QTEST_GUILESS_MAIN(TestFileErrorMessage)
#include "test_fileerrormessage.moc"
