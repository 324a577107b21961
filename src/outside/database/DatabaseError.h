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

    int number() const { return m_number; }
    QString description() const { return m_description; }

private:
    int m_number;
    QString m_description;
};

} // namespace kl
