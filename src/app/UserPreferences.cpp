/*
 * Keeps user preferences as key=value lines. The constructor reads the file once into an ordered
 * map. setValue changes only the map. save writes every entry back whole through AtomicFile, so
 * keys come out in sorted order.
 */
#include "app/UserPreferences.h"

#include "store/AtomicFile.h"
#include "store/TextLines.h"

#include <QFile>

namespace {

// A value never spans lines: the line ends it.
QString oneLine(QString text) {
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}

} // namespace

UserPreferences::UserPreferences(const AppFolder& folder)
    : m_path(folder.path(QStringLiteral("\\Data\\Preferences.txt"))) {
    QFile file(m_path);
    // A missing or unreadable file leaves the map empty, so every value() returns its fallback.
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QByteArray bytes = file.readAll();
    TextLines::forEach(bytes, [this](QByteArrayView line) {
        const QString text = QString::fromUtf8(line.data(), line.size());
        const qsizetype equals = text.indexOf(QLatin1Char('='));
        // Lines without '=' or starting with it are skipped. The split is at the first '=', so
        // values may contain '='. A repeated key keeps its last line.
        if (equals > 0)
            m_values.insert(text.left(equals), text.mid(equals + 1));
    });
}

QString UserPreferences::value(const QString& key, const QString& fallback) const {
    return m_values.value(key, fallback);
}

void UserPreferences::setValue(const QString& key, const QString& value) {
    // The key loses line breaks and every '=' so it reads back the same, for example "a=b" becomes
    // "ab"; the value only loses line breaks.
    m_values.insert(oneLine(key).remove(QLatin1Char('=')), oneLine(value));
}

void UserPreferences::save() const {
    QByteArray bytes;
    for (auto it = m_values.cbegin(); it != m_values.cend(); ++it)
        bytes += it.key().toUtf8() + '=' + it.value().toUtf8() + "\r\n";
    AtomicFile::write(m_path, bytes);
}
