#pragma once

#include <QString>
#include <stdexcept>

// A step of the update cannot go on; message() is the Japanese text shown to the user.
class UpdateError : public std::runtime_error {
public:
    explicit UpdateError(const QString& message);
    const QString& message() const { return m_message; }

private:
    QString m_message;
};
