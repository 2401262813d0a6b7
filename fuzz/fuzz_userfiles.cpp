// The user's own files read at start-up: Checked.txt (StockpileSelection::load) and Name.txt
// (PharmacyDetails::load). The input holds Checked.txt, a NUL, then Name.txt.
#include "FuzzSupport.h"

#include "app/PharmacyDetails.h"
#include "selection/StockpileSelection.h"
#include "store/AnsiCodec.h"
#include "store/TextLines.h"

#include <QDir>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const AppFolder folder = [] {
        QDir(fuzz::scratch()).mkpath(QStringLiteral("Data"));
        return AppFolder(fuzz::scratch());
    }();
    const auto [checked, name] = fuzz::splitAtNul(fuzz::bytes(data, size));
    fuzz::writeFile(folder.path(QStringLiteral("\\Data\\Checked.txt")), checked);
    fuzz::writeFile(folder.path(QStringLiteral("\\Data\\Name.txt")), name);

    StockpileSelection selection;
    selection.load(folder);
    // Every line of the file, each followed by CR LF, its bytes kept even where they form no
    // character, so that writing the selection back reproduces them.
    QString expected;
    QByteArray written;
    for (const QByteArray& l : TextLines::split(checked)) {
        expected += AnsiCodec::decodePreserving(l) + QStringLiteral("\r\n");
        written += l + "\r\n";
    }
    FUZZ_CHECK(selection.text() == expected);
    FUZZ_CHECK(AnsiCodec::encodePreserving(selection.text()) == written);

    PharmacyDetails pharmacy;
    pharmacy.load(folder);
    const QList<QByteArray> lines = TextLines::split(name);
    FUZZ_CHECK(pharmacy.name == (lines.size() > 0 ? AnsiCodec::decode(lines[0]) : QString()));
    FUZZ_CHECK(pharmacy.address == (lines.size() > 1 ? AnsiCodec::decode(lines[1]) : QString()));
    FUZZ_CHECK(pharmacy.tel == (lines.size() > 2 ? AnsiCodec::decode(lines[2]) : QString()));

    // What was read is saved and read back unchanged when the code page holds it.
    const auto plain = [](const QString& s) { return AnsiCodec::canEncode(s); };
    if (plain(pharmacy.name) && plain(pharmacy.address) && plain(pharmacy.tel)) {
        pharmacy.save(folder);
        PharmacyDetails again;
        again.load(folder);
        FUZZ_CHECK(again == pharmacy);
    }
    return 0;
}
