#pragma once

#include <QString>
#include <stdexcept>

namespace kl {

// A failing database operation: the driver's number and description. The
// texts never carry a password; connection texts are masked before they get
// here.
class DatabaseError : public std::runtime_error {
public:
    DatabaseError(int number, const QString& description)
        : std::runtime_error(description.toStdString()), m_number(number),
          m_description(description)
    {
    }
    explicit DatabaseError(const QString& description) : DatabaseError(0, description) {}
    // A failure to open a connection: also names the (masked) connection text.
    DatabaseError(int number, const QString& description, const QString& maskedConnectionText)
        : std::runtime_error(
              (description + QStringLiteral(" (Verbindung: ") + maskedConnectionText + u')')
                  .toStdString()),
          m_number(number), m_description(description), m_connectionText(maskedConnectionText)
    {
    }

    int number() const { return m_number; }
    QString description() const { return m_description; }
    // The masked connection text of an open failure, else empty.
    QString connectionText() const { return m_connectionText; }
    // The whole message: description, and the connection for an open failure.
    QString message() const { return QString::fromUtf8(what()); }

private:
    int m_number;
    QString m_description;
    QString m_connectionText;
};

} // namespace kl
