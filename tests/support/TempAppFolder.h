#pragma once

#include "store/AppFolder.h"

#include <QByteArray>
#include <QMap>
#include <QStringList>
#include <QTemporaryDir>

// A throw-away application folder with Data, HTML and PDF, the shipped HTML files copied in.
class TempAppFolder {
public:
    TempAppFolder();

    const AppFolder& folder() const { return m_folder; }
    QString path(const QString& relative) const { return m_folder.path(relative); }

    // Replaces the file whole (a new file renamed over the old one).
    void writeBytes(const QString& relative, const QByteArray& bytes) const;
    // Windows-31J lines, each ended by CR LF.
    void writeLines(const QString& relative, const QStringList& lines) const;
    // Scrambled database lines, each ended by CR LF (data1.txt and the index files).
    void writeScrambled(const QString& relative, const QStringList& plainLines) const;
    QByteArray readBytes(const QString& relative) const;

    // A plain database line of 37 columns with the given columns set.
    static QString databaseLine(const QMap<int, QString>& columns, int columnCount = 37);

private:
    QTemporaryDir m_dir;
    AppFolder m_folder;
};
