#pragma once

#include <QString>

namespace kl {

// A format code read once, for the texts of many numbers in it.
class NumberFormat {
public:
    explicit NumberFormat(const QString& formatCode);
    // The text the spreadsheet shows for a number, as far as the width of a
    // column depends on it: "0.000" gives "12.345", "General" up to 11
    // significant characters, date codes their digits.
    QString text(double value) const;

private:
    enum class Kind { General, Date, Fixed };
    Kind m_kind = Kind::General;
    QString m_dateText; // a date code's digits and separators
    QString m_literals; // quoted and escaped characters of the first section
    int m_decimals = 0;
    bool m_percent = false;
    bool m_grouping = false;
};

// NumberFormat(formatCode).text(value).
QString numberText(double value, const QString& formatCode);

} // namespace kl
