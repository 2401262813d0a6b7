#include "reading/NameReader.h"

#include "store/HalfWidth.h"

NameReader::NameReader() = default;

QString NameReader::reading(const QString& name) const {
    QString kana = name;
    for (QChar& c : kana) {
        const char16_t u = c.unicode();
        if (u >= 0x3041 && u <= 0x3096)
            c = QChar(static_cast<char16_t>(u + 0x60));
    }
    return HalfWidth::convert(kana);
}
