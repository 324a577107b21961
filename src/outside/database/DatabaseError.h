#pragma once

#include "common/MessageError.h"

namespace kl {

// A failing database operation: the driver's number and description. The
// texts never carry a password; connection texts are masked before they get
// here.
class DatabaseError : public MessageError {
public:
    DatabaseError(int number, const QString& description)
        : MessageError(description), m_number(number), m_description(description)
    {
    }
    explicit DatabaseError(const QString& description) : DatabaseError(0, description) {}
    // A failure to open a connection: also names the (masked) connection text.
    DatabaseError(int number, const QString& description, const QString& maskedConnectionText)
        : MessageError(description + QStringLiteral(" (Verbindung: ") + maskedConnectionText +
                       u')'),
          m_number(number), m_description(description), m_connectionText(maskedConnectionText)
    {
    }

    int number() const { return m_number; }
    QString description() const { return m_description; }
    // The masked connection text of an open failure, else empty.
    QString connectionText() const { return m_connectionText; }
    // message(): the description, and the connection for an open failure.

private:
    int m_number;
    QString m_description;
    QString m_connectionText;
};

} // namespace kl
