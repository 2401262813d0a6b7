/*
 * Groups the records of a decoded index file into runs and writes each run's HTML table row once,
 * up front. The constructor feeds every usable record, in order, to a Builder. The Builder gathers
 * the current run in a Pending. When a record differs in key column or category number, the
 * Builder closes the run: it appends the row to one shared string and notes its offset and length
 * as a RunTable::Run. Dosage forms and contents collect as distinct lines over the whole run,
 * while the other cells come from its last record. of() and prepare() file the table in the store
 * under a key made from path and key column.
 */
#include "search/RunTable.h"

#include "app/PageText.h"
#include "search/DetailLink.h"
#include "search/KeywordFold.h"
#include "store/DataStore.h"
#include "store/FileError.h"

namespace {

// Returns true as soon as one of &, <, >, " or ' appears, and false for an empty view; one scan
// lets appendEscaped skip building an escaped copy.
bool needsEscape(QStringView text) {
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '&':
        case '<':
        case '>':
        case '"':
        case '\'':
            return true;
        default:
            break;
        }
    }
    return false;
}

// Most values hold nothing to escape; they are copied without a temporary.
void appendEscaped(QString& out, QStringView text) {
    if (needsEscape(text))
        out += PageText::escape(text);
    else
        out += text;
}

// Every double quote is dropped before escaping, and a copy is made only when a quote is actually
// present.
void appendEscapedWithoutQuotes(QString& out, QStringView text) {
    if (!text.contains(QLatin1Char('"'))) {
        appendEscaped(out, text);
        return;
    }
    QString unquoted = text.toString();
    unquoted.remove(QLatin1Char('"'));
    appendEscaped(out, unquoted);
}

// The run being collected. The two lists are kept raw, for the "already listed" test, and
// escaped, for the page.
struct Pending {
    const Record* last = nullptr;
    qsizetype lastIndex = -1;
    QString forms;
    QString formsOut;
    QString contents;
    QString contentsOut;
    // The first non-empty step of the run, held as a view into that record's data.
    QStringView step;
    QString spellings; // one a line

    // A run whose category number is empty is never closed: the next record joins it.
    bool open() const { return last && !last->categoryNo().isEmpty(); }

    // resize(0) keeps each string's capacity, so the next run reuses the same buffers.
    void clear() {
        last = nullptr;
        lastIndex = -1;
        forms.resize(0);
        formsOut.resize(0);
        contents.resize(0);
        contentsOut.resize(0);
        step = QStringView();
        spellings.resize(0);
    }
};

class Builder {
public:
    Builder(int keyColumn, QVector<RunTable::Run>& runs, QVector<QString>& spellings, QString& rows)
        : m_keyColumn(keyColumn), m_runs(runs), m_spellings(spellings), m_rows(rows) {}

    // The open run is closed first when the key column or category number changes, so this record
    // starts a new run; otherwise it merges in. Example: A/111, A/111, B/111 give one run of two
    // records, then B opens a second run.
    void add(const Record& record, qsizetype index) {
        if (m_run.open() && (record.col(m_keyColumn) != m_run.last->col(m_keyColumn) ||
                             record.categoryNo() != m_run.last->categoryNo()))
            close();
        m_run.last = &record;
        m_run.lastIndex = index;
        // Forms keep their quotes and contents lose them; each value is listed once per run, in
        // the order first seen.
        appendDistinct(m_run.forms, m_run.formsOut, record.dosageForm(), false);
        appendDistinct(m_run.contents, m_run.contentsOut, record.content(), true);
        // Only the first non-empty step counts, so later records of the run cannot change it.
        if (m_run.step.isEmpty())
            m_run.step = record.step();
        // Spellings are gathered only under the group name, the same condition under which close()
        // appends to m_spellings.
        if (m_keyColumn == Record::GenericName) {
            addSpelling(record.newGenericName());
            addSpelling(record.oldGenericName());
        }
    }

    // A last run with an empty category number is dropped.
    void finish() {
        if (m_run.open())
            close();
    }

private:
    // Empty names and the run's own group name are skipped; other names are folded and kept once
    // each. fold may return a view into m_fold, so folded is used up before the next fold call.
    // Example: with spellings "\nA\n", adding B looks for "\nB\n", finds nothing and gives
    // "\nA\nB\n".
    void addSpelling(QStringView name) {
        if (name.isEmpty() || name == m_run.last->genericName())
            return;
        const QStringView folded = KeywordFold::fold(name, m_fold);
        // lines never hold a line break, so one cannot match across two of them
        m_needle.resize(0);
        m_needle += QLatin1Char('\n');
        m_needle += folded;
        m_needle += QLatin1Char('\n');
        if (m_run.spellings.contains(m_needle))
            return;
        // The leading line break lets the first entry match the framed needle like the others.
        if (m_run.spellings.isEmpty())
            m_run.spellings += QLatin1Char('\n');
        m_run.spellings += folded;
        m_run.spellings += QLatin1Char('\n');
    }

    // The framed form " value<br>" is both the test and what raw stores, so raw and out grow in
    // step. An empty value still adds one " <br>" line, which makes the list non-empty.
    void appendDistinct(QString& raw, QString& out, QStringView value, bool dropQuotes) {
        m_needle.resize(0);
        m_needle += QLatin1Char(' ');
        m_needle += value;
        m_needle += QLatin1String("<br>");
        if (raw.contains(m_needle))
            return;
        raw += m_needle;
        out += QLatin1Char(' ');
        if (dropQuotes)
            appendEscapedWithoutQuotes(out, value);
        else
            appendEscaped(out, value);
        out += QLatin1String("<br>");
    }

    // Must run only while a run is open, because it dereferences m_run.last; all single-record
    // cells come from that record.
    void close() {
        static const QLatin1String nbsp("&nbsp;");
        const Record& r = *m_run.last;
        QString& out = m_rows;
        const qsizetype begin = out.size();
        // Colours and alignment come from the page's style sheet, per column.
        out += QLatin1String("<tr>");
        out += QLatin1String("<td><a href=\"");
        DetailLink::appendHref(out, r.categoryNo(), r.genericName());
        out += QLatin1String("\">");
        appendEscaped(out, r.col(m_keyColumn));
        out += QLatin1String("</a></td>");
        // two groups of one ingredient differ by their category
        out += QLatin1String("<td>");
        appendEscaped(out, r.categoryNo());
        if (!r.categoryName().isEmpty()) {
            out += QLatin1Char(' ');
            appendEscaped(out, r.categoryName());
        }
        out += QLatin1String("</td>");
        out += QLatin1String("<td>");
        if (m_run.forms.isEmpty())
            out += nbsp;
        else
            out += m_run.formsOut;
        out += QLatin1String("</td>");
        out += QLatin1String("<td>");
        if (r.formulationTrait().isEmpty())
            out += nbsp;
        else
            appendEscaped(out, r.formulationTrait());
        out += QLatin1String("</td>");
        out += QLatin1String("<td>");
        if (m_run.contents.isEmpty())
            out += nbsp;
        else
            out += m_run.contentsOut;
        out += QLatin1String("</td>");
        out += QLatin1String("<td>");
        if (m_run.step.isEmpty())
            out += nbsp;
        else
            appendEscaped(out, m_run.step);
        out += QLatin1String("</td>");
        out += QLatin1String("</tr>");
        // The offsets taken before and after writing let rows() be cut back into single rows.
        m_runs.append(RunTable::Run{m_run.lastIndex, begin, out.size() - begin});
        // m_spellings gains one entry per run only under the group name, so its indexes match
        // m_runs; under other key columns it stays empty.
        if (m_keyColumn == Record::GenericName)
            m_spellings.append(m_run.spellings);
        m_run.clear();
    }

    const int m_keyColumn;
    QVector<RunTable::Run>& m_runs;
    QVector<QString>& m_spellings;
    QString& m_rows;
    Pending m_run;
    QString m_needle;
    QString m_fold;
};

} // namespace

RunTable::RunTable(std::shared_ptr<const RecordSet> set, int keyColumn, const QString& path)
    : m_set(std::move(set)), m_keyColumn(keyColumn) {
    const QVector<Record>& records = m_set->records;
    m_rows.reserve(records.size() * 200);
    Builder builder(keyColumn, m_runs, m_spellings, m_rows);
    for (qsizetype i = 0; i < records.size(); ++i) {
        const Record& record = records[i];
        // Every index line has 37 columns when the update writes it; a shorter one means a damaged file.
        if (record.columnCount() < kRequiredColumns)
            throw FileError(FileError::Kind::Malformed, path, QStringLiteral("fewer than 30 columns"), i);
        // Records flagged "0" are skipped without closing the run, so the records on either side
        // can still merge.
        if (record.col(0) == QLatin1String("0"))
            continue;
        builder.add(record, i);
    }
    // Without this call the last run would get no row.
    builder.finish();
    // Releases the capacity reserved beyond the rows actually written.
    m_rows.squeeze();
}

QString RunTable::storeKey(const QString& path, int keyColumn) {
    // Path and key column, separated by line breaks, form the key; the "runs" prefix keeps it
    // apart from other derived entries such as the folded columns.
    return QStringLiteral("runs\n") + path + QLatin1Char('\n') + QString::number(keyColumn);
}

std::shared_ptr<const RunTable> RunTable::of(DataStore& store, const std::shared_ptr<const RecordSet>& set,
                                             int keyColumn, const QString& path) {
    return store.derived<RunTable>(storeKey(path, keyColumn), set,
                                   [&] { return std::make_shared<const RunTable>(set, keyColumn, path); });
}

// Any FileError from loading or building is caught; the preparation returned then holds only the
// path, with no set and no derived entries.
DataStore::Prepared RunTable::prepare(const QString& path, int keyColumn) {
    try {
        DataStore::Prepared prepared = DataStore::load(path);
        prepared.derived.append(
            {storeKey(path, keyColumn), std::make_shared<const RunTable>(prepared.set, keyColumn, path)});
        return prepared;
    } catch (const FileError&) {
        return DataStore::Prepared{path, {}, nullptr, {}};
    }
}
