// Record: TAB splitting of database lines and the columns read from it.
#include "FuzzSupport.h"

#include "store/AnsiCodec.h"
#include "store/Record.h"

#include <QStringList>

// Any bytes, decoded from the code page, are taken as one database line, and Record's columns must
// match what QString::split on TAB gives.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString line = AnsiCodec::decode(fuzz::bytes(data, size));
    const Record r(line);
    const QStringList parts = line.split(QLatin1Char('\t'));
    FUZZ_CHECK(r.columnCount() == parts.size());
    // The padded count is always the real count plus 24: a line with 3 TABs has 4 columns and
    // reports 28.
    FUZZ_CHECK(r.paddedColumnCount() == parts.size() + 24);
    QStringList joined;
    for (qsizetype i = 0; i < r.columnCount(); ++i) {
        FUZZ_CHECK(r.col(i) == parts[i]);
        joined.append(r.text(i));
    }
    FUZZ_CHECK(joined.join(QLatin1Char('\t')) == line);
    // Column indexes below zero or past the end, even far past it, read as empty text.
    FUZZ_CHECK(r.col(-1).isEmpty() && r.col(r.columnCount()).isEmpty() &&
               r.col(r.columnCount() + 40).isEmpty());
    const QString key = r.preparationKey();
    // The key joins category number, generic name and brand name with slashes, and the selection
    // entry adds one more slash on each side, as in "/a/b/c/".
    FUZZ_CHECK(key == r.text(Record::CategoryNo) + QLatin1Char('/') + r.text(Record::GenericName) +
                          QLatin1Char('/') + r.text(Record::BrandName));
    FUZZ_CHECK(r.selectionEntry() == QLatin1Char('/') + key + QLatin1Char('/'));
    // Every named column lies inside the line.
    for (const QStringView v : {r.unitPrice(), r.brandSortKey(), r.newGenericName(), r.strength()})
        FUZZ_CHECK(v.isEmpty() ||
                   (v.data() >= line.constData() && v.data() + v.size() <= line.constData() + line.size()));
    return 0;
}
