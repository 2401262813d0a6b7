/*
 * Opens a named reference PDF through a replaceable launcher. In operation-check mode it asks
 * first. It then resolves the name inside the application folder and reports an error when the
 * path is empty, is not an existing file, or the launcher returns false.
 */
#include "detail/OpenReferencePdf.h"

#include "detail/ReferenceDocument.h"
#include "shell/AppContext.h"
#include "shell/MessageBoxes.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace {
// A function-local static, so the default launcher exists before any replacement; it hands the
// file to the desktop as a local-file URL.
PdfLauncher& launcher() {
    static PdfLauncher l = [](const QString& path) {
        return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    };
    return l;
}
} // namespace

void setPdfLauncher(PdfLauncher l) {
    launcher() = std::move(l);
}

void OpenReferencePdf(QWidget* parent, AppContext& context, const QString& name) {
    // Yes is the default button; any other answer, including closing the box, opens nothing.
    if (context.mod().OpCheckPdf) {
        const auto answer =
            MessageBoxes::show(parent, QStringLiteral("確認"), ReferenceDocument::confirmationText(name),
                               QMessageBox::Yes | QMessageBox::No, QMessageBox::Question, QMessageBox::Yes);
        if (answer != QMessageBox::Yes)
            return;
    }
    const QString path = ReferenceDocument::localPath(context.folder(), name);
    // A name that leaves the PDF folder, or a file that is not there, is not handed to the desktop.
    const bool opened = !path.isEmpty() && QFileInfo(path).isFile() && launcher()(path);
    if (!opened)
        MessageBoxes::error(parent, QStringLiteral("エラー"),
                            QStringLiteral("PDFファイルが見つかりませんでした."));
}
