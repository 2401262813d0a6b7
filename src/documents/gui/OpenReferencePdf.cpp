/*
 * In operation-check mode, asks Yes or No first, with Yes as the default, and returns silently on
 * any other answer. It then resolves the name to a local path inside the PDF folder.
 */
#include "documents/gui/OpenReferencePdf.h"

#include "app/gui/AppContext.h"
#include "app/gui/MessageBoxes.h"
#include "app/gui/Modal.h"
#include "documents/ReferenceDocument.h"
#include "documents/gui/PdfViewerWindow.h"

#include <QFileInfo>

void OpenReferencePdf(QWidget* parent, AppContext& context, const QString& name) {
    if (context.checkMode().pdf) {
        const auto answer =
            MessageBoxes::show(parent, QStringLiteral("確認"), ReferenceDocument::confirmationText(name),
                               QMessageBox::Yes | QMessageBox::No, QMessageBox::Question, QMessageBox::Yes);
        if (answer != QMessageBox::Yes)
            return;
    }
    const QString path = ReferenceDocument::localPath(context.folder(), name);
    // A name that leaves the PDF folder, or a file that is not there, is not opened.
    bool opened = false;
    // An empty path, a missing file, or a false result from Modal::openPdf all end in the same
    // not-found error. Modal::openPdf receives the viewer's opening as a callback.
    if (!path.isEmpty() && QFileInfo(path).isFile())
        opened = Modal::openPdf(
            path, [&] { return PdfViewerWindow::open(parent, path, &context.preferences()) != nullptr; });
    if (!opened)
        MessageBoxes::error(parent, QStringLiteral("エラー"),
                            QStringLiteral("PDFファイルが見つかりませんでした。"));
}
