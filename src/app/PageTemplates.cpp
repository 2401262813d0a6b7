/*
 * Holds the four page frames. load reads each frame file through TextLines, concatenates its lines
 * without line ends, and moves the four texts into the constructor.
 */
#include "app/PageTemplates.h"

#include "store/TextLines.h"

#include <utility>

PageTemplates::PageTemplates(QString listTop, QString listBottom, QString detailTop, QString detailBottom)
    : m_listTop(std::move(listTop)), m_listBottom(std::move(listBottom)), m_detailTop(std::move(detailTop)),
      m_detailBottom(std::move(detailBottom)) {}

PageTemplates PageTemplates::load(const AppFolder& folder) {
    // If a read throws, load returns nothing and the later files are not read.
    const auto joined = [&](const char* relative) {
        QString text;
        for (const QString& line : TextLines::readFile(folder.path(QLatin1String(relative))))
            text += line;
        return text;
    };
    // Read in this order so the first missing file is the one named.
    QString listTop = joined("\\HTML\\List_MainTop.html");
    QString listBottom = joined("\\HTML\\List_MainBot.html");
    QString detailTop = joined("\\HTML\\Detail_MainTop.html");
    QString detailBottom = joined("\\HTML\\Detail_MainBot.html");
    // Moved, so the joined texts are not built a second time.
    return PageTemplates(std::move(listTop), std::move(listBottom), std::move(detailTop),
                         std::move(detailBottom));
}
