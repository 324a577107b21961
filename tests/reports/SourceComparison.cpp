/*
 * Builds demo databases with an external generator, writes the whole report from one of them once
 * per statement source, and lists where the two workbooks differ. listTypes and listsOf read from
 * a database what a report can be asked for; reportDifferences takes one type with its lists,
 * calls report for each source and passes the sheets in pairs to differences. The two runs share
 * only the database file behind the connection text: each opens its own connection and starts from
 * a fresh copy of the template.
 */
#include "SourceComparison.h"

#include "ReportTestSupport.h"

#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

namespace kl::test {

QString demoGenerator()
{
    // The path is joined when compiling, so KL_BINARY_DIR must be defined as a string literal.
    return QStringLiteral(KL_BINARY_DIR "/kl-demo-db");
}

QString reportTemplate()
{
    return QStringLiteral(KL_BINARY_DIR "/Kontrollliste.xltx");
}

bool comparisonToolsBuilt()
{
    // Both are needed, the generator for the data and the template for the workbook, so a test can
    // skip if either is absent.
    return QFile::exists(demoGenerator()) && QFile::exists(reportTemplate());
}

QString makeDemoDatabase(const QString& path, const QStringList& options)
{
    QProcess process;
    // The fixed arguments come first and the caller's options after them.
    process.start(demoGenerator(),
                  QStringList{path, QStringLiteral("--today"), QStringLiteral("2026-12-22")} +
                      options);
    // waitForFinished is false after two minutes and also if the program could not start. The exit
    // code means something only after a normal exit, so the exit status is asked before it.
    const bool done = process.waitForFinished(120000) &&
                      process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    // A fatal ASSERT cannot be used in a function that returns a value. After a failure the
    // connection text is still returned, and the caller goes on with it.
    EXPECT_TRUE(done) << process.readAllStandardError().toStdString();
    return QStringLiteral("Provider=SQLite;Data Source=") + path;
}

RowSet query(Database& database, const QString& sql, const QVariantList& values)
{
    SqlStatement statement;
    statement.line(sql);
    // Values are bound in list order, so there must be one for each question mark in sql, in the
    // same order.
    for (const QVariant& value : values)
        statement.bind(value);
    return database.execute(statement);
}

QStringList listTypes(Database& database)
{
    QStringList types;
    for (RowSet rows = query(database, QStringLiteral("select text from listenart order by "
                                                      "listenart"));
         !rows.eof(); rows.moveNext())
        types << rows.field(QStringLiteral("text")).toString();
    return types;
}

QStringList listsOf(Database& database, const QString& type)
{
    QStringList lists;
    // A list has a row in logs for each of its logs, so distinct is what makes it appear once.
    for (RowSet rows = query(database,
                             QStringLiteral("select distinct logs.liste from logs inner join "
                                            "listenart on listenart.listenart = logs.listenart "
                                            "where listenart.text = ? order by logs.liste"),
                             {type});
         !rows.eof(); rows.moveNext())
        lists << rows.field(QStringLiteral("liste")).toString();
    // An aggregate without group by gives exactly one row, with null if nothing matched. That is
    // why the field is read without asking eof first.
    RowSet other = query(database,
                         QStringLiteral("select min(logs.liste) as liste from logs inner join "
                                        "listenart on listenart.listenart = logs.listenart where "
                                        "listenart.text <> ?"),
                         {type});
    // The foreign list goes into the middle so that lists with lots stand around it: with three
    // lists it gets index 1, after the first. With none it gets index 0.
    if (!other.field(QStringLiteral("liste")).isNull())
        lists.insert(lists.size() / 2, other.field(QStringLiteral("liste")).toString());
    lists << QStringLiteral("0000-0000");
    return lists;
}

std::unique_ptr<Workbook> report(const QString& connection, const QString& type,
                                 const QStringList& lists, StatementSource statements)
{
    const auto database = Database::open(connection);
    auto workbook = Workbook::fromTemplate(reportTemplate());
    ReportSelection selection;
    selection.listType = type;
    selection.listNumbers = lists;
    // All three sheets are switched on, so one run covers the whole report.
    selection.kontrollliste = selection.nutzungsnachweisWO = selection.nutzungsnachweisNA = true;
    selection.statements = statements;
    runReports(*database, *workbook, selection, kRunDay, [](const QString&) {});
    return workbook;
}

namespace {

QString describe(const QVariant& value)
{
    // The type name is part of the text, so a number 4 and a string "4" count as different
    // although both print as 4.
    return value.isNull() ? QStringLiteral("(leer)")
                          : QStringLiteral("%1 %2").arg(QString::fromLatin1(value.typeName()),
                                                        value.toString());
}

// Number format, font, wrapping and the four sides' lines of a cell.
QString formatOf(const Worksheet& sheet, int row, int column)
{
    const CellFont font = sheet.font(row, column);
    // Gives for example "0.00 | Arial 10 bold | wrap". The two-argument arg fills %1 and %2
    // together; each later one fills the lowest marker left.
    QString text = QStringLiteral("%1 | %2 %3%4 | %5")
                       .arg(sheet.numberFormat(row, column), font.name)
                       .arg(font.size)
                       .arg(font.bold ? QStringLiteral(" bold") : QString())
                       .arg(sheet.wrapText(row, column) ? QStringLiteral("wrap") : QString());
    // The loop needs the edge constants to follow each other without gaps from left to right, as
    // Excel's 7 to 10 do.
    for (int edge = xl::xlEdgeLeft; edge <= xl::xlEdgeRight; ++edge) {
        const BorderLine line = sheet.border(row, column, edge);
        text +=
            QStringLiteral(" | %1 %2 %3").arg(line.lineStyle).arg(line.weight).arg(line.colorIndex);
    }
    return text;
}

} // namespace

QStringList differences(const Worksheet& exact, const Worksheet& batched)
{
    QStringList found;
    auto differ = [&](const QString& where, const QString& a, const QString& b) {
        // Ten lines at most for a pair of sheets. Later differences are dropped, so an empty
        // result means equal, but ten lines may not be all.
        if (a != b && found.size() < 10)
            found << QStringLiteral("%1 %2: exact %3, batched %4").arg(exact.name(), where, a, b);
    };
    // The larger extent of the two is walked, so a cell that only one sheet has is compared with
    // an empty one instead of being missed.
    const int rows = std::max(exact.lastUsedRow(), batched.lastUsedRow());
    const int columns = std::max(exact.lastUsedColumn(), batched.lastUsedColumn());
    differ(QStringLiteral("last row"), QString::number(exact.lastUsedRow()),
           QString::number(batched.lastUsedRow()));
    for (int row = 1; row <= rows; ++row) {
        // 17 significant digits tell any two different doubles apart; fewer could print unequal
        // heights alike.
        differ(QStringLiteral("height of row %1").arg(row),
               QString::number(exact.rowHeight(row), 'g', 17),
               QString::number(batched.rowHeight(row), 'g', 17));
        for (int column = 1; column <= columns; ++column) {
            const QString cell = QStringLiteral("R%1C%2").arg(row).arg(column);
            differ(cell, describe(exact.value(row, column)), describe(batched.value(row, column)));
            differ(cell + QStringLiteral(" format"), formatOf(exact, row, column),
                   formatOf(batched, row, column));
        }
    }
    for (int column = 1; column <= columns; ++column)
        differ(QStringLiteral("width of column %1").arg(column),
               QString::number(exact.columnWidth(column), 'g', 17),
               QString::number(batched.columnWidth(column), 'g', 17));
    auto merges = [](const Worksheet& sheet) {
        QStringList texts;
        for (const CellRange& range : sheet.mergedRanges())
            texts << range.address();
        // Sorted, because the order in which the ranges were merged is no difference between the
        // sheets.
        texts.sort();
        return texts.join(u' ');
    };
    // All merges together make one line, and being compared last they are not reported once ten
    // other differences were found.
    differ(QStringLiteral("merges"), merges(exact), merges(batched));
    return found;
}

QStringList reportDifferences(const QString& connection, const QString& type,
                              const QStringList& lists)
{
    const auto exact = report(connection, type, lists, StatementSource::Exact);
    const auto batched = report(connection, type, lists, StatementSource::Batched);
    QStringList found;
    // findWorksheet's result is used unchecked, so both workbooks must have a sheet for each of
    // these names. The limit of ten lines applies to each sheet anew.
    for (const QString& sheet : reportSheetNames())
        found << differences(*exact->findWorksheet(sheet), *batched->findWorksheet(sheet));
    return found;
}

} // namespace kl::test
