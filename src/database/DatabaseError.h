#pragma once

#include "common/MessageError.h"

namespace kl {

// A failing database operation: the driver's number and description. The
// texts never carry a password; connection texts are masked before they get
// here.
class DatabaseError : public MessageError {
public:
    // Why a statement failed, where the driver tells: the cure differs.
    enum class Cause {
        Refused,        // the database refused or failed the statement
        TimeLimit,      // the statement ran past the time limit
        ConnectionLost, // the connection broke; no statement can help
    };

    DatabaseError(int number, const QString& description, Cause cause = Cause::Refused)
        : MessageError(description), m_number(number), m_description(description), m_cause(cause)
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
    Cause cause() const { return m_cause; }
    // The masked connection text of an open failure, else empty.
    QString connectionText() const { return m_connectionText; }
    // message(): the description, and the connection for an open failure.

    // The same failure with a hint on another way to read the data; a lost
    // connection keeps its message alone, since no other statement helps.
    DatabaseError withHint(const QString& hint) const
    {
        if (m_cause == Cause::ConnectionLost)
            return *this;
        return DatabaseError(m_number, m_description + hint, m_cause);
    }

private:
    int m_number;
    QString m_description;
    QString m_connectionText;
    Cause m_cause = Cause::Refused;
};

} // namespace kl
