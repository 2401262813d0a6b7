#pragma once

#include <QString>
#include <QStringView>
#include <QVector>

// One line of a record file split at TAB; columns are numbered from 0. A column the line does not
// hold reads as empty text, which is what appending 24 TABs before splitting gives for columns
// 0..24 (columnCount() tells the true number where a reader must reject short lines).
class Record {
public:
    enum Column {
        RecordFlag = 0,
        CategoryNo = 3,
        CategoryName = 4,
        GenericNameKana = 5,
        GenericName = 6,
        DosageForm = 7,
        FormulationTrait = 8,
        Content = 9,
        Step = 10,
        Standard = 11,
        BrandName = 13,
        CompanyName = 15,
        MarketingCompany = 16,
        UnitPrice = 18,
        DailyPriceMin = 19,
        DailyPriceMax = 21,
        GenericMark = 23,
        Specification = 24,
        ApprovalInfo = 25,
        NewGenericNameKana = 28,
        NewGenericName = 29,
        BrandSortKey = 36,
    };
    // Columns of data2.txt, the document table.
    enum DocColumn {
        DocGenericName = 4,
        KyokugaiStatus = 17,
        KyodouStatus = 18,
        ButsuriStatus = 19,
        ButsuriPdf = 21,
        KyodouPdf = 22,
        KyokugaiPdf = 23,
        DocCategoryNo = 24,
    };
    // Columns of Update.txt.
    enum UpdateColumn { DocPath = 0, DocTime = 1 };

    Record() = default;
    explicit Record(QString line);

    const QString& line() const { return m_line; }
    qsizetype columnCount() const { return m_starts.size(); }
    // Column count of the "24 TABs appended" reading.
    qsizetype paddedColumnCount() const { return m_starts.size() + 24; }

    QStringView col(qsizetype i) const {
        if (i < 0 || i >= m_starts.size())
            return QStringView();
        const qsizetype begin = m_starts[i];
        const qsizetype end = (i + 1 < m_starts.size()) ? m_starts[i + 1] - 1 : m_line.size();
        return QStringView(m_line).mid(begin, end - begin);
    }
    QString text(qsizetype i) const { return col(i).toString(); }

    QStringView categoryNo() const { return col(CategoryNo); }
    QStringView categoryName() const { return col(CategoryName); }
    QStringView genericNameKana() const { return col(GenericNameKana); }
    QStringView genericName() const { return col(GenericName); }
    QStringView dosageForm() const { return col(DosageForm); }
    QStringView formulationTrait() const { return col(FormulationTrait); }
    QStringView content() const { return col(Content); }
    QStringView step() const { return col(Step); }
    QStringView standard() const { return col(Standard); }
    QStringView brandName() const { return col(BrandName); }
    QStringView companyName() const { return col(CompanyName); }
    QStringView marketingCompany() const { return col(MarketingCompany); }
    QStringView unitPrice() const { return col(UnitPrice); }
    QStringView dailyPriceMin() const { return col(DailyPriceMin); }
    QStringView dailyPriceMax() const { return col(DailyPriceMax); }
    QStringView genericMark() const { return col(GenericMark); }
    QStringView specification() const { return col(Specification); }
    QStringView approvalInfo() const { return col(ApprovalInfo); }
    QStringView newGenericNameKana() const { return col(NewGenericNameKana); }
    QStringView newGenericName() const { return col(NewGenericName); }
    QStringView brandSortKey() const { return col(BrandSortKey); }

    // Preparation key: CategoryNo "/" GenericName "/" BrandName.
    QString preparationKey() const;
    // "/" + preparation key + "/", one line of the selection file.
    QString selectionEntry() const;

private:
    friend class RecordFile;
    // Columns already found by the reader that produced the line.
    Record(QString line, QVector<int> starts) : m_line(std::move(line)), m_starts(std::move(starts)) {}

    QString m_line;
    QVector<int> m_starts; // where each column begins
};
