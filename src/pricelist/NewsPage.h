#pragma once

#include <QByteArray>
#include <QDate>
#include <optional>

// HTML\Topic.html for a new edition: the edition's date and number of preparations and, when an
// earlier database was given, how many were added, removed and repriced. Windows-31J, CR LF.
class NewsPage {
public:
    struct Changes {
        int added = 0;
        int removed = 0;
        int repriced = 0;
    };
    static QByteArray html(const QDate& edition, int preparations, int groups,
                           const std::optional<Changes>& changes);
};
