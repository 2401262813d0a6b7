/*
 * Builds the previous-edition summary from a database's records, writes it as Windows-31J text and
 * reads it back, then finds entries by price-list code. fromDatabase() and parse() both fill
 * m_entries and end with index(), which rebuilds m_byCode, the hash from code to entry position;
 * byCode() relies on it. toBytes() and parse() agree on the layout: a "#edition" header line, then
 * eleven TAB-separated fields per entry in Entry's order.
 */
#include "store/EditionSummary.h"

#include "store/AnsiCodec.h"
#include "store/FileError.h"
#include "store/TextLines.h"

namespace {

// Column positions in a database record, read with Record::text for fields that have no named
// accessor.
constexpr int kCode = 2;
constexpr int kOriginator = 17;
constexpr int kLongListed = 33;
// Must equal the number of Entry fields that toBytes() writes and parse() reads.
constexpr int kFields = 11;
const QString kHeader = QStringLiteral("#edition");

} // namespace

// Fields joined with '/', so category "1", generic "A" and brand "B" give "1/A/B".
QString EditionSummary::Entry::preparationKey() const {
    return categoryNo + QLatin1Char('/') + genericName + QLatin1Char('/') + brandName;
}

// Takes the word after the marker, up to the next space or the end: "局 2025.05 収載 経過措置 R8.3.31まで"
// gives "R8.3.31まで". Without the marker it is empty.
QString EditionSummary::expiryOf(QStringView approvalInfo) {
    const QStringView marker = u"経過措置 ";
    const qsizetype at = approvalInfo.indexOf(marker);
    if (at < 0)
        return QString();
    QStringView rest = approvalInfo.mid(at + marker.size());
    const qsizetype space = rest.indexOf(QLatin1Char(' '));
    if (space >= 0)
        rest = rest.left(space);
    return rest.toString();
}

EditionSummary EditionSummary::fromDatabase(const RecordSet& database, const QDate& edition) {
    EditionSummary s;
    s.m_edition = edition;
    s.m_entries.reserve(database.records.size());
    // Starts at 1 because record 0 holds the column titles.
    for (qsizetype i = 1; i < database.records.size(); ++i) {
        const Record& r = database.records[i];
        Entry e;
        e.code = r.text(kCode);
        e.categoryNo = r.categoryNo().toString();
        e.genericName = r.genericName().toString();
        e.brandName = r.brandName().toString();
        e.ingredient = r.newGenericName().toString();
        e.strength = r.strength().toString();
        e.unitPrice = r.unitPrice().toString();
        e.genericMark = r.genericMark().toString();
        e.originator = r.text(kOriginator);
        e.longListed = r.text(kLongListed);
        e.expiry = expiryOf(r.approvalInfo());
        s.m_entries.append(std::move(e));
    }
    s.index();
    return s;
}

QByteArray EditionSummary::toBytes() const {
    QStringList lines;
    lines.reserve(m_entries.size() + 1);
    // The header always has its TAB; an invalid edition leaves the date field empty, which parse()
    // reads back as no date.
    lines.append(kHeader + QLatin1Char('\t') +
                 (m_edition.isValid() ? m_edition.toString(Qt::ISODate) : QString()));
    for (const Entry& e : m_entries)
        lines.append(QStringList{e.code, e.categoryNo, e.genericName, e.brandName, e.ingredient, e.strength,
                                 e.unitPrice, e.genericMark, e.originator, e.longListed, e.expiry}
                         .join(QLatin1Char('\t')));
    QByteArray out;
    for (const QString& line : lines) {
        out += AnsiCodec::encode(line);
        out += "\r\n";
    }
    return out;
}

EditionSummary EditionSummary::parse(const QByteArray& bytes, const QString& pathForErrors) {
    EditionSummary s;
    qsizetype lineNo = 0;
    bool headerSeen = false;
    TextLines::forEach(bytes, [&](QByteArrayView raw) {
        const QStringList f = AnsiCodec::decode(raw.data(), raw.size()).split(QLatin1Char('\t'));
        // The first line must be exactly "#edition" and a date field; anything else means the
        // bytes are no summary.
        if (!headerSeen) {
            if (f.size() != 2 || f[0] != kHeader)
                throw FileError(FileError::Kind::Malformed, pathForErrors,
                                QStringLiteral("not an edition summary"), lineNo);
            if (!f[1].isEmpty()) {
                s.m_edition = QDate::fromString(f[1], Qt::ISODate);
                if (!s.m_edition.isValid())
                    throw FileError(FileError::Kind::Malformed, pathForErrors,
                                    QStringLiteral("bad edition date"), lineNo);
            }
            headerSeen = true;
        } else if (!raw.isEmpty()) {
            if (f.size() != kFields)
                throw FileError(FileError::Kind::Malformed, pathForErrors,
                                QStringLiteral("%1 fields instead of %2").arg(f.size()).arg(kFields), lineNo);
            s.m_entries.append(Entry{f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8], f[9], f[10]});
        }
        ++lineNo;
    });
    // Input that yielded no line at all has no header either, and fails here.
    if (!headerSeen)
        throw FileError(FileError::Kind::Malformed, pathForErrors, QStringLiteral("empty"), 0);
    s.index();
    return s;
}

const EditionSummary::Entry* EditionSummary::byCode(const QString& code) const {
    const auto it = m_byCode.constFind(code);
    // The pointer points into m_entries and stays valid only while the summary is unchanged.
    return it == m_byCode.cend() ? nullptr : &m_entries[*it];
}

// Entries with an empty code are left out of the hash; if two entries share a code, insert() keeps
// the later one.
void EditionSummary::index() {
    m_byCode.clear();
    m_byCode.reserve(m_entries.size());
    for (int i = 0; i < m_entries.size(); ++i)
        if (!m_entries[i].code.isEmpty())
            m_byCode.insert(m_entries[i].code, i);
}
