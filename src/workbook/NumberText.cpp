/*
 * Turns a number and a format code into text as wide as the spreadsheet would show it. The
 * constructor reduces the code once to a kind, a count of decimals and a few flags, and text()
 * then applies these to a value, so one NumberFormat serves many cells. Literals are collected
 * apart and put at the end: they count towards the length, but do not keep their position.
 */
#include "workbook/NumberText.h"

#include <QLocale>
#include <cmath>

namespace kl {

namespace {

// Whole numbers below 1e11 in size print in full, with at most 11 digits. Others lose precision
// until they fit: 0.1234567891234 takes 12 characters at precision 10, so it returns as
// 0.123456789 at precision 9.
QString generalText(double value)
{
    if (value == std::floor(value) && std::fabs(value) < 1e11)
        return QString::number(static_cast<long long>(value));
    // Up to 11 characters, sign and point included, as the General format shows.
    for (int precision = 10; precision > 0; --precision) {
        QString text = QString::number(value, 'g', precision).toUpper();
        if (text.size() <= 11)
            return text;
    }
    return QString::number(value, 'E', 2);
}

// The first section of a code, with quoted literals and escapes resolved.
QString firstSection(const QString& code, QString& literals)
{
    QString section;
    bool quoted = false;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code[i];
        if (c == u'"') {
            quoted = !quoted;
            continue;
        }
        if (quoted) {
            literals += c;
            continue;
        }
        // Quoted and escaped characters are taken out before the test for a semicolon, as one
        // among them is a literal and must not end the section.
        if (c == u'\\' && i + 1 < code.size()) {
            literals += code[++i];
            continue;
        }
        if (c == u';')
            break;
        if (c == u'[') { // colours and conditions
            const qsizetype end = code.indexOf(u']', i);
            if (end > i) {
                i = end;
                continue;
            }
        }
        section += c;
    }
    return section;
}

} // namespace

NumberFormat::NumberFormat(const QString& formatCode)
{
    if (formatCode.isEmpty() || formatCode.compare(u"General", Qt::CaseInsensitive) == 0)
        return;
    const QString section = firstSection(formatCode, m_literals);
    if (section == u"@")
        return;
    static const QString dateLetters = QStringLiteral("dmyhsDMYHS");
    bool isDate = false;
    // Each date letter counts as one digit, so dd.mm.yyyy gives 00.00.0000 whatever the value is.
    for (const QChar c : section) {
        if (dateLetters.contains(c)) {
            isDate = true;
            m_dateText += u'0';
        } else if (c != u'0' && c != u'#') {
            m_dateText += c;
        }
    }
    if (isDate) {
        m_kind = Kind::Date;
        return;
    }
    m_kind = Kind::Fixed;
    m_percent = section.contains(u'%');
    // Optional digits count like fixed ones: 0.0## has 3 decimals, and 12.5 gives 12.500, the
    // widest form.
    const qsizetype point = section.indexOf(u'.');
    if (point >= 0)
        for (qsizetype i = point + 1; i < section.size(); ++i)
            if (section[i] == u'0' || section[i] == u'#' || section[i] == u'?')
                ++m_decimals;
    m_grouping = section.left(point < 0 ? section.size() : point).contains(u',');
}

QString NumberFormat::text(double value) const
{
    switch (m_kind) {
    case Kind::General:
        return generalText(value);
    case Kind::Date:
        return m_dateText + m_literals;
    case Kind::Fixed:
        break;
    }
    const double shown = m_percent ? value * 100 : value;
    QString text =
        m_grouping
            ? QLocale(QLocale::English, QLocale::UnitedStates).toString(shown, 'f', m_decimals)
            : QString::number(shown, 'f', m_decimals);
    if (m_percent)
        text += u'%';
    return text + m_literals;
}

QString numberText(double value, const QString& formatCode)
{
    return NumberFormat(formatCode).text(value);
}

} // namespace kl
