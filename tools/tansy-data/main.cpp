// tansy-data: turns an edition of the national drug price list into Tansy's data folder, or into
// the tree that Tansy's online update downloads from a web server.
#include "pricelist/DataBuilder.h"
#include "pricelist/PriceListError.h"
#include "reading/NameReader.h"
#include "store/AtomicFile.h"
#include "store/EditionSignature.h"
#include "store/FileError.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>
#include <stdexcept>
#ifndef Q_OS_WIN
#include <sys/stat.h>
#endif

namespace {

// Exit codes, matching the list at the end of the help text: callers and scripts tell a bad
// command line (2) apart from a failed build (1).
constexpr int kOk = 0;
constexpr int kFailure = 1;
constexpr int kUsage = 2;

// Printed to stdout whenever --help or -h appears anywhere among the arguments, before the command
// is even looked at.
const char* const kHelp =
    "使い方 / Usage:\n"
    "  tansy-data build   --price-list FILE... [--generic-info FILE] [--previous FOLDER]\n"
    "                     [--date YYYY-MM-DD] --out DIR\n"
    "  tansy-data publish --price-list FILE... [--generic-info FILE] [--previous FOLDER]\n"
    "                     [--date YYYY-MM-DD] [--sign KEY] --out ROOT\n"
    "  tansy-data keygen  --out DIR\n"
    "  tansy-data --help\n"
    "\n"
    "build   薬価基準収載品目リストから Tansy のデータを作ります。DIR に Data（data1.txt と\n"
    "        並べ替えた 3 つの索引ファイル、data2.txt）と HTML\\Topic.html を書きます。\n"
    "        Builds Tansy's data from the drug price list: DIR gets Data (data1.txt, its three\n"
    "        sorted index files, data2.txt) and HTML/Topic.html.\n"
    "publish オンラインアップデートが読むツリーを ROOT/bookdata/tansy/ に書きます（200908/ と\n"
    "        testdir/ に data1.txt、data2.txt、topic.html、integrity.txt、文書一覧 update.cgi）。\n"
    "        ROOT を静的 Web サーバー（python3 -m http.server、nginx）で公開してください。\n"
    "        Writes the tree the online update reads into ROOT/bookdata/tansy/ (200908/ and\n"
    "        testdir/ with data1.txt, data2.txt, topic.html, integrity.txt; the document list\n"
    "        update.cgi). Serve ROOT with any static web server.\n"
    "keygen  発行元の鍵の組を DIR に作ります: tansy-publisher.key（秘密鍵。外に出さないこと）と\n"
    "        tansy-publisher.pub（公開鍵。プログラムの Keys フォルダーに置きます）。\n"
    "        Makes the publisher's key pair in DIR: tansy-publisher.key (private, keep it\n"
    "        secret) and tansy-publisher.pub (public, goes into the program's Keys folder).\n"
    "\n"
    "  --price-list FILE...  薬価基準収載品目リスト: .xlsx（複数可）または CSV（UTF-8 / Shift_JIS）\n"
    "                        the price list: .xlsx workbooks (one or several) or CSV\n"
    "  --generic-info FILE   後発医薬品に関する情報（任意） / the generic-information list (optional)\n"
    "  --previous FOLDER     前回のデータ（お知らせに追加・削除・薬価変更の数を書きます）\n"
    "                        the previous data, for the added/removed/repriced counts of the news\n"
    "  --date YYYY-MM-DD     版の日付（省略時はファイル名から） / edition date (default: from the file "
    "name)\n"
    "  --sign KEY            検証用一覧に署名します（keygen の秘密鍵） / signs the integrity\n"
    "                        lists with the private key from keygen\n"
    "  --out DIR|ROOT        出力先。全部書けたときだけ置き換わります。\n"
    "                        output folder; replaced only when everything was written\n"
    "\n"
    "終了コード / exit codes: 0 成功 ok, 1 失敗 failure, 2 使い方の誤り usage error\n";

// Writes the message and a pointer to --help to stderr and returns kUsage, so each parse error in
// main can be a single `return usage(...)`.
int usage(const QString& message) {
    QTextStream err(stderr);
    err << "tansy-data: " << message << "\n"
        << "tansy-data --help で使い方を表示します / see tansy-data --help\n";
    return kUsage;
}

// The key pair, never over an existing key.
int keygen(const QString& dir) {
    const QString privatePath = QDir(dir).filePath(QStringLiteral("tansy-publisher.key"));
    const QString publicPath = QDir(dir).filePath(QStringLiteral("tansy-publisher.pub"));
    QTextStream err(stderr);
    // Either file existing is enough to refuse, so a new private key is never paired with an older
    // public key left in the folder.
    if (QFileInfo::exists(privatePath) || QFileInfo::exists(publicPath)) {
        err << "tansy-data: " << QStringLiteral("鍵がもうあります。上書きしません / a key exists already: ")
            << QDir::toNativeSeparators(privatePath) << "\n";
        return kFailure;
    }
    try {
        // mkpath creates every missing parent folder; turning its failure into a FileError sends
        // it through the same "cannot write" report as a failed file write.
        if (!QDir().mkpath(dir))
            throw FileError(FileError::Kind::Unwritable, dir);
        const EditionSignature::KeyPair pair = EditionSignature::generate();
#ifndef Q_OS_WIN
        // The private key is never readable by others, not even while it is being written.
        const mode_t mask = ::umask(077);
        AtomicFile::write(privatePath, pair.privatePem);
        ::umask(mask);
#else
        AtomicFile::write(privatePath, pair.privatePem);
#endif
        // Narrows the file to owner read and write afterwards as well; on Windows this call is the
        // only restriction applied.
        QFile::setPermissions(privatePath, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        // The public key is meant to be handed out, so it is written with the ordinary umask.
        AtomicFile::write(publicPath, pair.publicPem);
    } catch (const FileError& e) {
        // FileError carries the path that failed, which may be the folder or either key file.
        err << "tansy-data: " << QStringLiteral("書き込めません / cannot write: ")
            << QDir::toNativeSeparators(e.path()) << "\n";
        return kFailure;
    } catch (const std::exception& e) {
        err << "tansy-data: " << QString::fromUtf8(e.what()) << "\n";
        return kFailure;
    }
    // On success the two paths go to stdout, private key first, one per line.
    QTextStream(stdout) << QDir::toNativeSeparators(privatePath) << "\n"
                        << QDir::toNativeSeparators(publicPath) << "\n";
    return kOk;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // mid(1) drops the program name, so args[0] is the command.
    const QStringList args = app.arguments().mid(1);
    QTextStream out(stdout);
    if (args.isEmpty())
        return usage(QStringLiteral("コマンドがありません / no command"));
    // --help anywhere wins, e.g. "build --out x -h" prints the help and exits 0 without building.
    if (args.contains(QStringLiteral("--help")) || args.contains(QStringLiteral("-h"))) {
        out << kHelp;
        return kOk;
    }
    const QString command = args.first();
    if (command == QLatin1String("keygen")) {
        // keygen takes exactly "keygen --out DIR"; any other argument, or a missing DIR, is a
        // usage error.
        if (args.size() != 3 || args[1] != QLatin1String("--out"))
            return usage(QStringLiteral("keygen --out DIR"));
        return keygen(args[2]);
    }
    if (command != QLatin1String("build") && command != QLatin1String("publish"))
        return usage(QStringLiteral("不明なコマンド / unknown command: %1").arg(command));

    DataBuilder::Options options;
    QString outDir;
    for (int i = 1; i < args.size(); ++i) {
        const QString& a = args[i];
        // Returns the argument after the current option and advances i past it. It returns an
        // empty string when there is none or when the next one starts with "--", e.g. "--out
        // --date" gives an empty value, which the checks below report as a usage error.
        auto value = [&]() -> QString {
            if (i + 1 >= args.size() || args[i + 1].startsWith(QLatin1String("--")))
                return QString();
            return args[++i];
        };
        if (a == QLatin1String("--price-list")) {
            // Takes every following argument up to the next "--" option, so "--price-list a.xlsx
            // b.xlsx --out d" adds two files; a repeated --price-list appends more rather than
            // replacing them.
            while (i + 1 < args.size() && !args[i + 1].startsWith(QLatin1String("--")))
                options.priceLists.append(args[++i]);
        } else if (a == QLatin1String("--generic-info")) {
            options.genericInfo = value();
            if (options.genericInfo.isEmpty())
                return usage(
                    QStringLiteral("--generic-info にファイルがありません / --generic-info needs a file"));
        } else if (a == QLatin1String("--previous")) {
            // Single-value options simply overwrite, so when one is repeated the last occurrence
            // wins.
            options.previous = value();
            if (options.previous.isEmpty())
                return usage(QStringLiteral("--previous にフォルダがありません / --previous needs a folder"));
        } else if (a == QLatin1String("--date")) {
            const QString text = value();
            // A missing value gives an empty string, which fails ISO parsing just like a malformed
            // date does, so both end in the same usage error.
            options.edition = QDate::fromString(text, Qt::ISODate);
            if (!options.edition.isValid())
                return usage(
                    QStringLiteral("--date は YYYY-MM-DD で指定してください / --date needs YYYY-MM-DD"));
        } else if (a == QLatin1String("--sign") && command == QLatin1String("publish")) {
            const QString key = value();
            if (key.isEmpty())
                return usage(QStringLiteral("--sign に鍵のファイルがありません / --sign needs a key file"));
            QFile file(key);
            if (!file.open(QIODevice::ReadOnly))
                return usage(QStringLiteral("鍵のファイルを読めません / cannot read the key: %1").arg(key));
            // Only the first 64 KiB of the key file are read; the key text is handed to the
            // builder as raw bytes.
            options.signingKey = file.read(64 * 1024);
        } else if (a == QLatin1String("--out")) {
            outDir = value();
            if (outDir.isEmpty())
                return usage(QStringLiteral("--out にフォルダがありません / --out needs a folder"));
        } else {
            return usage(QStringLiteral("不明な引数 / unknown argument: %1").arg(a));
        }
    }
    // The required options are checked only after the whole argument list is parsed, so they may
    // appear in any order.
    if (options.priceLists.isEmpty())
        return usage(QStringLiteral("--price-list がありません / --price-list is required"));
    if (outDir.isEmpty())
        return usage(QStringLiteral("--out がありません / --out is required"));

    try {
        const NameReader reader;
        // build and publish take the same options and reader and differ only in the output they
        // write; both return the Summary reported below.
        const DataBuilder::Summary s = command == QLatin1String("build")
                                           ? DataBuilder::build(options, reader, outDir)
                                           : DataBuilder::publish(options, reader, outDir);
        // Reports the output folder, the edition date in ISO form, the record count and the group
        // count in Japanese, all on one line of stdout.
        out << QStringLiteral("%1: %2 版、%3 品目（%4 成分）")
                   .arg(outDir, s.edition.toString(Qt::ISODate))
                   .arg(s.records)
                   .arg(s.groups);
        // The expired count is appended only when it is positive, and the change counts only when
        // the summary holds them.
        if (s.expired > 0)
            out << QStringLiteral("、経過措置の期限切れ %1 品目は検索に出しません").arg(s.expired);
        if (s.changes)
            out << QStringLiteral("、追加 %1・削除 %2・薬価変更 %3")
                       .arg(s.changes->added)
                       .arg(s.changes->removed)
                       .arg(s.changes->repriced);
        out << "\n";
        return kOk;
    } catch (const PriceListError& e) {
        QTextStream(stderr) << "tansy-data: " << e.message() << "\n";
    } catch (const std::exception& e) {
        QTextStream(stderr) << "tansy-data: " << QString::fromUtf8(e.what()) << "\n";
    }
    return kFailure;
}
