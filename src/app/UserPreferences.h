#pragma once

#include "store/AppFolder.h"

#include <QMap>
#include <QString>

// What the program remembers for the user between runs (window places, the search screen's last
// mode and keyword) in Data/Preferences.txt: UTF-8, one "key=value" line each, CR LF. Nothing in
// it is the pharmacy's work, so an unreadable or damaged file only means starting from defaults.
class UserPreferences {
public:
    UserPreferences() = default;
    explicit UserPreferences(const AppFolder& folder);

    QString value(const QString& key, const QString& fallback = QString()) const;
    // Changes memory only; save() writes.
    void setValue(const QString& key, const QString& value);
    // Writes the file whole. Throws FileError.
    void save() const;

    QString filePath() const { return m_path; }

private:
    QString m_path;
    QMap<QString, QString> m_values;
};
