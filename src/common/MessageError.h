#pragma once

#include <QString>
#include <stdexcept>

namespace kl {

// The base of the program's own errors: a message for the user, in German.
// what() carries the same text as UTF-8, so a catch-all that only sees a
// std::exception shows it unchanged.
class MessageError : public std::runtime_error {
public:
    explicit MessageError(const QString& message)
        : std::runtime_error(message.toStdString()), m_message(message)
    {
    }
    QString message() const { return m_message; }

private:
    QString m_message;
};

} // namespace kl
