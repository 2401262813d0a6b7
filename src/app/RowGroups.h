#pragma once

#include <QString>

// Splits the rows of a long generated table into groups the browser lays out only when they come
// into view. The first rows stay in the table the top template opens, so a short page keeps its
// plain form; every later group gets a table of its own, opened as the template opens its table,
// inside <div class="rows"> (the templates give such a block content-visibility: auto). Rows,
// their order, links and form elements stay as they are.
class RowGroups {
public:
    // topTemplate: the page's top template, whose last "<table" starts the text that opens a
    // table. Without one the rows are not split.
    explicit RowGroups(const QString& topTemplate);

    // Call before writing each row.
    void beforeRow(QString& out) {
        if (++m_rows > kFirstRows && (m_rows - kFirstRows - 1) % kGroupRows == 0 && !m_open.isEmpty())
            openGroup(out);
    }
    // Call after the last row, before the bottom template.
    void finish(QString& out);

    // The text that opens each group after the first rows.
    static QString groupOpening() { return QStringLiteral("<div class=\"rows\">"); }

    // Rows of the first screenful (somewhat more than a pane shows), and of each group after it.
    static constexpr int kFirstRows = 30;
    static constexpr int kGroupRows = 100;

private:
    void openGroup(QString& out);

    QString m_open;
    int m_rows = 0;
    bool m_inGroup = false;
};
