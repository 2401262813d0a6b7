#pragma once

#include <QString>
#include <functional>

class AppContext;
class QWidget;

// Opens a reference PDF with the desktop's viewer: asks first in operation-check mode, and says
// "PDFファイルが見つかりませんでした." when it cannot be opened. Shared by both detail screens.
void OpenReferencePdf(QWidget* parent, AppContext& context, const QString& name);

// What hands a file to the desktop; tests put a recorder here. Returns whether it opened.
using PdfLauncher = std::function<bool(const QString& path)>;
void setPdfLauncher(PdfLauncher launcher);
