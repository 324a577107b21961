#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <optional>

struct sqlite3;

namespace kl {

// SQLite keeps dates as ISO texts; these helpers give them the meaning SQL
// Server gives its date types.

// The message of a text that is no date, as SQL Server words it.
inline constexpr const char* kDateConversionFailed =
    "Conversion failed when converting date and/or time from character string.";
// The message of a date outside smalldatetime's range (1900-01-01 to 2079-06-06).
inline constexpr const char* kSmallDateTimeOutOfRange =
    "The conversion of a varchar data type to a smalldatetime data type resulted in an "
    "out-of-range value.";

// A text in SQL Server's style 104: "dd.mm.yyyy", also "d.m.yyyy" and
// "d.m.yy" (00-49 are 20xx, 50-99 are 19xx), blanks around allowed. Nothing
// for anything else.
std::optional<QDate> parseDate104(const QString& text);

// "YYYY-MM-DD", "YYYY-MM-DD HH:MM" or "YYYY-MM-DD HH:MM:SS" (a "T" also
// separates, fractions of a second are kept) as a local date and time; an
// invalid QDateTime for anything else.
QDateTime parseIsoDateTime(const QString& text);

// True for the declared column types that hold dates (DATE, DATETIME,
// SMALLDATETIME, TIMESTAMP), in any letter case.
bool isDateDeclaredType(const char* declaredType);

// Registers kl_date104(text) on the connection: convert(smalldatetime, text,
// 104) of SQL Server, giving "YYYY-MM-DD 00:00:00", null for null, and an SQL
// error with the messages above for a text that is no date in range. Returns
// false when SQLite refuses.
bool registerSqliteFunctions(sqlite3* db);

} // namespace kl
