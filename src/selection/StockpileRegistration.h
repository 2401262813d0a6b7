#pragma once

#include "store/AppFolder.h"

#include <QString>
#include <QVector>
#include <optional>

// Merging the ticks of a detail page into the stockpile selection, and saving the selection.
class StockpileRegistration {
public:
    // One checkbox of the page's "regform", in document order.
    struct Tick {
        QString name;
        bool checked = false;
    };

    // The selection text after registering the first rowCount checkboxes: a newly ticked entry is
    // appended (with CR LF), an unticked one is cut out where it first stands, everything else
    // stays in place. nullopt when the form holds fewer than rowCount elements: the page is not
    // the one that was rendered, and nothing may be registered from it.
    static std::optional<QString> merge(const QString& checkedList, const QVector<Tick>& form,
                                        qint32 rowCount);

    // Writes the selection text as Checked.txt, whole and atomically: a failure leaves the
    // previous file. Bytes kept by SelectionFile::load that form no character go back as they were, so
    // entries nobody touched stay byte for byte. Throws FileError.
    static void save(const AppFolder& folder, const QString& checkedList);
};
