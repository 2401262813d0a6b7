/*
 * Builds and reads the private QVDetail links that name an ingredient group, percent-encoding the
 * category number and generic name so neither can contain the ':' or '/' the link is split at. For
 * example, category 123 and name a/b give QVDetail:123/a%2Fb, which decodes back to 123 and a/b.
 */
#include "search/DetailLink.h"

#include <QUrl>

namespace {

// This is the set QUrl::toPercentEncoding leaves as it is by default, so a value made only of
// these characters is copied unchanged.
bool isUnreserved(char16_t c) {
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'-' ||
           c == u'.' || c == u'_' || c == u'~';
}

void appendEncoded(QString& out, QStringView value) {
    bool plain = true;
    for (const QChar c : value) {
        if (!isUnreserved(c.unicode())) {
            plain = false;
            break;
        }
    }
    if (plain) {
        out += value; // category numbers: nothing to encode, spare the allocation
        return;
    }
    out += QLatin1String(QUrl::toPercentEncoding(value.toString()));
}

QString decodePart(QStringView part) {
    return QUrl::fromPercentEncoding(part.toUtf8());
}

} // namespace

QString DetailLink::href(QStringView categoryNo, QStringView genericName) {
    QString out;
    appendHref(out, categoryNo, genericName);
    return out;
}

void DetailLink::appendHref(QString& out, QStringView categoryNo, QStringView genericName) {
    out += QLatin1String("QVDetail:");
    appendEncoded(out, categoryNo);
    out += QLatin1Char('/');
    appendEncoded(out, genericName);
}

bool DetailLink::isDetailLink(const QString& url) {
    // Only the first occurrence counts: at the very start it is a URL of its own, not a resolved link.
    return url.toLower().indexOf(QLatin1String("qvdetail:")) > 0;
}

std::optional<DetailLink::GroupKey> DetailLink::decode(const QString& url) {
    if (!isDetailLink(url))
        return std::nullopt;
    // Encoded values never hold ':', so the last colon is the one that ends "QVDetail:".
    const QStringView text = QStringView(url).mid(url.lastIndexOf(QLatin1Char(':')) + 1);
    const qsizetype slash = text.indexOf(QLatin1Char('/'));
    if (slash < 0)
        return std::nullopt;
    return GroupKey{decodePart(text.left(slash)), decodePart(text.mid(slash + 1))};
}
