#include "search/SearchEngine.h"

#include "search/DetailLink.h"
#include "shell/ModMain.h"
#include "shell/PageText.h"
#include "store/FileError.h"
#include "store/HalfWidth.h"
#include "store/Record.h"
#include "store/RecordFile.h"

namespace {

struct RowKey {
    const char16_t* caption;
    const char16_t* key;
};

// The row buttons look for hydrochlorides: "塩酸" followed by a kana of the row.
const RowKey kRowKeys[] = {
    {u"ア行", u"塩酸ア,塩酸イ,塩酸ウ,塩酸エ,塩酸オ"}, {u"カ行", u"塩酸カ,塩酸キ,塩酸ク,塩酸ケ,塩酸コ"},
    {u"サ行", u"塩酸サ,塩酸シ,塩酸ス,塩酸セ,塩酸ソ"}, {u"タ行", u"塩酸タ,塩酸チ,塩酸ツ,塩酸テ,塩酸ト"},
    {u"ナ行", u"塩酸ナ,塩酸ニ,塩酸ヌ,塩酸ネ,塩酸ノ"}, {u"ハ行", u"塩酸ハ,塩酸ヒ,塩酸フ,塩酸ヘ,塩酸ホ"},
    {u"マ行", u"塩酸マ,塩酸ミ,塩酸ム,塩酸メ,塩酸モ"}, {u"ヤ行", u"塩酸ヤ,塩酸ユ,塩酸ヨ"},
    {u"ラ行", u"塩酸ラ,塩酸リ,塩酸ル,塩酸レ,塩酸ロ"},
};

struct IndexFilter {
    bool on = false;
    int length = 0;
    int column = 0;
    QString key; // already in half-width form
};

IndexFilter indexFilterOf(const QString& caption, int indexSet) {
    IndexFilter f;
    if (caption.isEmpty())
        return f;
    f.on = true;
    f.length = 1;
    QString key = caption;
    for (const RowKey& row : kRowKeys) {
        if (caption == QStringView(row.caption)) {
            f.length = 3;
            key = QString::fromUtf16(row.key);
            break;
        }
    }
    switch (indexSet) {
    case SearchEngine::BrandNameSet:
        f.column = Record::BrandName;
        break;
    case SearchEngine::OldGenericNameSet:
        f.column = f.length == 1 ? Record::GenericNameKana : Record::GenericName;
        break;
    default:
        f.column = f.length == 1 ? Record::NewGenericNameKana : Record::NewGenericName;
        break;
    }
    f.key = HalfWidth::convert(key);
    return f;
}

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

void appendEscapedWithoutQuotes(QString& out, QStringView text) {
    if (!text.contains(QLatin1Char('"'))) {
        appendEscaped(out, text);
        return;
    }
    QString unquoted = text.toString();
    unquoted.remove(QLatin1Char('"'));
    appendEscaped(out, unquoted);
}

// The run being collected. Its column values are those of the record added last; the two lists
// are kept raw, for the "already listed" test, and escaped, for the page.
struct Run {
    const Record* last = nullptr;
    QString forms;
    QString formsOut;
    QString contents;
    QString contentsOut;
    QStringView step;

    bool pending() const { return last && !last->categoryNo().isEmpty(); }

    void clear() {
        last = nullptr;
        forms.resize(0);
        formsOut.resize(0);
        contents.resize(0);
        contentsOut.resize(0);
        step = QStringView();
    }
};

class Pass {
public:
    Pass(const SearchEngine::Criteria& criteria, const QString& checkedList)
        : m_criteria(criteria), m_checked(checkedList), m_mode(criteria.keywordMode),
          m_keyColumn(SearchEngine::keyColumnOf(criteria.keywordMode)),
          m_index(indexFilterOf(criteria.indexCaption, criteria.indexSet)) {}

    void add(const Record& record) {
        const QStringView category = record.categoryNo();
        if (m_run.pending() &&
            (record.col(m_keyColumn) != m_run.last->col(m_keyColumn) || category != m_run.last->categoryNo()))
            close();
        m_run.last = &record;
        appendDistinct(m_run.forms, m_run.formsOut, record.dosageForm(), false);
        appendDistinct(m_run.contents, m_run.contentsOut, record.content(), true);
        if (m_run.step.isEmpty())
            m_run.step = record.step();
    }

    void finish() {
        if (m_run.pending())
            close();
    }

    QString& rows() { return m_rows; }
    int rowCount() const { return m_rowCount; }

private:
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

    bool keywordPasses(const Record& r) const {
        const QString& keyword = m_criteria.keyword;
        if (keyword.isEmpty())
            return true;
        switch (m_mode) {
        case SearchEngine::NewGenericNameMode:
            return r.newGenericName().contains(keyword);
        case SearchEngine::BrandNameMode:
            return r.brandName().contains(keyword);
        case SearchEngine::CategoryNoMode:
            return r.categoryNo() == keyword;
        case SearchEngine::CompanyNameMode:
            return r.companyName().contains(keyword);
        default:
            return r.genericName().contains(keyword);
        }
    }

    bool indexPasses(const Record& r) const {
        if (!m_index.on)
            return true;
        // Every character turns into one or two, so the first n of the converted column come from
        // its first n characters alone.
        const QString compared =
            HalfWidth::convert(r.col(m_index.column).left(m_index.length)).left(m_index.length);
        return m_index.key.contains(compared);
    }

    bool stockPasses(const Record& r) {
        if (!m_criteria.stockpiledOnly)
            return true;
        m_needle.resize(0);
        m_needle += QLatin1Char('/');
        if (m_mode != SearchEngine::BrandNameMode) {
            m_needle += r.categoryNo();
            m_needle += QLatin1Char('/');
            m_needle += r.genericName();
        } else {
            m_needle += r.brandName();
        }
        m_needle += QLatin1Char('/');
        return m_checked.contains(m_needle);
    }

    void close() {
        const Record& r = *m_run.last;
        if (keywordPasses(r) && indexPasses(r) && stockPasses(r))
            writeRow(r);
        m_run.clear();
    }

    void writeRow(const Record& r) {
        static const QLatin1String nbsp("&nbsp;");
        QString& out = m_rows;
        out += QLatin1String("<tr>");
        out += QLatin1String("<td bgcolor=#FFFFDD><a href=\"");
        DetailLink::appendHref(out, r.categoryNo(), r.genericName());
        out += QLatin1String("\">");
        appendEscaped(out, r.col(m_keyColumn));
        out += QLatin1String("</a></td>");
        out += QLatin1String("<td bgcolor=#FFFFFF>");
        if (m_run.forms.isEmpty())
            out += nbsp;
        else
            out += m_run.formsOut;
        out += QLatin1String("</td>");
        out += QLatin1String("<td bgcolor=#FFFFFF>");
        if (r.formulationTrait().isEmpty())
            out += nbsp;
        else
            appendEscaped(out, r.formulationTrait());
        out += QLatin1String("</td>");
        out += QLatin1String("<td bgcolor=#FFFFFF>");
        if (m_run.contents.isEmpty())
            out += nbsp;
        else
            out += m_run.contentsOut;
        out += QLatin1String("</td>");
        out += QLatin1String("<td align=\"center\" bgcolor=#FFFFFF>");
        if (m_run.step.isEmpty())
            out += nbsp;
        else
            appendEscaped(out, m_run.step);
        out += QLatin1String("</td>");
        out += QLatin1String("</tr>");
        ++m_rowCount;
    }

    const SearchEngine::Criteria& m_criteria;
    const QString& m_checked;
    const int m_mode;
    const int m_keyColumn;
    const IndexFilter m_index;
    Run m_run;
    QString m_needle;
    QString m_rows;
    int m_rowCount = 0;
};

} // namespace

int SearchEngine::indexSetForKeywordMode(int keywordMode) {
    switch (keywordMode) {
    case BrandNameMode:
    case CompanyNameMode:
        return BrandNameSet;
    case GenericNameMode:
        return OldGenericNameSet;
    default:
        return NewGenericNameSet;
    }
}

QString SearchEngine::dataFileOf(int keywordMode) {
    switch (keywordMode) {
    case BrandNameMode:
    case CompanyNameMode:
        return QStringLiteral("\\Data\\data1h.txt");
    case GenericNameMode:
        return QStringLiteral("\\Data\\data1o.txt");
    default:
        return QStringLiteral("\\Data\\data1n.txt");
    }
}

int SearchEngine::keyColumnOf(int keywordMode) {
    switch (keywordMode) {
    case BrandNameMode:
    case CompanyNameMode:
        return Record::BrandName;
    case GenericNameMode:
        return Record::GenericName;
    default:
        return Record::NewGenericName;
    }
}

QString SearchEngine::noMatchRow() {
    return QStringLiteral("<tr><td bgcolor=#FFFFFF colspan=5>一致するデータはありませんでした。</td></tr>");
}

SearchEngine::Page SearchEngine::RunSearch(const Criteria& criteria, ModMain& mod, const AppFolder& folder) {
    mod.LoadCheckedList();
    const QString path = folder.path(dataFileOf(criteria.keywordMode));
    // Held for the whole pass: the run keeps views into these records.
    const std::shared_ptr<const RecordSet> set = RecordFile::readScrambled(path);

    Pass pass(criteria, mod.CheckedList);
    pass.rows().reserve(set->records.size() * 160);
    const QVector<Record>& records = set->records;
    for (qsizetype i = 0; i < records.size(); ++i) {
        const Record& record = records[i];
        // Every index line has 37 columns when the update writes it; a shorter one means a damaged file.
        if (record.columnCount() < kRequiredColumns)
            throw FileError(FileError::Kind::Malformed, path, QStringLiteral("fewer than 30 columns"), i);
        if (record.col(Record::RecordFlag) == QLatin1String("0"))
            continue;
        pass.add(record);
    }
    pass.finish();

    Page page;
    page.rowCount = pass.rowCount();
    page.pieces.reserve(4);
    page.pieces.append(mod.ListMainTop);
    page.pieces.append(PageText::baseTag(folder));
    if (page.rowCount > 0)
        page.pieces.append(std::move(pass.rows()));
    else
        page.pieces.append(noMatchRow());
    page.pieces.append(mod.ListMainBot);
    return page;
}
