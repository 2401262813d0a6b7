#pragma once

#include <QHashFunctions>
#include <QString>
#include <QStringView>
#include <unordered_map>

// One shared QString per distinct text: a column that repeats a few values over a list (route,
// maker, marks, dates) costs one allocation per value, not one per row.
class TextInterner {
public:
    QString operator()(QStringView text) {
        if (text.isEmpty())
            return QString();
        const auto found = m_texts.find(text);
        if (found != m_texts.end())
            return found->second;
        QString stored = text.toString();
        // the key views the stored string's own characters, which live as long as the entry
        m_texts.emplace(QStringView(stored), stored);
        return stored;
    }

private:
    struct Hash {
        std::size_t operator()(QStringView text) const { return qHash(text); }
    };
    std::unordered_map<QStringView, QString, Hash> m_texts;
};
