#pragma once

#include <QString>

// The folder that holds Data, HTML and PDF. Fixed relative paths such as "\Data\Checked.txt" or
// "\html\topic.html" resolve without regard to letter case, because the program and its data
// name the same files in different cases ("\HTML" and "\html"); names that do not exist yet get
// their canonical spelling.
class AppFolder {
public:
    AppFolder() = default;
    explicit AppFolder(const QString& root);

    const QString& root() const { return m_root; }
    bool isValid() const { return !m_root.isEmpty(); }

    // Absolute local path of a relative path; "\" and "/" both separate names.
    QString path(const QString& relative) const;
    // Path of a file named by outside data (a document name from data2.txt or Update.txt) inside
    // the given folder of this one ("\\PDF"); "/" and "\\" separate names. Empty when the name
    // is empty, absolute, carries a drive letter or would climb out of the folder with "..".
    QString pathInside(const QString& folder, const QString& name) const;
    // The folder of the running executable.
    static AppFolder ofExecutable();

private:
    QString m_root;
};
