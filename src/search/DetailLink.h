#pragma once

#include <QString>
#include <QStringView>
#include <optional>

// The private "QVDetail:" link of a result row, which names one ingredient group. Both values are
// percent-encoded in the link, so names holding "/", ":", "#", "%" or any other character reach
// the detail window exactly as they stand in the data.
class DetailLink {
public:
    struct GroupKey {
        QString categoryNo;
        QString genericName;
    };

    // "QVDetail:" + encoded category number + "/" + encoded generic name.
    static QString href(QStringView categoryNo, QStringView genericName);
    static void appendHref(QString& out, QStringView categoryNo, QStringView genericName);

    // True for a URL the view reports for a private link: "qvdetail:" in any letter case, after
    // at least one leading character. Such a navigation must never go ahead.
    static bool isDetailLink(const QString& url);
    // The group key of such a URL: the text after its last ":" split at the first "/", each part
    // percent-decoded. Nothing when it is no detail link or holds no "/" there.
    static std::optional<GroupKey> decode(const QString& url);
};
