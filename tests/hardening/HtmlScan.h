#pragma once

#include <QString>
#include <QStringList>

// A small reading of generated HTML, enough to tell markup from text: the tags with their names
// and attribute names, and the text shown between them with the entities resolved.
class HtmlScan {
public:
    explicit HtmlScan(const QString& html);

    // Every tag name met, lower case ("td", "/td", "!--"...).
    const QStringList& tags() const { return m_tags; }
    // Every attribute of every tag as "tag attribute=value", names lower case.
    const QStringList& attributes() const { return m_attributes; }
    // The text a reader sees, tags removed, entities resolved.
    const QString& text() const { return m_text; }
    // What makes a page run script: a script-like tag, an on... attribute, or a javascript: URL.
    // Empty when there is none.
    QString scriptFound() const;

private:
    QStringList m_tags;
    QStringList m_attributes;
    QString m_text;
};
