#pragma once

#include <QBuffer>
#include <QString>
#include <memory>

class QPagedPaintDevice;
class QPdfWriter;
class QPrinter;

// Where a print run goes once the printer dialog has been answered: the printer itself, or, when
// the dialog chose a PDF file, a PDF built in memory and written whole by commit(), so that a
// failed or cancelled run leaves the file as it was.
class PrintOutput {
public:
    explicit PrintOutput(QPrinter& printer);
    ~PrintOutput();
    PrintOutput(const PrintOutput&) = delete;
    PrintOutput& operator=(const PrintOutput&) = delete;

    bool toFile() const { return m_writer != nullptr; }
    // The chosen file; empty for a printer.
    QString fileName() const { return m_fileName; }
    // The device to paint on.
    QPagedPaintDevice& device();
    QPrinter& printer() { return m_printer; }

    // Names the document (the print job, or the PDF's title).
    void setTitle(const QString& title);
    // Writes the PDF file when there is one. Call after the painter has ended. Throws FileError.
    void commit();

private:
    QPrinter& m_printer;
    QString m_fileName;
    QBuffer m_buffer;
    std::unique_ptr<QPdfWriter> m_writer;
};
