// The Print.txt reader (CsvTable). Any text parses; a table written with every field quoted
// reads back field for field.
#include "FuzzSupport.h"

#include "print/CsvTable.h"
#include "store/AnsiCodec.h"

#include <QStringList>

namespace {

QString quoted(const QString& field) {
    QString f = field;
    f.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + f + QLatin1Char('"');
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray in = fuzz::bytes(data, size);
    const QString text = AnsiCodec::decode(in);

    const CsvTable t = CsvTable::parse(text);
    qsizetype chars = 0;
    for (const QString& c : t.columns())
        chars += c.size();
    for (qsizetype r = 0; r < t.rowCount(); ++r) {
        FUZZ_CHECK(!t.row(r).isEmpty());
        FUZZ_CHECK(t.row(r).size() <= text.count(QLatin1Char(',')) + 1);
        for (const QString& f : t.row(r))
            chars += f.size();
        FUZZ_CHECK(t.value(r, -1).isEmpty() && t.value(r, t.row(r).size()).isEmpty());
        FUZZ_CHECK(t.value(r, QStringLiteral("\x01no such column")).isEmpty());
        if (!t.columns().isEmpty())
            FUZZ_CHECK(t.value(r, t.columns().first()) == t.row(r).first());
    }
    // Fields never hold more text than the input.
    FUZZ_CHECK(chars <= text.size());

    // The input as a table: rows split at \x02, fields at \x01, written fully quoted.
    QVector<QStringList> rows;
    for (const QString& row : text.split(QLatin1Char('\x02')))
        rows.append(row.split(QLatin1Char('\x01')));
    QString csv;
    for (const QStringList& row : rows) {
        QStringList q;
        for (const QString& f : row)
            q.append(quoted(f));
        csv += q.join(QLatin1Char(',')) + QStringLiteral("\r\n");
    }
    const CsvTable back = CsvTable::parse(csv);
    FUZZ_CHECK(back.columns() == rows.first());
    FUZZ_CHECK(back.rowCount() == rows.size() - 1);
    for (qsizetype r = 0; r < back.rowCount(); ++r)
        FUZZ_CHECK(back.row(r) == rows[r + 1]);
    return 0;
}
