// The user's own files read at start-up: Checked.txt (ModMain::LoadCheckedList) and Name.txt
// (ModMain::LoadPharmacyInfo). The input holds Checked.txt, a NUL, then Name.txt.
#include "FuzzSupport.h"

#include "app/ModMain.h"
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

    ModMain mod(folder);
    mod.LoadCheckedList();
    // Every line of the file, each followed by CR LF, its bytes kept even where they form no
    // character, so that writing the selection back reproduces them.
    QString expected;
    QByteArray written;
    for (const QByteArray& l : TextLines::split(checked)) {
        expected += AnsiCodec::decodePreserving(l) + QStringLiteral("\r\n");
        written += l + "\r\n";
    }
    FUZZ_CHECK(mod.CheckedList == expected);
    FUZZ_CHECK(AnsiCodec::encodePreserving(mod.CheckedList) == written);

    mod.LoadPharmacyInfo();
    const QList<QByteArray> lines = TextLines::split(name);
    FUZZ_CHECK(mod.PharmacyName == (lines.size() > 0 ? AnsiCodec::decode(lines[0]) : QString()));
    FUZZ_CHECK(mod.PharmacyAddress == (lines.size() > 1 ? AnsiCodec::decode(lines[1]) : QString()));
    FUZZ_CHECK(mod.PharmacyTel == (lines.size() > 2 ? AnsiCodec::decode(lines[2]) : QString()));

    // What was read is saved and read back unchanged when the code page holds it.
    const auto plain = [](const QString& s) { return AnsiCodec::canEncode(s); };
    if (plain(mod.PharmacyName) && plain(mod.PharmacyAddress) && plain(mod.PharmacyTel)) {
        const QString n = mod.PharmacyName, a = mod.PharmacyAddress, t = mod.PharmacyTel;
        mod.SavePharmacyInfo();
        ModMain again(folder);
        again.LoadPharmacyInfo();
        FUZZ_CHECK(again.PharmacyName == n && again.PharmacyAddress == a && again.PharmacyTel == t);
    }
    return 0;
}
