/*
 * Reads dates out of texts by pattern and then lets Qt check them against the calendar. The ISO
 * parser and the test of declared types serve the reading of result columns; the dotted parser
 * stands behind the SQL function, which turns its result into an ISO text. The parsers report a
 * bad text by an empty result, the SQL function by failing the statement.
 */
#include "database/SqliteDates.h"

#include <QRegularExpression>
#include <sqlite3.h>

namespace kl {

std::optional<QDate> parseDate104(const QString& text)
{
    static const QRegularExpression pattern(
        QStringLiteral("^\\s*(\\d{1,2})\\.(\\d{1,2})\\.(\\d{4}|\\d{2})\\s*$"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    int year = match.captured(3).toInt();
    // Decided by the number of digits, not the value: "49" becomes 2049 and "50" 1950, but "0049"
    // stays the year 49.
    if (match.capturedLength(3) == 2)
        year += year < 50 ? 2000 : 1900;
    const QDate date(year, match.captured(2).toInt(), match.captured(1).toInt());
    if (!date.isValid())
        return std::nullopt;
    return date;
}

QDateTime parseIsoDateTime(const QString& text)
{
    static const QRegularExpression pattern(QStringLiteral(
        "^(\\d{4})-(\\d{2})-(\\d{2})(?:[ T](\\d{2}):(\\d{2})(?::(\\d{2})(?:\\.(\\d{1,9}))?)?)?$"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return QDateTime();
    const QDate date(match.captured(1).toInt(), match.captured(2).toInt(),
                     match.captured(3).toInt());
    // Padded and cut to three digits, never rounded: "5" gives "500", 500 ms, and "1239" gives 123
    // ms.
    const int ms = match.capturedLength(7) > 0
                       ? (match.captured(7) + QStringLiteral("00")).left(3).toInt()
                       : 0;
    // Parts left out are captured as empty and read as 0, so a date alone means midnight.
    const QTime time(match.captured(4).toInt(), match.captured(5).toInt(),
                     match.captured(6).toInt(), ms);
    if (!date.isValid() || !time.isValid())
        return QDateTime();
    return QDateTime(date, time);
}

bool isDateDeclaredType(const char* declaredType)
{
    if (!declaredType)
        return false;
    const QString type = QString::fromUtf8(declaredType).trimmed();
    for (const char* name : {"DATE", "DATETIME", "SMALLDATETIME", "TIMESTAMP"}) {
        // The whole name must match: "DATETIME2" or "DATE(7)" is not taken for a date.
        if (type.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

namespace {

void date104(sqlite3_context* context, int argc, sqlite3_value** argv)
{
    if (argc != 1 || sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    const auto* raw = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    const std::optional<QDate> date = parseDate104(QString::fromUtf8(raw ? raw : ""));
    if (!date) {
        sqlite3_result_error(context, kDateConversionFailed, -1);
        return;
    }
    // Checked apart from the parsing, so that 7.6.2079, a real date, gets the range message.
    if (*date < QDate(1900, 1, 1) || *date > QDate(2079, 6, 6)) {
        sqlite3_result_error(context, kSmallDateTimeOutOfRange, -1);
        return;
    }
    const QByteArray iso = date->toString(QStringLiteral("yyyy-MM-dd 00:00:00")).toUtf8();
    sqlite3_result_text(context, iso.constData(), static_cast<int>(iso.size()), SQLITE_TRANSIENT);
}

} // namespace

bool registerSqliteFunctions(sqlite3* db)
{
    // SQLITE_DETERMINISTIC lets SQLite reuse a result for the same argument, so date104 must
    // depend on nothing else.
    return sqlite3_create_function_v2(db, "kl_date104", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC,
                                      nullptr, &date104, nullptr, nullptr, nullptr) == SQLITE_OK;
}

} // namespace kl
