#pragma once

#include <QString>
#include <functional>

class AppContext;
class QWidget;

// Opens a reference PDF in Tansy's own viewer window: asks first in operation-check mode, and
// says "PDFファイルが見つかりませんでした." when the file is not there or cannot be read as a PDF.
// Shared by both detail screens.
void OpenReferencePdf(QWidget* parent, AppContext& context, const QString& name);

// What shows a checked file; returns whether it opened. Tests put a recorder here; an empty
// function brings back the viewer window.
using PdfLauncher = std::function<bool(const QString& path)>;
void setPdfLauncher(PdfLauncher launcher);
