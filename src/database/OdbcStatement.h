#pragma once

#include "database/RowSet.h"

#include <QString>
#include <QVariantList>

namespace kl {

// Runs one statement on an ODBC connection that Qt opened, through the
// driver's own calls rather than Qt's: Qt binds texts as single-byte
// VARCHAR, which the driver squeezes into the server's code page, and
// re-prepares a statement for every new set of values (two requests per
// run). Here each text is a wide NVARCHAR value and each run is one
// request; the rows are read at once.
//
// connectionHandle is the ODBC connection handle (SQLHDBC) that
// QSqlDriver::handle() gives. timeoutSeconds limits the wait for the server
// (0: none). A failure throws a DatabaseError whose cause tells a time
// limit and a lost connection from a refused statement.
RowSet executeOdbc(void* connectionHandle, const QString& text, const QVariantList& values,
                   int timeoutSeconds);

} // namespace kl
