#include "update/UpdateError.h"

UpdateError::UpdateError(const QString& message)
    : std::runtime_error(message.toStdString()), m_message(message) {}
