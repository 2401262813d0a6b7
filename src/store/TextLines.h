#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>

// Line rules of every text file: a line ends at CR LF or at a lone CR; a lone LF stays in the
// line; a last line without an end is still a line. Written lines end with CR LF.
class TextLines {
public:
    template <typename F> static void forEach(QByteArrayView data, F&& f) {
        const char* p = data.data();
        const qsizetype n = data.size();
        qsizetype start = 0;
        for (qsizetype i = 0; i < n; ++i) {
            if (p[i] == '\r') {
                f(QByteArrayView(p + start, i - start));
                if (i + 1 < n && p[i + 1] == '\n')
                    ++i;
                start = i + 1;
            }
        }
        if (start < n)
            f(QByteArrayView(p + start, n - start));
    }

    static QList<QByteArray> split(QByteArrayView data);
    // Reads a Windows-31J text file into lines. Throws FileError when it is missing or unreadable.
    static QStringList readFile(const QString& path);
    // All lines joined, every one followed by CR LF (the in-memory form of the selection file).
    static QByteArray join(const QStringList& lines);
    static QByteArray readBytes(const QString& path);
};
