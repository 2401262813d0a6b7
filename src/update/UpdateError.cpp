/*
 * Builds update errors and makes server text fit for a message box.
 */
#include "update/UpdateError.h"

UpdateError::UpdateError(Kind kind, const QString& detail) : AppError(detail), m_kind(kind) {}

// The text is cut only when a character follows maxChars: 50 characters with maxChars 40 give 40
// plus an ellipsis, and a half surrogate pair at the cut is dropped.
QString UpdateError::serverText(const QString& text, int maxChars) {
    QString shown;
    shown.reserve(std::min<qsizetype>(text.size(), maxChars + 1));
    for (const QChar c : text) {
        if (shown.size() >= maxChars) {
            if (shown.back().isHighSurrogate())
                shown.chop(1);
            shown += QChar(0x2026);
            break;
        }
        shown +=
            c.category() == QChar::Other_Control || c.category() == QChar::Other_Format ? QChar(u' ') : c;
    }
    return shown;
}
