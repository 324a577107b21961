#pragma once

#include "common/MessageError.h"
#include "reports/StatementSource.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>

namespace kl {

class Database;
class Workbook;

// What the user chose for a run: the list type text of the window, the
// selected list numbers in the list view's shown order, and the ticked
// reports.
struct ReportSelection {
    QString listType;
    QStringList listNumbers;
    bool kontrollliste = false;
    bool nutzungsnachweisWO = false;
    bool nutzungsnachweisNA = false;
    StatementSource statements = StatementSource::Batched;
};

// A run that broke off: message() names what failed, in German, for a
// message box; statusText() is the status line's text after the break.
class ReportError : public MessageError {
public:
    ReportError(const QString& message, const QString& statusText)
        : MessageError(message), m_statusText(statusText)
    {
    }
    QString statusText() const { return m_statusText; }

private:
    QString m_statusText;
};

// The run without its window: the status texts (" wird erstellt...",
// "Erstelle ...", "Fertig!") go to status; the ticked writers run in their
// fixed order, each on its worksheet, activated first, all inside one read
// transaction, so that they read one state of the database. No list
// numbers, or an empty last one, is no run: nothing happens. Throws
// ReportError when a writer fails; what was written so far stays in the
// workbook. Warnings that do not stop the run (a text cut at the format's
// limit, a read transaction that does not end after the last sheet) go to
// warning.
void runReports(Database& database, Workbook& workbook, const ReportSelection& selection,
                const QDate& today, const std::function<void(const QString&)>& status,
                const std::function<void(const QString&)>& warning = {});

} // namespace kl
