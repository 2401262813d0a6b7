/*
 * Builds a preparation's role text and its 区分 table cell from a Record's columns. text joins three
 * columns exactly as stored. appendCell writes a td tag. It adds a title tooltip only when a
 * status, a note or either flag is present. The cell then holds the role text escaped, or &nbsp;
 * when that text is empty.
 */
#include "app/PreparationRole.h"

#include "app/CellText.h"
#include "store/Record.h"

QString PreparationRole::text(const Record& record) {
    const QStringView originator = record.col(Record::Originator);
    const QStringView generic = record.col(Record::GenericMark);
    const QStringView withGenerics = record.col(Record::OriginatorWithGenerics);
    QString role;
    role.reserve(originator.size() + generic.size() + withGenerics.size());
    role += originator;
    role += generic;
    role += withGenerics;
    return role;
}

void PreparationRole::appendCell(QString& out, const Record& record) {
    // "後発品" as the status of a 後発品 says nothing the cell does not; long lists carry it often.
    QStringView status = record.col(Record::GenericStatus);
    // A status equal to the generic mark is dropped, so it adds no tooltip line of its own.
    if (status == record.col(Record::GenericMark))
        status = QStringView();
    const QStringView note = record.col(Record::Note);
    const bool excluded = !record.col(Record::AddOnExcluded).isEmpty();
    const bool cutoff = !record.col(Record::CutoffIncluded).isEmpty();
    // With nothing to show in a tooltip, the cell gets no title attribute at all.
    if (status.isEmpty() && note.isEmpty() && !excluded && !cutoff) {
        out += QLatin1String("<td>");
    } else {
        out += QLatin1String("<td title=\"");
        bool first = true;
        const auto line = [&](QStringView head, QStringView text) {
            if (!first)
                out += QLatin1String("&#10;");
            first = false;
            // The heads are fixed literals without markup characters, so they are written
            // unescaped; only the record's text is escaped.
            out += head;
            CellText::appendEscaped(out, text);
        };
        if (!status.isEmpty())
            line(u"後発医薬品情報：", status);
        if (!note.isEmpty())
            line(u"備考：", note);
        if (excluded)
            line(u"加算等の算定対象から除外する品目", QStringView());
        if (cutoff)
            line(u"カットオフ値の計算に含める品目", QStringView());
        out += QLatin1String("\">");
    }
    const QString role = text(record);
    if (role.isEmpty())
        out += QLatin1String("&nbsp;");
    else
        CellText::appendEscaped(out, role);
    out += QLatin1String("</td>");
}

QString PreparationRole::legend() {
    return QStringLiteral(
        "区分　先発品・準先発品（先発品に準じる品目）　後発品：加算対象の後発医薬品　"
        "★：先発品と同額以上で加算対象外の後発医薬品　○：同一剤形・規格の後発品がある先発品");
}
