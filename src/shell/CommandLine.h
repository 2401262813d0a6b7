#pragma once

#include <QString>
#include <QStringList>

// The program's own command-line options, read before any window exists so that --help and
// --version answer without a display. Options of Qt itself (-platform, -style, …) pass through.
class CommandLine {
public:
    enum class Action { Run, ShowHelp, ShowVersion, Fail };

    // arguments[0] is the program.
    static CommandLine parse(const QStringList& arguments);
    static QStringList fromArgv(int argc, char** argv);

    Action action() const { return m_action; }
    // --app-folder DIR; empty when not given.
    const QString& appFolder() const { return m_appFolder; }
    // --startup-check: start, print the application folder and quit.
    bool startupCheck() const { return m_startupCheck; }
    // --check-mode: the operation check of a new edition (each PDF asks first, the update reads
    // the server's test directory). A pharmacy runs without it.
    bool checkMode() const { return m_checkMode; }
    // The help or version text, or what was wrong (for Fail).
    const QString& text() const { return m_text; }

    static QString helpText();
    static QString versionText();

    // For actions other than Run: prints the text (errors to stderr) and returns the exit code.
    int answer() const;

private:
    Action m_action = Action::Run;
    QString m_appFolder;
    bool m_startupCheck = false;
    bool m_checkMode = false;
    QString m_text;
};
