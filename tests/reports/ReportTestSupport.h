#pragma once

#include "database/Database.h"
#include "reports/ReportContext.h"
#include "reports/Writers.h"
#include "support/SqliteFixture.h"
#include "workbook/Workbook.h"

#include <QDate>
#include <QStringList>
#include <memory>

namespace kl::test {

inline const QDate kRunDay(2026, 12, 22);

inline QStringList reportSheetNames()
{
    return {QStringLiteral("Kontrollliste"), QStringLiteral("NutzungsnachweisWO"),
            QStringLiteral("NutzungsnachweisNA")};
}

// One run of the "Kontrollliste" writer on a fixture, in a workbook of empty
// sheets (or the given one), with the status texts it showed; its statements
// from the given source.
struct KontrolllisteRun {
    std::unique_ptr<Database> database;
    std::unique_ptr<Workbook> workbook;
    QStringList statuses;
    QStringList warnings;
    StatementSource statements;

    KontrolllisteRun(const SqliteFixture& fixture, const QString& listType,
                     const QStringList& lists, std::unique_ptr<Workbook> into = nullptr,
                     StatementSource source = StatementSource::Batched)
        : database(Database::open(fixture.connectionText())),
          workbook(into ? std::move(into) : Workbook::createEmpty(reportSheetNames())),
          statements(source)
    {
        rerun(listType, lists);
    }

    void rerun(const QString& listType, const QStringList& lists)
    {
        ReportContext context{*database,
                              sheet(),
                              listType,
                              kRunDay,
                              [this](const QString& text) { statuses << text; },
                              statements,
                              [this](const QString& text) { warnings << text; }};
        Kontrollliste_Erstellen(context, lists);
    }

    Worksheet& sheet() { return workbook->activate(QStringLiteral("Kontrollliste")); }
    QVariant value(int row, int column) { return sheet().value(row, column); }
    QString text(int row, int column) { return sheet().value(row, column).toString(); }
};

// The first row from..to whose cell in column holds the value; 0 when none.
inline int rowWith(const Worksheet& sheet, int from, int to, int column, const QVariant& value)
{
    for (int row = from; row <= to; ++row) {
        if (sheet.value(row, column) == value)
            return row;
    }
    return 0;
}

} // namespace kl::test
