/*
 * Runs one statement over ODBC and gathers its result in a RowSet. executeOdbc allocates a
 * statement handle, turns the values into Parameter buffers, binds and executes, asks columnsOf
 * for the result's shape and then fetches row by row, valueOf converting the cells. The driver
 * reads the bound buffers at execution, not at binding, so they may neither move nor die before
 * that. When a call is refused, failure turns the handle's diagnostics into the DatabaseError that
 * is thrown.
 */
#include "database/OdbcStatement.h"

#include "database/DatabaseError.h"

#include <QDateTime>
#include <array>
#include <sql.h>
#include <sqlext.h>
#include <string>
#include <vector>

namespace kl {

namespace {

static_assert(sizeof(SQLWCHAR) == sizeof(char16_t), "ODBC's wide texts must be UTF-16");

// Texts up to this length are declared nvarchar(4000), so that the server
// sees one declaration for every run of a statement and keeps one plan.
constexpr SQLULEN kShortText = 4000;

// Owns one statement handle and frees it on every way out of executeOdbc. The diagnostics go with
// the handle, so an error must be built before the owner is unwound, as throw failure(...) does.
class StatementHandle {
public:
    explicit StatementHandle(SQLHDBC connection)
    {
        // A refused allocation leaves the null handle, which the caller has to check; the reason
        // is then asked of the connection, as no statement exists to hold it.
        if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, connection, &m_handle)))
            m_handle = SQL_NULL_HSTMT;
    }
    ~StatementHandle()
    {
        if (m_handle != SQL_NULL_HSTMT)
            SQLFreeHandle(SQL_HANDLE_STMT, m_handle);
    }
    StatementHandle(const StatementHandle&) = delete;
    StatementHandle& operator=(const StatementHandle&) = delete;
    SQLHSTMT get() const { return m_handle; }

private:
    SQLHSTMT m_handle = SQL_NULL_HSTMT;
};

bool startsWith(const QString& state, const char* prefix)
{
    return state.startsWith(QLatin1String(prefix));
}

// FreeTDS's own numbers for a connection that broke: its reads and writes
// failed, the server's end closed (reported as a mere warning, state 01000),
// the connection is dead.
bool isLostConnection(int number)
{
    return number == 20004 || number == 20006 || number == 20017 || number == 20047;
}

// Collects the diagnostic records of the last call into one error. Call it before any other ODBC
// call on that handle, since the next one discards them. The first record's state and number
// decide the cause; what heads the message only when neither special cause applies, and
// timeoutSeconds serves just the message of a time limit.
DatabaseError failure(SQLSMALLINT handleType, SQLHANDLE handle, const QString& what,
                      int timeoutSeconds)
{
    QString texts;
    QString firstState;
    SQLINTEGER firstNumber = 0;
    for (SQLSMALLINT record = 1;; ++record) {
        std::array<SQLWCHAR, 6> state{};
        std::array<SQLWCHAR, 1024> message{};
        SQLINTEGER number = 0;
        SQLSMALLINT length = 0;
        const SQLRETURN r =
            SQLGetDiagRecW(handleType, handle, record, state.data(), &number, message.data(),
                           static_cast<SQLSMALLINT>(message.size()), &length);
        if (!SQL_SUCCEEDED(r))
            break;
        // length tells the full length of the message even where it was cut: 1500 for a buffer of
        // 1024 is lowered to 1023, the characters present before the terminating zero.
        const QString text = QString::fromUtf16(reinterpret_cast<const char16_t*>(message.data()),
                                                std::min<qsizetype>(length, message.size() - 1))
                                 .trimmed();
        if (record == 1) {
            firstState = QString::fromUtf16(reinterpret_cast<const char16_t*>(state.data()), 5);
            firstNumber = number;
        }
        if (!text.isEmpty() && !texts.contains(text))
            texts += (texts.isEmpty() ? QString() : QStringLiteral(" ")) + text;
    }
    if (texts.isEmpty())
        texts = QStringLiteral("Der ODBC-Treiber nennt keinen Grund.");
    const int number = static_cast<int>(firstNumber);
    // Qt's driver asks for ODBC 2, whose states for a timeout begin "S1T".
    if (startsWith(firstState, "HYT") || startsWith(firstState, "S1T"))
        return DatabaseError(number,
                             QStringLiteral("Die Abfrage hat das Zeitlimit von %1 s überschritten "
                                            "(Abfragezeitlimit= in der Konfigurationsdatei): %2")
                                 .arg(QString::number(timeoutSeconds), texts),
                             DatabaseError::Cause::TimeLimit);
    // Class 08 holds ODBC's connection errors. The number is asked as well because a break may
    // come under a state that does not say so, such as 01000.
    if (startsWith(firstState, "08") || isLostConnection(number))
        return DatabaseError(
            number, QStringLiteral("Die Verbindung zum Datenbankserver ist abgebrochen: ") + texts,
            DatabaseError::Cause::ConnectionLost);
    return DatabaseError(number, what + texts);
}

// One bound value; it must stay where it is until the statement ran.
struct Parameter {
    SQLSMALLINT cType = SQL_C_WCHAR;
    SQLSMALLINT sqlType = SQL_WVARCHAR;
    SQLULEN columnSize = 1;
    SQLSMALLINT digits = 0;
    std::u16string text;
    SQLINTEGER int32 = 0;
    SQLBIGINT int64 = 0;
    double number = 0;
    unsigned char bit = 0;
    SQL_TIMESTAMP_STRUCT timestamp{};
    SQLLEN indicator = 0;

    // The address points into this object, and a short text may lie inside the u16string itself,
    // so moving the Parameter makes it invalid. cType must be final before the call, as it picks
    // the member.
    SQLPOINTER data()
    {
        switch (cType) {
        case SQL_C_SLONG:
            return &int32;
        case SQL_C_SBIGINT:
            return &int64;
        case SQL_C_DOUBLE:
            return &number;
        case SQL_C_BIT:
            return &bit;
        case SQL_C_TYPE_TIMESTAMP:
            return &timestamp;
        default:
            return text.data();
        }
    }
};

void setTimestamp(Parameter& p, const QDateTime& value)
{
    p.cType = SQL_C_TYPE_TIMESTAMP;
    p.sqlType = SQL_TYPE_TIMESTAMP;
    // 23 is the length of yyyy-mm-dd hh:mm:ss.fff, with three digits after the point. The fraction
    // below is counted in nanoseconds: 250 ms becomes 250000000.
    p.columnSize = 23;
    p.digits = 3;
    const QDate date = value.date();
    const QTime time = value.time();
    p.timestamp = {
        static_cast<SQLSMALLINT>(date.year()),           static_cast<SQLUSMALLINT>(date.month()),
        static_cast<SQLUSMALLINT>(date.day()),           static_cast<SQLUSMALLINT>(time.hour()),
        static_cast<SQLUSMALLINT>(time.minute()),        static_cast<SQLUSMALLINT>(time.second()),
        static_cast<SQLUINTEGER>(time.msec()) * 1000000U};
    p.indicator = sizeof(p.timestamp);
}

Parameter parameterOf(const QVariant& value)
{
    Parameter p;
    if (value.isNull()) {
        // The type fields keep their defaults, so a null is sent as a wide text of size 1,
        // whatever type the variant names.
        p.indicator = SQL_NULL_DATA;
        return p;
    }
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::UShort:
        p.cType = SQL_C_SLONG;
        p.sqlType = SQL_INTEGER;
        p.int32 = value.toInt();
        p.indicator = sizeof(p.int32);
        return p;
    // An unsigned 32-bit value can exceed SQL_INTEGER, as 3000000000 does, so it travels as 64
    // bits; a UShort, at most 65535, fits above.
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        p.cType = SQL_C_SBIGINT;
        p.sqlType = SQL_BIGINT;
        p.int64 = value.toLongLong();
        p.indicator = sizeof(p.int64);
        return p;
    case QMetaType::Double:
    case QMetaType::Float:
        p.cType = SQL_C_DOUBLE;
        p.sqlType = SQL_DOUBLE;
        p.number = value.toDouble();
        p.indicator = sizeof(p.number);
        return p;
    case QMetaType::Bool:
        p.cType = SQL_C_BIT;
        p.sqlType = SQL_BIT;
        p.bit = value.toBool() ? 1 : 0;
        p.indicator = sizeof(p.bit);
        return p;
    case QMetaType::QDate:
        setTimestamp(p, QDateTime(value.toDate(), QTime(0, 0)));
        return p;
    case QMetaType::QDateTime:
        setTimestamp(p, value.toDateTime());
        return p;
    default:
        break;
    }
    const QString text = value.toString();
    p.text = text.toStdU16String();
    // Counted in UTF-16 units, while the indicator counts bytes: a text of 3 units is declared
    // with size 4000 and has the indicator 6, one of 4001 becomes SQL_WLONGVARCHAR with its own
    // length. An empty text has the indicator 0 and so stays distinct from a null.
    const auto length = static_cast<SQLULEN>(p.text.size());
    p.sqlType = length > kShortText ? SQL_WLONGVARCHAR : SQL_WVARCHAR;
    p.columnSize = length > kShortText ? length : kShortText;
    p.indicator = static_cast<SQLLEN>(p.text.size() * sizeof(char16_t));
    return p;
}

struct Column {
    QString name;
    SQLSMALLINT type = 0;
};

// Describes the result's columns, which ODBC numbers from 1. A statement without a result set has
// a count of 0 and gives an empty vector, which executeOdbc takes as the sign not to fetch.
std::vector<Column> columnsOf(SQLHSTMT statement, int timeoutSeconds)
{
    SQLSMALLINT count = 0;
    if (!SQL_SUCCEEDED(SQLNumResultCols(statement, &count)))
        throw failure(SQL_HANDLE_STMT, statement,
                      QStringLiteral("Datenbankabfrage fehlgeschlagen: "), timeoutSeconds);
    std::vector<Column> columns;
    for (SQLUSMALLINT i = 1; i <= static_cast<SQLUSMALLINT>(count); ++i) {
        std::array<SQLWCHAR, 256> name{};
        SQLSMALLINT nameLength = 0;
        Column column;
        SQLULEN size = 0;
        SQLSMALLINT digits = 0;
        SQLSMALLINT nullable = 0;
        if (!SQL_SUCCEEDED(SQLDescribeColW(statement, i, name.data(),
                                           static_cast<SQLSMALLINT>(name.size()), &nameLength,
                                           &column.type, &size, &digits, &nullable)))
            throw failure(SQL_HANDLE_STMT, statement,
                          QStringLiteral("Datenbankabfrage fehlgeschlagen: "), timeoutSeconds);
        column.name = QString::fromUtf16(reinterpret_cast<const char16_t*>(name.data()),
                                         std::min<qsizetype>(nameLength, name.size() - 1));
        columns.push_back(column);
    }
    return columns;
}

// A fixed-size value, or none for a null.
template <typename T>
bool fixedValue(SQLHSTMT statement, SQLUSMALLINT column, SQLSMALLINT cType, T& into, bool& ok)
{
    SQLLEN indicator = 0;
    // A false result has two meanings that ok tells apart: with ok true the value is null, with ok
    // false the call failed and executeOdbc throws.
    ok = SQL_SUCCEEDED(SQLGetData(statement, column, cType, &into, sizeof(into), &indicator));
    return ok && indicator != SQL_NULL_DATA;
}

// Reads a text of unknown length in parts, as repeated SQLGetData calls on one column go on where
// the last stopped. The parts are joined before the conversion, so a surrogate pair split between
// two of them comes out whole.
QVariant textValue(SQLHSTMT statement, SQLUSMALLINT column, bool& ok)
{
    std::u16string text;
    std::array<SQLWCHAR, 2048> buffer{};
    const auto bufferBytes = static_cast<SQLLEN>(buffer.size() * sizeof(SQLWCHAR));
    for (;;) {
        SQLLEN indicator = 0;
        const SQLRETURN r =
            SQLGetData(statement, column, SQL_C_WCHAR, buffer.data(), bufferBytes, &indicator);
        if (r == SQL_NO_DATA)
            break;
        ok = SQL_SUCCEEDED(r);
        if (!ok)
            return {};
        if (indicator == SQL_NULL_DATA)
            return {};
        // A part that filled the buffer leaves room for the terminating zero.
        const bool whole = indicator != SQL_NO_TOTAL && indicator < bufferBytes;
        // The indicator tells the bytes left before this call. With 5000 characters it is 10000,
        // then 5906, then 1812, so the loop appends 2047, 2047 and 906. Exactly 2048 characters,
        // 4096 bytes, do not count as whole, because the zero needs a place too.
        const std::size_t chars =
            whole ? static_cast<std::size_t>(indicator) / sizeof(SQLWCHAR) : buffer.size() - 1;
        text.append(reinterpret_cast<const char16_t*>(buffer.data()), chars);
        if (whole)
            break;
    }
    return QString::fromStdU16String(text);
}

// Reads one cell, its SQL type choosing the C type the driver converts to. An empty QVariant
// stands for a null or a failure, and ok tells which. A bit arrives as an int, not as a bool.
QVariant valueOf(SQLHSTMT statement, SQLUSMALLINT column, SQLSMALLINT type, bool& ok)
{
    ok = true;
    switch (type) {
    case SQL_INTEGER:
    case SQL_SMALLINT:
    case SQL_TINYINT:
    case SQL_BIT: {
        SQLINTEGER value = 0;
        return fixedValue(statement, column, SQL_C_SLONG, value, ok) ? QVariant(int(value))
                                                                     : QVariant();
    }
    case SQL_BIGINT: {
        SQLBIGINT value = 0;
        return fixedValue(statement, column, SQL_C_SBIGINT, value, ok) ? QVariant(qlonglong(value))
                                                                       : QVariant();
    }
    case SQL_DECIMAL:
    case SQL_NUMERIC:
    case SQL_FLOAT:
    case SQL_REAL:
    case SQL_DOUBLE: {
        double value = 0;
        return fixedValue(statement, column, SQL_C_DOUBLE, value, ok) ? QVariant(value)
                                                                      : QVariant();
    }
    // The older codes stand beside the newer ones because an ODBC 2 application is given the
    // former. A plain date gets the time of midnight, and the fraction is cut to milliseconds:
    // 123456700 ns gives 123.
    case SQL_TYPE_DATE:
    case SQL_TYPE_TIMESTAMP:
    case SQL_DATE:
    case SQL_TIMESTAMP: {
        SQL_TIMESTAMP_STRUCT value{};
        if (!fixedValue(statement, column, SQL_C_TYPE_TIMESTAMP, value, ok))
            return {};
        return QDateTime(QDate(value.year, value.month, value.day),
                         QTime(value.hour, value.minute, value.second,
                               static_cast<int>(value.fraction / 1000000U)));
    }
    default:
        return textValue(statement, column, ok);
    }
}

} // namespace

RowSet executeOdbc(void* connectionHandle, const QString& text, const QVariantList& values,
                   int timeoutSeconds)
{
    const auto connection = static_cast<SQLHDBC>(connectionHandle);
    const StatementHandle handle(connection);
    SQLHSTMT statement = handle.get();
    if (statement == SQL_NULL_HSTMT)
        throw failure(SQL_HANDLE_DBC, connection,
                      QStringLiteral("Die Abfrage kann nicht angelegt werden: "), timeoutSeconds);
    const QString failed = QStringLiteral("Datenbankabfrage fehlgeschlagen: ");
    // ODBC hands whole-number attributes over in the pointer itself.
    const auto limit = reinterpret_cast<SQLPOINTER>( // NOLINT(performance-no-int-to-ptr)
        static_cast<SQLULEN>(timeoutSeconds));
    if (timeoutSeconds > 0 &&
        !SQL_SUCCEEDED(SQLSetStmtAttr(statement, SQL_ATTR_QUERY_TIMEOUT, limit, 0)))
        throw failure(SQL_HANDLE_STMT, statement,
                      QStringLiteral("Das Zeitlimit der Abfrage lässt sich nicht setzen: "),
                      timeoutSeconds);

    // Filled completely before the first address is bound: a vector growing during the binding
    // would move its elements and leave the driver with stale addresses.
    std::vector<Parameter> parameters;
    parameters.reserve(static_cast<std::size_t>(values.size()));
    for (const QVariant& value : values)
        parameters.push_back(parameterOf(value));
    for (std::size_t i = 0; i < parameters.size(); ++i) {
        Parameter& p = parameters[i];
        // A null's indicator is SQL_NULL_DATA, a negative number, which max raises to 0 below.
        const SQLLEN bufferLength = p.cType == SQL_C_WCHAR ? p.indicator : 0;
        if (!SQL_SUCCEEDED(SQLBindParameter(
                statement, static_cast<SQLUSMALLINT>(i + 1), SQL_PARAM_INPUT, p.cType, p.sqlType,
                p.columnSize, p.digits, p.data(), std::max<SQLLEN>(bufferLength, 0), &p.indicator)))
            throw failure(SQL_HANDLE_STMT, statement, failed, timeoutSeconds);
    }

    // Executed directly, a statement with values goes to the server as one
    // call of sp_executesql.
    const std::u16string wide = text.toStdU16String();
    const SQLRETURN executed =
        SQLExecDirectW(statement, reinterpret_cast<SQLWCHAR*>(const_cast<char16_t*>(wide.c_str())),
                       static_cast<SQLINTEGER>(wide.size()));
    // SQL_NO_DATA is how an update or delete that touched no row may answer, so it is no failure;
    // with no columns to describe, an empty RowSet is returned below.
    if (executed != SQL_NO_DATA && !SQL_SUCCEEDED(executed))
        throw failure(SQL_HANDLE_STMT, statement, failed, timeoutSeconds);

    const std::vector<Column> columns = columnsOf(statement, timeoutSeconds);
    QStringList names;
    for (const Column& column : columns)
        names << column.name;
    RowSet rows(names);
    if (columns.empty())
        return rows;
    for (;;) {
        const SQLRETURN fetched = SQLFetch(statement);
        if (fetched == SQL_NO_DATA)
            break;
        if (!SQL_SUCCEEDED(fetched))
            throw failure(SQL_HANDLE_STMT, statement, failed, timeoutSeconds);
        // Columns are read from left to right, as a driver may refuse SQLGetData on an earlier
        // one. A failed cell throws before endRow, and the rows gathered so far are lost with it.
        for (std::size_t i = 0; i < columns.size(); ++i) {
            bool ok = true;
            rows.appendVariant(
                valueOf(statement, static_cast<SQLUSMALLINT>(i + 1), columns[i].type, ok));
            if (!ok)
                throw failure(SQL_HANDLE_STMT, statement, failed, timeoutSeconds);
        }
        rows.endRow();
    }
    return rows;
}

} // namespace kl
