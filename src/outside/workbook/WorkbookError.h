#pragma once

#include <QString>
#include <stdexcept>

namespace kl {

// A failing workbook operation, with a German message for the user that
// names the file, sheet or address concerned.
class WorkbookError : public std::runtime_error {
public:
    explicit WorkbookError(const QString& message)
        : std::runtime_error(message.toStdString()), m_message(message)
    {
    }
    QString message() const { return m_message; }

private:
    QString m_message;
};

} // namespace kl
