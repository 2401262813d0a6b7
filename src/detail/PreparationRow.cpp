/*
 * Builds one preparation's table row as an HTML string. Plain cells are escaped; number-bearing
 * cells go through CellText with a line width per column; the approval cell carries the expiry
 * mark. The final cell and the closing of the row are left to the caller.
 */
#include "detail/PreparationRow.h"

#include "app/CellText.h"
#include "app/PreparationRole.h"
#include "review/ExpiryMark.h"
#include "store/Record.h"

namespace {

void appendCell(QString& out, QStringView value) {
    out += QLatin1String("<td>");
    if (value.isEmpty())
        out += QLatin1String("&nbsp;");
    else
        CellText::appendEscaped(out, value);
    out += QLatin1String("</td>");
}

// A cell whose numbers and units must not break across lines.
void appendNumbersCell(QString& out, QStringView value, int lineWidth, bool blankAsSpace = true) {
    out += QLatin1String("<td>");
    // With blankAsSpace false, an empty value gives a bare "<td></td>"; only the generic-name cell
    // asks for that.
    if (!value.isEmpty())
        CellText::appendKeepingNumbers(out, value, lineWidth);
    else if (blankAsSpace)
        out += QLatin1String("&nbsp;");
    out += QLatin1String("</td>");
}

} // namespace

void PreparationRow::appendCells(QString& out, const Record& record, NameCell name) {
    // Double quotes are stripped from the content first, so a content of "10mg" in quotes is
    // written as 10mg.
    QString content = record.content().toString();
    content.remove(QLatin1Char('"'));
    out += QLatin1String("<tr>");
    appendCell(out, record.dosageForm());
    appendCell(out, record.formulationTrait());
    appendCell(out, record.step());
    appendCell(out, record.standard());
    appendNumbersCell(out, record.brandName(), CellText::kBrandLine);
    // The sixth cell holds either the company name as a plain cell, or the generic name kept
    // unbroken and left bare when empty.
    if (name == NameCell::Company)
        appendCell(out, record.companyName());
    else
        appendNumbersCell(out, record.genericName(), CellText::kGenericNameLine, false);
    appendNumbersCell(out, content, CellText::kContentLine);
    appendCell(out, record.unitPrice());
    appendCell(out, record.dailyPriceMin());
    appendCell(out, record.dailyPriceMax());
    PreparationRole::appendCell(out, record);
    appendNumbersCell(out, record.strength(), CellText::kStrengthLine);
    // the transitional expiry carries its mark
    out += QLatin1String("<td>");
    out += ExpiryMark::cellHtml(record.approvalInfo(), CellText::kApprovalLine);
    out += QLatin1String("</td>");
}
