#pragma once

#include <QSet>
#include <QString>
#include <QStringView>
#include <QVector>

// Answers "does this selection entry occur in CheckedList?" with exactly the answer of a plain
// substring search, without scanning the whole list for every database record.
//
// An entry begins and ends with "/" and holds no CR. Any occurrence of it therefore lies inside one
// CR-free stretch of the list and runs from one "/" of that stretch to a later one, so it is one
// of the stretch's slash-to-slash pieces. Those pieces are kept in a hash set; a stretch with very
// many slashes (hand-edited files) is searched directly instead of exploding into pieces.
class SelectionIndex {
public:
    explicit SelectionIndex(QString checkedList);

    bool contains(QStringView entry) const;

    static constexpr int kMaxSlashesPerStretch = 64;

private:
    QString m_text;
    QSet<QStringView> m_pieces;
    QVector<QStringView> m_wideStretches;
};
