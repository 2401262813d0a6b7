/*
 * Reads the program's own options from the argument list into one CommandLine value. --help and
 * --version stop the scan at once. Flags and --app-folder are recorded as found. Anything else
 * with two dashes must be a known Qt option, and a bare word must follow some dash option, or the
 * result becomes Fail with a message. answer() prints the chosen text and turns the action into an
 * exit code.
 */
#include "shell/CommandLine.h"

#include "app/ProductInfo.h"

#include <cstdio>

namespace {

// Qt's own options that may be written with two dashes; anything else with two dashes that is
// not ours is a mistake worth reporting rather than ignoring.
bool isQtOption(const QString& name) {
    // Names are compared without the leading dashes and without any "=value" part.
    static const char* const kQt[] = {"platform",      "platformpluginpath",
                                      "platformtheme", "plugin",
                                      "style",         "stylesheet",
                                      "reverse",       "session",
                                      "display",       "qwindowgeometry",
                                      "qwindowtitle",  "qwindowicon",
                                      "widgetcount",   "nograb",
                                      "dograb",        "geometry"};
    for (const char* q : kQt)
        if (name == QLatin1String(q))
            return true;
    return false;
}

} // namespace

QStringList CommandLine::fromArgv(int argc, char** argv) {
    QStringList list;
    for (int i = 0; i < argc; ++i)
        list.append(QString::fromLocal8Bit(argv[i]));
    return list;
}

CommandLine CommandLine::parse(const QStringList& arguments) {
    CommandLine c;
    // Returns a copy of c, so each failing branch can hand back its result in one statement.
    auto fail = [&c](const QString& why) {
        c.m_action = Action::Fail;
        c.m_text = why + QStringLiteral("\n使い方は tansy --help で表示します。 (See tansy --help.)\n");
        return c;
    };
    // Index 0 is the program and is skipped. A --help or --version anywhere wins only if no
    // earlier argument already failed.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& arg = arguments[i];
        if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) {
            c.m_action = Action::ShowHelp;
            c.m_text = helpText();
            return c;
        }
        if (arg == QLatin1String("--version")) {
            c.m_action = Action::ShowVersion;
            c.m_text = versionText();
            return c;
        }
        // An argument with a single dash that is not -h, such as "-platform", matches no branch
        // below and is let through as one of Qt's.
        if (arg == QLatin1String("--startup-check")) {
            c.m_startupCheck = true;
        } else if (arg == QLatin1String("--check-mode")) {
            c.m_checkMode = true;
        } else if (arg == QLatin1String("--app-folder") || arg.startsWith(QLatin1String("--app-folder="))) {
            QString value;
            // With "=", everything after the first "=" is the value, so "--app-folder=a=b" gives
            // "a=b". Without it, the next argument is taken and skipped by the loop.
            // "--app-folder=" with nothing after it, or a last argument with no value, fails.
            if (arg.contains(QLatin1Char('='))) {
                value = arg.mid(arg.indexOf(QLatin1Char('=')) + 1);
            } else if (i + 1 < arguments.size()) {
                value = arguments[++i];
            }
            if (value.isEmpty())
                return fail(QStringLiteral(
                    "--app-folder にはフォルダを指定してください。 (--app-folder needs a folder.)"));
            c.m_appFolder = value;
        } else if (arg.startsWith(QLatin1String("--"))) {
            // For "--style=fusion" the name checked is "style".
            if (!isQtOption(arg.mid(2).section(QLatin1Char('='), 0, 0)))
                return fail(QStringLiteral("不明なオプションです: ") + arg +
                            QStringLiteral(" (unknown option)"));
        } else if (!arg.startsWith(QLatin1Char('-'))) {
            // A value of one of Qt's options ("-platform offscreen") follows its option.
            const QString& previous = arguments[i - 1];
            // i > 1 keeps the program name from counting as an option. The two flags take no
            // value, so a word after them is refused. A word after "--app-folder" is never seen
            // here, because it was already consumed.
            const bool qtValue = i > 1 && previous.startsWith(QLatin1Char('-')) &&
                                 previous != QLatin1String("--startup-check") &&
                                 previous != QLatin1String("--check-mode");
            if (!qtValue)
                return fail(QStringLiteral("余分な引数です: ") + arg +
                            QStringLiteral(" (unexpected argument)"));
        }
    }
    return c;
}

QString CommandLine::versionText() {
    return ProductInfo::productName() + QStringLiteral(" (tansy) ") + ProductInfo::versionNumber() +
           QLatin1Char('\n');
}

QString CommandLine::helpText() {
    return QStringLiteral(
        "使い方: tansy [オプション]\n"
        "Usage: tansy [options]\n"
        "\n"
        "保険薬局向けの医薬品品質情報の検索ツールです。\n"
        "A reference tool for community pharmacies.\n"
        "\n"
        "  --app-folder DIR   DIR をアプリケーションフォルダ (Data, HTML, PDF) として使います。\n"
        "                     Work in DIR (a shared network folder or a portable copy).\n"
        "  --startup-check    起動してアプリケーションフォルダを表示し、すぐに終了します。\n"
        "                     Start, print the application folder and quit (checks an installation).\n"
        "  --check-mode       動作確認用モードで起動します (新しいデータを公開する前の確認用)。\n"
        "                     PDF は開く前に確認し、データ更新はサーバーの testdir から行います。\n"
        "                     Operation check mode, for whoever publishes editions: each PDF asks\n"
        "                     before it opens and the update reads the server's test directory.\n"
        "  --version          バージョンを表示します。 Print the version.\n"
        "  -h, --help         この説明を表示します。 Print this help.\n"
        "\n"
        "指定がなければ、実行ファイルのフォルダに Data があり書き込めるときはそこを、\n"
        "インストールされたプログラムでは ~/.local/share/tansy を使います。\n"
        "Without --app-folder the program works beside its executable when that folder holds Data\n"
        "and can be written, and otherwise in $XDG_DATA_HOME/tansy (~/.local/share/tansy),\n"
        "created from the installed defaults on first start.\n");
}

int CommandLine::answer() const {
    const QByteArray bytes = m_text.toUtf8();
    // Failures go to stderr with exit code 2; help and version go to stdout with 0.
    FILE* out = m_action == Action::Fail ? stderr : stdout;
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), out);
    std::fflush(out);
    return m_action == Action::Fail ? 2 : 0;
}
