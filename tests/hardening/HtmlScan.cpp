/*
 * Splits generated HTML in one forward pass into three lists held by HtmlScan: tag names,
 * attribute entries of the form "tag attr=value", and the visible text. Entities are resolved in
 * attribute values and, once at the end, in the text, so encoded markup in the text never becomes
 * a tag. scriptFound only reads what the constructor stored.
 */
#include "HtmlScan.h"

namespace {

// Replaces the named entities lt, gt, amp, quot and nbsp and decimal or hex character references;
// e.g. "&#x41;" and "&#65;" both give A. Anything unrecognised, or an '&' with no later ';', is
// copied as is.
QString resolveEntities(const QString& s) {
    QString out;
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s[i] != QLatin1Char('&')) {
            out += s[i];
            continue;
        }
        // The entity name runs from after the '&' to the next ';'; with no ';' it is empty and
        // matches nothing.
        const qsizetype semi = s.indexOf(QLatin1Char(';'), i);
        const QString name = semi > i ? s.mid(i + 1, semi - i - 1) : QString();
        QString ch;
        if (name == QLatin1String("lt"))
            ch = QStringLiteral("<");
        else if (name == QLatin1String("gt"))
            ch = QStringLiteral(">");
        else if (name == QLatin1String("amp"))
            ch = QStringLiteral("&");
        else if (name == QLatin1String("quot"))
            ch = QStringLiteral("\"");
        else if (name == QLatin1String("nbsp"))
            ch = QStringLiteral(" ");
        else if (name.startsWith(QLatin1String("#x")))
            ch = QChar(name.mid(2).toUInt(nullptr, 16));
        else if (name.startsWith(QLatin1Char('#')))
            ch = QChar(name.mid(1).toUInt());
        // No match: keep the '&' and go on scanning from the next character, so the text after it
        // is still copied.
        if (ch.isNull()) {
            out += s[i];
            continue;
        }
        out += ch;
        // Jump to the ';'; the loop's ++i then moves past it.
        i = semi;
    }
    return out;
}

} // namespace

HtmlScan::HtmlScan(const QString& html) {
    QString text;
    qsizetype i = 0;
    const qsizetype n = html.size();
    while (i < n) {
        const QChar c = html[i];
        // '<' begins a tag only before a letter, '/' or '!', so "a < b" or "<3" stays text.
        const bool tagStart =
            c == QLatin1Char('<') && i + 1 < n &&
            (html[i + 1].isLetter() || html[i + 1] == QLatin1Char('/') || html[i + 1] == QLatin1Char('!'));
        if (!tagStart) {
            text += c;
            ++i;
            continue;
        }
        // A comment is recorded as "!--" and its body skipped; with no closing "-->" it takes the
        // rest of the input.
        if (html.mid(i, 4) == QLatin1String("<!--")) {
            const qsizetype end = html.indexOf(QLatin1String("-->"), i + 4);
            m_tags.append(QStringLiteral("!--"));
            i = end < 0 ? n : end + 3;
            continue;
        }
        // The tag up to its closing ">", quotes respected.
        qsizetype j = i + 1;
        QChar quote;
        // A '>' inside a quoted attribute value does not end the tag. With no '>' at all, j stops
        // at the end and i goes past it, which ends the scan.
        while (j < n && (html[j] != QLatin1Char('>') || !quote.isNull())) {
            if (quote.isNull() && (html[j] == QLatin1Char('"') || html[j] == QLatin1Char('\'')))
                quote = html[j];
            else if (html[j] == quote)
                quote = QChar();
            ++j;
        }
        const QString inner = html.mid(i + 1, j - i - 1);
        i = j + 1;
        qsizetype k = 0;
        while (k < inner.size() && !inner[k].isSpace() && inner[k] != QLatin1Char('>'))
            ++k;
        // Tag names are lower-cased, so "<TD>" and "<td>" are both recorded as "td".
        const QString name = inner.left(k).toLower();
        m_tags.append(name);
        // nobr only holds a piece of text on one line; every other tag parts the text.
        if (name != QLatin1String("nobr") && name != QLatin1String("/nobr"))
            text += QLatin1Char(' ');
        // attributes: name[=value]
        while (k < inner.size()) {
            // Skips spaces and a self-closing '/' before each attribute.
            while (k < inner.size() && (inner[k].isSpace() || inner[k] == QLatin1Char('/')))
                ++k;
            const qsizetype nameStart = k;
            while (k < inner.size() && !inner[k].isSpace() && inner[k] != QLatin1Char('='))
                ++k;
            const QString attr = inner.mid(nameStart, k - nameStart).toLower();
            QString value;
            if (k < inner.size() && inner[k] == QLatin1Char('=')) {
                ++k;
                // A quoted value runs to the matching quote, or to the end of the tag when it is
                // never closed; an unquoted one runs to the next space.
                if (k < inner.size() && (inner[k] == QLatin1Char('"') || inner[k] == QLatin1Char('\''))) {
                    const QChar q = inner[k];
                    const qsizetype end = inner.indexOf(q, k + 1);
                    value = inner.mid(k + 1, (end < 0 ? inner.size() : end) - k - 1);
                    k = end < 0 ? inner.size() : end + 1;
                } else {
                    const qsizetype start = k;
                    while (k < inner.size() && !inner[k].isSpace())
                        ++k;
                    value = inner.mid(start, k - start);
                }
            }
            // Empty names are dropped. Values are stored with entities resolved, so
            // "&#106;avascript:" is seen as javascript: by scriptFound.
            if (!attr.isEmpty())
                m_attributes.append(name + QLatin1Char(' ') + attr + QLatin1Char('=') +
                                    resolveEntities(value));
        }
    }
    m_text = resolveEntities(text);
}

// Tags are checked before attributes, and the first hit in document order is reported; closing
// tags such as "/script" are not in the list.
QString HtmlScan::scriptFound() const {
    static const QStringList scriptTags = {QStringLiteral("script"), QStringLiteral("iframe"),
                                           QStringLiteral("object"), QStringLiteral("embed"),
                                           QStringLiteral("svg"),    QStringLiteral("math"),
                                           QStringLiteral("frame"),  QStringLiteral("applet")};
    for (const QString& t : m_tags)
        if (scriptTags.contains(t))
            return QStringLiteral("tag <") + t + QLatin1Char('>');
    for (const QString& a : m_attributes) {
        // The entry is split back apart: attr lies between the first space and the first '=', and
        // value is everything after the first '=', trimmed and lower-cased, so " JavaScript:x"
        // matches.
        const QString attr = a.section(QLatin1Char(' '), 1).section(QLatin1Char('='), 0, 0);
        const QString value = a.section(QLatin1Char('='), 1).trimmed().toLower();
        // Any attribute name beginning with "on" counts.
        if (attr.startsWith(QLatin1String("on")))
            return QStringLiteral("attribute ") + a;
        if (value.startsWith(QLatin1String("javascript:")) || value.startsWith(QLatin1String("vbscript:")))
            return QStringLiteral("URL ") + a;
    }
    return QString();
}
