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
        Strength = 24,
        ApprovalInfo = 25,
        OldGenericName = 27,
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

    QStringView line() const { return QStringView(m_text.constData() + m_begin, m_size); }
    qsizetype columnCount() const { return m_columns; }
    // Column count of the "24 TABs appended" reading.
    qsizetype paddedColumnCount() const { return m_columns + 24; }

    QStringView col(qsizetype i) const {
        if (i < 0 || i >= m_columns)
            return QStringView();
        const int* starts = m_starts.constData() + m_firstStart;
        const qsizetype begin = starts[i];
        const qsizetype end = (i + 1 < m_columns) ? starts[i + 1] - 1 : m_size;
        return QStringView(m_text.constData() + m_begin + begin, end - begin);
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
    QStringView strength() const { return col(Strength); }
    QStringView approvalInfo() const { return col(ApprovalInfo); }
    QStringView oldGenericName() const { return col(OldGenericName); }
    QStringView newGenericNameKana() const { return col(NewGenericNameKana); }
    QStringView newGenericName() const { return col(NewGenericName); }
    QStringView brandSortKey() const { return col(BrandSortKey); }

    // Preparation key: CategoryNo "/" GenericName "/" BrandName.
    QString preparationKey() const;
    // "/" + preparation key + "/", one line of the selection file.
    QString selectionEntry() const;

private:
    friend class RecordFile;
    // A line of a file whose records share one text and one table of column starts: the line is
    // text[begin, begin + size), its column starts (from the line's start) are
    // starts[firstStart, firstStart + columns). Sharing them is what makes a file's records cheap
    // to build and to free; copies keep the text alive.
    Record(const QString& text, const QVector<int>& starts, qsizetype begin, qsizetype size,
           qsizetype firstStart, qsizetype columns)
        : m_text(text), m_starts(starts), m_begin(begin), m_size(size), m_firstStart(firstStart),
          m_columns(columns) {}
    // Appends where each column of the line starts, the first being 0.
    static void findColumns(QStringView line, QVector<int>& starts);

    QString m_text;
    QVector<int> m_starts;
    qsizetype m_begin = 0;
    qsizetype m_size = 0;
    qsizetype m_firstStart = 0;
    qsizetype m_columns = 0;
};
