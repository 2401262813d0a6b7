/*
 * Chooses the paint device for a run. When the printer dialog chose a PDF file, a QPdfWriter draws
 * into a memory buffer with the printer's resolution and page layout, and commit alone writes that
 * buffer to the file. Any other output paints on the printer itself.
 */
#include "print/gui/PrintOutput.h"

#include "app/ProductInfo.h"
#include "store/AtomicFile.h"

#include <QPdfWriter>
#include <QPrinter>

PrintOutput::PrintOutput(QPrinter& printer) : m_printer(printer) {
    // Only PDF output that has a file name goes to memory; every other output leaves m_writer
    // null, so toFile() is false.
    if (printer.outputFormat() != QPrinter::PdfFormat || printer.outputFileName().isEmpty())
        return;
    m_fileName = printer.outputFileName();
    m_buffer.open(QIODevice::WriteOnly);
    m_writer = std::make_unique<QPdfWriter>(&m_buffer);
    m_writer->setResolution(printer.resolution());
    m_writer->setPageLayout(printer.pageLayout());
    m_writer->setCreator(ProductInfo::productName());
}

PrintOutput::~PrintOutput() = default;

QPagedPaintDevice& PrintOutput::device() {
    if (m_writer)
        return *m_writer;
    return m_printer;
}

void PrintOutput::setTitle(const QString& title) {
    if (m_writer)
        m_writer->setTitle(title);
    else
        m_printer.setDocName(title);
}

void PrintOutput::commit() {
    if (!m_writer)
        return;
    // The whole buffer is written in one call after painting has ended.
    AtomicFile::write(m_fileName, m_buffer.data());
}
