#pragma once

#include <QByteArray>
#include <QStringList>

// A small, valid one-page PDF with a few lines of ASCII text, for the sample documents.
class SamplePdf {
public:
    static QByteArray document(const QStringList& lines);
};
