#pragma once

#include "store/AppFolder.h"

#include <QString>

// The four page frames (HTML\List_MainTop/Bot, HTML\Detail_MainTop/Bot) the result list, the detail
// tables and the stockpile list put their rows between. Read once at start; nothing changes them.
class PageTemplates {
public:
    PageTemplates() = default;
    PageTemplates(QString listTop, QString listBottom, QString detailTop, QString detailBottom);

    // Each file's lines joined without line ends. Throws FileError naming the template that is
    // missing or unreadable.
    static PageTemplates load(const AppFolder& folder);

    const QString& listTop() const { return m_listTop; }
    const QString& listBottom() const { return m_listBottom; }
    const QString& detailTop() const { return m_detailTop; }
    const QString& detailBottom() const { return m_detailBottom; }

private:
    QString m_listTop;
    QString m_listBottom;
    QString m_detailTop;
    QString m_detailBottom;
};
