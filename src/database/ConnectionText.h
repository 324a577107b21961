#pragma once

#include <QString>
#include <QStringList>

namespace kl {

// A connection text taken apart: which driver it needs, what that driver gets,
// and a form that is safe to show. Secrets (passwords and the like) appear in
// the clear only in odbcText(), which goes to the driver and nowhere else.
class ConnectionText {
public:
    enum class Kind { Sqlite, Odbc };

    // Accepts "Provider=SQLite;Data Source=FILE", OLE DB texts for SQL Server
    // (SQLOLEDB, SQLNCLI*, MSOLEDBSQL*), which are mapped to the FreeTDS ODBC
    // driver, and ODBC texts (naming Driver= or DSN=), which pass unchanged.
    // Throws DatabaseError for anything else.
    static ConnectionText parse(const QString& text);

    Kind kind() const { return m_kind; }
    // The SQLite file (Kind::Sqlite).
    QString sqliteFile() const { return m_sqliteFile; }
    // The text for the ODBC driver manager (Kind::Odbc), secrets included.
    QString odbcText() const { return m_odbcText; }
    // The login timeout that an OLE DB text gives itself ("Connect Timeout"),
    // 0 when it gives none.
    int loginTimeoutSeconds() const { return m_loginTimeoutSeconds; }
    // The original text with every secret value replaced by "***".
    QString masked() const { return m_masked; }
    // A message (say, a driver's) with every secret value of this text
    // replaced by "***" where it stands as a whole word, in case the driver
    // echoes one. A secret that equals a shown value (the user id) is left:
    // its mask would tell it.
    QString scrub(const QString& message) const;

private:
    Kind m_kind = Kind::Odbc;
    QString m_sqliteFile;
    QString m_odbcText;
    QString m_masked;
    QStringList m_secrets;
    QStringList m_shownValues;
    int m_loginTimeoutSeconds = 0;
};

// The text with the values of secret keys (Password, PWD, and keys naming a
// secret or token) replaced by "***". A secret key that is no pair of its own
// (swallowed by an unclosed quote or brace, or inside another value) masks
// the text from its value to the end.
QString maskConnectionText(const QString& text);

// A value written for an ODBC connection text: braced when it holds ";",
// "{" or "}" or begins or ends with a space, with "}" doubled inside.
QString odbcValue(const QString& value);

} // namespace kl
