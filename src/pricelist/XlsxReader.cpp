#include "pricelist/XlsxReader.h"

#include "pricelist/PriceListError.h"

#include <QFileInfo>
#include <QHash>
#include <QXmlStreamReader>
#include <quazip.h>
#include <quazipfile.h>

namespace {

class Workbook {
public:
    explicit Workbook(const QString& path) : m_path(path), m_zip(path) {
        if (!m_zip.open(QuaZip::mdUnzip))
            fail(QStringLiteral("xlsx ファイルとして開けません（zip として読めません）"));
    }

    bool has(const QString& name) { return m_zip.setCurrentFile(name, QuaZip::csInsensitive); }

    QByteArray entry(const QString& name) {
        if (!has(name))
            fail(QStringLiteral("xlsx ファイルに %1 がありません").arg(name));
        QuaZipFile file(&m_zip);
        if (!file.open(QIODevice::ReadOnly))
            fail(QStringLiteral("%1 を展開できません").arg(name));
        QByteArray bytes = file.readAll();
        file.close();
        if (file.getZipError() != UNZ_OK)
            fail(QStringLiteral("%1 が壊れています").arg(name));
        return bytes;
    }

    [[noreturn]] void fail(const QString& detail) const {
        throw PriceListError(m_path, 0, QString(), detail);
    }

    void checkXml(const QXmlStreamReader& xml, const QString& name) const {
        if (xml.hasError())
            fail(QStringLiteral("%1 の XML が読めません（%2）").arg(name, xml.errorString()));
    }

private:
    QString m_path;
    QuaZip m_zip;
};

// Text of <si> or <is>: every <t>, except those of phonetic runs (<rPh>).
QString readStringItem(QXmlStreamReader& xml) {
    const QString end = xml.name().toString();
    QString text;
    int phonetic = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            if (xml.name() == QLatin1String("rPh"))
                ++phonetic;
            else if (xml.name() == QLatin1String("t") && phonetic == 0)
                text += xml.readElementText();
        } else if (xml.isEndElement()) {
            if (xml.name() == QLatin1String("rPh"))
                --phonetic;
            else if (xml.name() == end)
                break;
        }
    }
    return text;
}

QString numberText(const QString& raw) {
    bool ok = false;
    const double v = raw.toDouble(&ok);
    if (!ok)
        return raw;
    return QString::number(v, 'g', 15);
}

QStringList sharedStrings(Workbook& book) {
    const QString name = QStringLiteral("xl/sharedStrings.xml");
    if (!book.has(name))
        return {};
    QXmlStreamReader xml(book.entry(name));
    QStringList strings;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("si"))
            strings.append(readStringItem(xml));
    }
    book.checkXml(xml, name);
    return strings;
}

// Worksheet names and their parts, in workbook order.
QVector<QPair<QString, QString>> sheetParts(Workbook& book) {
    QHash<QString, QString> targets; // relationship id -> part
    {
        const QString name = QStringLiteral("xl/_rels/workbook.xml.rels");
        QXmlStreamReader xml(book.entry(name));
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement() && xml.name() == QLatin1String("Relationship")) {
                QString target = xml.attributes().value(QLatin1String("Target")).toString();
                if (target.startsWith(QLatin1Char('/')))
                    target = target.mid(1);
                else
                    target = QStringLiteral("xl/") + target;
                targets.insert(xml.attributes().value(QLatin1String("Id")).toString(), target);
            }
        }
        book.checkXml(xml, name);
    }
    QVector<QPair<QString, QString>> sheets;
    const QString name = QStringLiteral("xl/workbook.xml");
    QXmlStreamReader xml(book.entry(name));
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("sheet")) {
            QString id;
            for (const QXmlStreamAttribute& a : xml.attributes())
                if (a.name() == QLatin1String("id"))
                    id = a.value().toString();
            const QString part = targets.value(id);
            if (!part.isEmpty())
                sheets.append({xml.attributes().value(QLatin1String("name")).toString(), part});
        }
    }
    book.checkXml(xml, name);
    return sheets;
}

TableFile::Sheet readSheet(Workbook& book, const QString& name, const QString& part,
                           const QStringList& strings) {
    TableFile::Sheet sheet;
    sheet.name = name;
    QXmlStreamReader xml(book.entry(part));
    bool inRow = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isEndElement() && xml.name() == QLatin1String("row")) {
            sheet.endRow();
            inRow = false;
            continue;
        }
        if (!xml.isStartElement())
            continue;
        if (xml.name() == QLatin1String("row")) {
            if (inRow)
                sheet.endRow();
            bool ok = false;
            const qsizetype r = xml.attributes().value(QLatin1String("r")).toInt(&ok);
            const qsizetype rowNumber = ok && r > sheet.rowCount() ? r : sheet.rowCount() + 1;
            while (sheet.rowCount() < rowNumber - 1)
                sheet.endRow(); // rows the sheet leaves out are empty
            inRow = true;
        } else if (xml.name() == QLatin1String("c") && inRow) {
            const QXmlStreamAttributes attrs = xml.attributes();
            const qsizetype have = sheet.cells.size() - sheet.rowStart.back();
            qsizetype column = XlsxReader::columnIndex(attrs.value(QLatin1String("r")));
            if (column < 0)
                column = have;
            const QStringView type = attrs.value(QLatin1String("t"));
            QString value;
            while (!xml.atEnd()) {
                xml.readNext();
                if (xml.isEndElement() && xml.name() == QLatin1String("c"))
                    break;
                if (!xml.isStartElement())
                    continue;
                if (xml.name() == QLatin1String("v")) {
                    const QString raw = xml.readElementText();
                    if (type == QLatin1String("s")) {
                        const int index = raw.toInt();
                        value = index >= 0 && index < strings.size() ? strings[index] : QString();
                    } else if (type == QLatin1String("str") || type == QLatin1String("e") ||
                               type == QLatin1String("inlineStr")) {
                        value = raw;
                    } else if (type == QLatin1String("b")) {
                        value = raw == QLatin1String("1") ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
                    } else {
                        value = numberText(raw);
                    }
                } else if (xml.name() == QLatin1String("is")) {
                    value = readStringItem(xml);
                }
            }
            if (sheet.text.size() + value.size() > TableFile::kMaxText)
                book.fail(QStringLiteral("ワークシート %1 が大きすぎます").arg(name));
            sheet.setCell(column, value);
        }
    }
    if (inRow)
        sheet.endRow();
    book.checkXml(xml, part);
    return sheet;
}

} // namespace

int XlsxReader::columnIndex(QStringView ref) {
    int index = 0;
    qsizetype i = 0;
    for (; i < ref.size(); ++i) {
        const char16_t c = ref[i].unicode();
        if (c >= u'A' && c <= u'Z')
            index = index * 26 + (c - u'A' + 1);
        else if (c >= u'a' && c <= u'z')
            index = index * 26 + (c - u'a' + 1);
        else
            break;
    }
    return i == 0 ? -1 : index - 1;
}

QVector<TableFile::Sheet> XlsxReader::read(const QString& path) {
    if (!QFileInfo(path).isFile())
        throw PriceListError(path, 0, QString(), QStringLiteral("ファイルがありません"));
    Workbook book(path);
    const QStringList strings = sharedStrings(book);
    QVector<TableFile::Sheet> sheets;
    for (const auto& [name, part] : sheetParts(book))
        sheets.append(readSheet(book, name, part, strings));
    if (sheets.isEmpty())
        book.fail(QStringLiteral("ワークシートがありません"));
    return sheets;
}
