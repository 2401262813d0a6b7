/*
 * Table-driven tests of CommandLine::parse. Each row gives the arguments after the program name as
 * one string; the test prepends the program name, splits the string at spaces and parses the
 * result. It then checks the action and, for a Run result only, the folder and the two check
 * switches. A Fail result must carry text that mentions --help. A separate test matches the
 * --version text against a pattern and compares its three numbers with the ProductInfo constants.
 */
#include "app/ProductInfo.h"
#include "shell/CommandLine.h"

#include <QRegularExpression>
#include <QTest>

class TestCommandLine : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void parse_data() {
        QTest::addColumn<QString>("line"); // after the program name, split at spaces
        // The action column holds the enum as an int, so rows can be built from plain ints and
        // compared with QCOMPARE on ints in parse.
        QTest::addColumn<int>("action");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<bool>("check");
        QTest::addColumn<bool>("checkMode");
        // Run and Fail are cast once here because most rows expect one of them.
        const int run = int(CommandLine::Action::Run), fail = int(CommandLine::Action::Fail);
        // An empty folder for rows whose action is not Run is never compared, because parse checks
        // the folder only for Run.
        const QString none;
        QTest::newRow("nothing") << QString() << run << none << false << false;
        QTest::newRow("folder") << QStringLiteral("--app-folder /srv/tansy") << run
                                << QStringLiteral("/srv/tansy") << false << false;
        QTest::newRow("folder with =") << QStringLiteral("--app-folder=/srv/tansy") << run
                                       << QStringLiteral("/srv/tansy") << false << false;
        QTest::newRow("check and folder") << QStringLiteral("--startup-check --app-folder x") << run
                                          << QStringLiteral("x") << true << false;
        // A flag that needs a value fails both when the value is absent and when the = form gives
        // an empty one.
        QTest::newRow("folder missing") << QStringLiteral("--app-folder") << fail << none << false << false;
        QTest::newRow("folder empty") << QStringLiteral("--app-folder=") << fail << none << false << false;
        QTest::newRow("help") << QStringLiteral("--help") << int(CommandLine::Action::ShowHelp) << none
                              << false << false;
        // A -h anywhere on the line makes the whole result ShowHelp, even after a valid
        // --app-folder, and no folder is reported.
        QTest::newRow("short help wins") << QStringLiteral("--app-folder x -h")
                                         << int(CommandLine::Action::ShowHelp) << none << false << false;
        QTest::newRow("version") << QStringLiteral("--version") << int(CommandLine::Action::ShowVersion)
                                 << none << false << false;
        // Options that Qt itself takes are passed over without failing and without setting
        // anything, with one dash or two and with a separate or = value.
        QTest::newRow("Qt option and value")
            << QStringLiteral("-platform offscreen") << run << none << false << false;
        QTest::newRow("Qt option, two dashes")
            << QStringLiteral("--platform offscreen --style=fusion") << run << none << false << false;
        QTest::newRow("misspelt option") << QStringLiteral("--app-foldr x") << fail << none << false << false;
        QTest::newRow("stray argument") << QStringLiteral("stray") << fail << none << false << false;
        // Our own switches take no value, so a word after --startup-check is a stray argument and
        // the parse fails.
        QTest::newRow("value after our flag")
            << QStringLiteral("--startup-check stray") << fail << none << false << false;
        // --check-mode sets checkMode but leaves startupCheck off; the two switches are
        // independent.
        QTest::newRow("check mode") << QStringLiteral("--check-mode") << run << none << false << true;
        QTest::newRow("check mode and folder")
            << QStringLiteral("--check-mode --app-folder x") << run << QStringLiteral("x") << false << true;
        // A word after --check-mode fails just as it does after --startup-check.
        QTest::newRow("value after check mode")
            << QStringLiteral("--check-mode stray") << fail << none << false << false;
    }
    void parse() {
        QFETCH(QString, line);
        QFETCH(int, action);
        QFETCH(QString, folder);
        QFETCH(bool, check);
        QFETCH(bool, checkMode);
        QStringList args{QStringLiteral("tansy")};
        // An empty line adds nothing, because splitting an empty string would add one empty
        // argument.
        if (!line.isEmpty())
            args += line.split(QLatin1Char(' '));
        const CommandLine c = CommandLine::parse(args);
        QCOMPARE(int(c.action()), action);
        // The folder and the switches are only meaningful for Run, so they are checked only then.
        if (c.action() == CommandLine::Action::Run) {
            QCOMPARE(c.appFolder(), folder);
            QCOMPARE(c.startupCheck(), check);
            QCOMPARE(c.checkMode(), checkMode);
        }
        // A failed parse must point the user at --help; the text is printed when this check fails,
        // to show what came back.
        if (c.action() == CommandLine::Action::Fail)
            QVERIFY2(c.text().contains(QLatin1String("--help")), qPrintable(c.text()));
    }

    void versionIsTheBuildsVersion() {
        const QString text =
            CommandLine::parse({QStringLiteral("tansy"), QStringLiteral("--version")}).text();
        // The pattern requires the whole text to be one line: the Japanese product name, the
        // program name in parentheses, three dot-separated numbers and a final newline.
        const auto m =
            QRegularExpression(QStringLiteral("^タンジー \\(tansy\\) (\\d+)\\.(\\d+)\\.(\\d+)\\n$"))
                .match(text);
        QVERIFY2(m.hasMatch(), qPrintable(text));
        // The caption's "Version 8.0 Revision 3" and --version name one version.
        QCOMPARE(m.captured(1).toInt(), ProductInfo::kMajor);
        QCOMPARE(m.captured(2).toInt(), ProductInfo::kMinor);
        QCOMPARE(m.captured(3).toInt(), ProductInfo::kRevision);
    }
};

// QTEST_APPLESS_MAIN runs the slots without creating an application object, since parsing needs no
// GUI.
QTEST_APPLESS_MAIN(TestCommandLine)
#include "test_commandline.moc"
