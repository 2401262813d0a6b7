#pragma once

#include <QString>

class AppContext;
class QWidget;

// Opens a reference PDF in Tansy's own viewer window: asks first in operation-check mode, and
// says "PDFファイルが見つかりませんでした." when the file is not there or cannot be read as a PDF.
// Shared by both detail screens.
void OpenReferencePdf(QWidget* parent, AppContext& context, const QString& name);
