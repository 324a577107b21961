#pragma once

#include "reports/StatementSource.h"

#include <QDate>
#include <QString>
#include <functional>
#include <vector>

namespace kl {

class Database;
class UsageProofsAhead;
class Worksheet;

// What a worksheet writer works with: the open connection, the sheet that the
// run activated for it, the list type text chosen in the window, the day of
// the run (for the print date), the status line, and where warnings go (a
// text cut at the format's limit): the window's status line, the batch
// command's standard error.
struct ReportContext {
    Database& database;
    Worksheet& sheet;
    QString listType;
    QDate today;
    std::function<void(const QString&)> status = [](const QString&) {};
    StatementSource statements = StatementSource::Batched;
    std::function<void(const QString&)> warning = [](const QString&) {};
    // The usage proofs' statements, started before the first sheet was
    // written; none where none were.
    UsageProofsAhead* usageProofs = nullptr;
};

} // namespace kl
