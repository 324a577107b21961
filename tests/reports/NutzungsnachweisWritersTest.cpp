/*
 * Runs both report writers against a small SQLite database and reads the finished sheets back cell
 * by cell. Each test calls write(), which activates the sheet, builds the context and starts the
 * matching writer; the free helpers then compare rows, number formats and borders. Data rows start
 * at row 14 and the sum row follows the last of them. The workbook lives as long as the test, so a
 * second write() to the same sheet meets the content of the first, and several tests use this to
 * see that nothing old remains.
 */
#include "database/Database.h"
#include "reports/Writers.h"
#include "support/SqliteFixture.h"
#include "workbook/Workbook.h"

#include <gtest/gtest.h>

namespace kl {
namespace {

// List 101 (Holzliste): three locations, two use types and a row without one.
// List 102 (Brennholzliste): one location. List 103 (Holzliste): one
// location and use type. List 104 (Holzliste): two use types, no area.
const char* const kFixtureSql = R"(
    insert into listenart values (1, 'Holzliste', 0), (2, 'Brennholzliste', 0);
    insert into waldort values
        (1, 'A', 'B', null, null, null, null),
        (2, 'A', 'B', 'C', 'D', 'E', 'F'),
        (3, 'X', null, null, null, null, null);
    insert into nutzungsart values (1, 'VN', 'Vornutzung'), (2, 'EN', 'Endnutzung');
    insert into logs (id_log, liste, listenart, id_waldort, ka, hs, na, kubatur) values
        (1, '101', 1, 1, null, null, 'VN', 10),
        (2, '101', 1, 1, 'x', '', 'VN', 2.5),
        (3, '101', 1, 2, null, 'nh', 'EN', 4),
        (4, '101', 1, 3, null, null, null, 1),
        (5, '102', 2, 1, null, null, 'VN', 100),
        (6, '103', 1, 1, null, null, 'VN', 7),
        (7, '104', 1, 1, null, null, 'VN', 3),
        (8, '104', 1, 1, null, null, 'EN', 2);
    insert into naturalvollzug values
        (1, '101', 1, 'VN', 1.5),
        (2, '101', 2, 'EN', 0.5),
        (3, '103', 1, 'VN', 0.25);
)";

// Selects the sheet name and the writer together, so that a test cannot pair one writer with the
// other's sheet.
enum class Sheet { WO, NA };

class NutzungsnachweisWriters : public testing::Test {
protected:
    NutzungsnachweisWriters()
        : m_fixture(kFixtureSql), m_database(Database::open(m_fixture.connectionText())),
          m_workbook(Workbook::createEmpty({"NutzungsnachweisWO", "NutzungsnachweisNA"}))
    {
    }

    // The date is fixed because the writers print it into the head. The returned reference is the
    // live sheet in m_workbook, not a copy: check a result before writing to the same sheet again.
    Worksheet& write(Sheet which, const QString& listType, const QStringList& listNumbers)
    {
        Worksheet& sheet =
            m_workbook->activate(which == Sheet::WO ? "NutzungsnachweisWO" : "NutzungsnachweisNA");
        ReportContext context{*m_database, sheet, listType, QDate(2026, 12, 22)};
        if (which == Sheet::WO)
            NutzungsnachweisWO_Erstellen(context, listNumbers);
        else
            NutzungsnachweisNA_Erstellen(context, listNumbers);
        return sheet;
    }

    // The order of these members matters. The database is opened with the connection text of
    // m_fixture, so the fixture has to be built first; in reverse, the database is gone before its
    // fixture is.
    test::SqliteFixture m_fixture;
    std::unique_ptr<Database> m_database;
    std::unique_ptr<Workbook> m_workbook;
};

// "A|10|2.5||12.5|1.5": columns A to F, empty cells empty.
QString rowText(const Worksheet& sheet, int row)
{
    // A null cell and a cell with empty text both come out as nothing, so tests that care about
    // the difference ask isNull() themselves. Numbers lose trailing zeros: 2.50 reads "2.5".
    QStringList cells;
    for (int column = 1; column <= 6; ++column) {
        const QVariant value = sheet.value(row, column);
        if (value.isNull())
            cells << QString();
        else if (value.typeId() == QMetaType::Double)
            cells << QString::number(value.toDouble());
        else
            cells << value.toString();
    }
    return cells.join('|');
}

// The data rows in any order: the statements leave the order to the database.
QStringList dataRows(const Worksheet& sheet, int lastRow)
{
    QStringList rows;
    for (int row = 14; row <= lastRow; ++row)
        rows << rowText(sheet, row);
    // The order is by character code, which the expected lists have to follow: '/' comes before
    // '|', so "A/B/C/D/E/F|" precedes "A/B|", and a row with an empty column A starts with '|' and
    // comes after the names in letters.
    rows.sort();
    return rows;
}

void expectVolumeFormats(const Worksheet& sheet, int lastRow)
{
    for (int row = 14; row <= lastRow; ++row)
        for (int column = 2; column <= 6; ++column)
            EXPECT_EQ(sheet.numberFormat(row, column), "0.000") << row << "/" << column;
}

// Checks the grid from the first heading row, 12, to the sum row. Vertical lines and the outer
// frame are required in either case. With lastRow 15 and no inside lines, rows 13 and 14 must have
// no bottom line, row 15 must have one and row 12 is left unchecked.
void expectFrame(const Worksheet& sheet, int lastRow, bool insideHorizontal)
{
    auto expectLine = [&](int row, int column, int edge, bool drawn) {
        const BorderLine line = sheet.border(row, column, edge);
        EXPECT_EQ(line.lineStyle, drawn ? xl::xlContinuous : xl::xlNone)
            << "row " << row << ", column " << column << ", edge " << edge;
        if (drawn) {
            EXPECT_EQ(line.weight, xl::xlThin);
        }
    };
    for (int row = 12; row <= lastRow; ++row) {
        expectLine(row, 1, xl::xlEdgeLeft, true);
        for (int column = 1; column <= 6; ++column) {
            expectLine(row, column, xl::xlEdgeRight, true);
            // The line between the two heading rows is the head's own when the
            // writer draws none there.
            if (row == lastRow || insideHorizontal)
                expectLine(row, column, xl::xlEdgeBottom, true);
            else if (row > 12)
                expectLine(row, column, xl::xlEdgeBottom, false);
        }
    }
    for (int column = 1; column <= 6; ++column)
        expectLine(12, column, xl::xlEdgeTop, true);
    // The row below the sum row must be bare, which catches a frame left by a longer run.
    expectLine(lastRow + 1, 1, xl::xlEdgeLeft, false);
}

TEST_F(NutzungsnachweisWriters, LocationsWithTheirSumRowAndFrame)
{
    // Logs 1 and 2 share location 1 and become one row: 10 and 2.5, together 12.5, with their
    // common area of 1.5 taken once. Log 4 has no matching area row, so its last cell is empty.
    const Worksheet& sheet = write(Sheet::WO, "Holzliste", {"101", "102"});

    // The head names the lists as asked for, including 102, which adds no row here.
    EXPECT_EQ(sheet.value(8, 1), QVariant("HAB: 101, 102"));
    EXPECT_EQ(sheet.numberFormat(8, 1), "0");
    // This writer puts the print date into column 7, the other one into column 6; the neighbouring
    // cell is checked to be empty in both.
    EXPECT_EQ(sheet.value(6, 7), QVariant("Druckdatum: 22.12.2026"));
    EXPECT_TRUE(sheet.value(6, 6).isNull());

    // List 102 is no Holzliste; null volumes and areas stay empty cells.
    EXPECT_EQ(dataRows(sheet, 16),
              (QStringList{"A/B/C/D/E/F|||4|4|0.5", "A/B|10|2.5||12.5|1.5", "X|1|||1|"}));
    expectVolumeFormats(sheet, 17);

    EXPECT_EQ(sheet.value(17, 1), QVariant("Summe"));
    // The range ends one row above the sum row, here at 16 for three data rows.
    const QStringList formulas = {"=SUM(B14:B16)", "=SUM(C14:C16)", "=SUM(D14:D16)",
                                  "=SUM(E14:E16)", "=SUM(F14:F16)"};
    for (int column = 2; column <= 6; ++column) {
        EXPECT_TRUE(sheet.isFormula(17, column));
        EXPECT_EQ(sheet.value(17, column).toString(), formulas[column - 2]);
    }
    EXPECT_EQ(sheet.lastUsedRow(), 17);
    expectFrame(sheet, 17, true);
}

TEST_F(NutzungsnachweisWriters, OneLocationAfterALongerRun)
{
    write(Sheet::WO, "Holzliste", {"101"});
    // The first run ended with its sum row in 17, this one ends in 15. Rows 16 and 17 must
    // therefore lose both values and borders.
    const Worksheet& sheet = write(Sheet::WO, "Brennholzliste", {"101", "102"});

    EXPECT_EQ(rowText(sheet, 14), "A/B|100|||100|");
    EXPECT_EQ(sheet.value(15, 2).toString(), "=SUM(B14:B14)");
    EXPECT_EQ(sheet.value(15, 6).toString(), "=SUM(F14:F14)");
    EXPECT_EQ(sheet.lastUsedRow(), 15);
    // A single data row is the case without inside lines; with two or three rows, or with none,
    // they are expected.
    expectFrame(sheet, 15, false);
}

TEST_F(NutzungsnachweisWriters, LocationLevelsFromTheDatabase)
{
    struct Case {
        const char* levels; // wo1 to wo6 as SQL values
        const char* text;
    };
    // NULL and '' count alike as an empty level. In the fourth case the first level is empty, so B
    // is dropped and just the slash remains.
    const Case cases[] = {
        {"'A', 'B', null, null, null, null", "A/B"}, {"'A', 'B', 'C', 'D', 'E', null", "A/B/C/D/E"},
        {"null, null, null, null, null, null", ""},  {"null, 'B', '', null, null, null", "/"},
        {"'A', 'B', '', 'D', null, ''", "A/B/"},
    };
    for (const Case& c : cases) {
        // Changes location 1 in the database that m_database has open; the next write() queries it
        // anew. List 103 has one log, at this location, so the text is certain to be in row 14.
        m_fixture.exec(QString("update waldort set (wo1, wo2, wo3, wo4, wo5, wo6) = (%1) "
                               "where id_waldort = 1;")
                           .arg(c.levels));
        const Worksheet& sheet = write(Sheet::WO, "Holzliste", {"103"});
        EXPECT_EQ(sheet.value(14, 1).toString(), QString(c.text)) << c.levels;
    }
}

// A use type's area counts once however many of its log rows match it.
TEST_F(NutzungsnachweisWriters, UseTypesOfHolzlisteOnlyWhateverTheListType)
{
    for (const char* listType : {"Holzliste", "Brennholzliste"}) {
        SCOPED_TRACE(listType);
        // Both rounds expect the same rows, since the statement asks for Holzliste whatever the
        // context says; the volume of 100 in list 102 must not appear. The second round also
        // writes over the sheet of the first.
        const Worksheet& sheet = write(Sheet::NA, listType, {"101", "102"});

        EXPECT_EQ(sheet.value(8, 1), QVariant("HAB: 101, 102"));
        EXPECT_EQ(sheet.value(6, 6), QVariant("Druckdatum: 22.12.2026"));
        EXPECT_TRUE(sheet.value(6, 7).isNull());

        // The row without a use type keeps column A empty.
        EXPECT_EQ(dataRows(sheet, 16),
                  (QStringList{"Endnutzung|||4|4|0.5", "Vornutzung|10|2.5||12.5|1.5", "|1|||1|"}));
        expectVolumeFormats(sheet, 17);
        // The database's total row became the sum row.
        EXPECT_EQ(sheet.value(17, 1), QVariant("Summe"));
        EXPECT_EQ(sheet.value(17, 2).toString(), "=SUM(B14:B16)");
        EXPECT_EQ(sheet.value(17, 6).toString(), "=SUM(F14:F16)");
        EXPECT_EQ(sheet.lastUsedRow(), 17);
        expectFrame(sheet, 17, true);
    }
}

TEST_F(NutzungsnachweisWriters, TwoUseTypesAndOne)
{
    const Worksheet& two = write(Sheet::NA, "Holzliste", {"104"});
    // Checked before list 103 is written, because that run fills the same sheet.
    EXPECT_EQ(dataRows(two, 15), (QStringList{"Endnutzung|2|||2|", "Vornutzung|3|||3|"}));
    const QStringList formulas = {"=SUM(B14:B15)", "=SUM(C14:C15)", "=SUM(D14:D15)",
                                  "=SUM(E14:E15)", "=SUM(F14:F15)"};
    for (int column = 2; column <= 6; ++column)
        EXPECT_EQ(two.value(16, column).toString(), formulas[column - 2]);
    EXPECT_EQ(two.lastUsedRow(), 16);
    expectFrame(two, 16, true);

    const Worksheet& one = write(Sheet::NA, "Holzliste", {"103"});
    EXPECT_EQ(rowText(one, 14), "Vornutzung|7|||7|0.25");
    EXPECT_EQ(one.value(15, 1), QVariant("Summe"));
    EXPECT_EQ(one.value(15, 2).toString(), "=SUM(B14:B14)");
    EXPECT_EQ(one.value(15, 6).toString(), "=SUM(F14:F14)");
    EXPECT_EQ(one.lastUsedRow(), 15);
    expectFrame(one, 15, false);
}

// No data row: the sum row stands right under the headings with sums of 0,
// never a formula over its own cell, and the headings stay.
TEST_F(NutzungsnachweisWriters, EmptyResultGivesASumRowOfZeros)
{
    for (Sheet which : {Sheet::WO, Sheet::NA}) {
        SCOPED_TRACE(which == Sheet::WO ? "WO" : "NA");
        Worksheet& sheet =
            m_workbook->activate(which == Sheet::WO ? "NutzungsnachweisWO" : "NutzungsnachweisNA");
        // An empty workbook has no template head, so the test sets a heading of its own to see
        // that clearing starts below it.
        sheet.setValue(13, 1, "Waldort");
        write(which, "Holzliste", {"999"});

        EXPECT_EQ(sheet.value(13, 1), QVariant("Waldort"));
        EXPECT_EQ(sheet.value(14, 1), QVariant("Summe"));
        for (int column = 2; column <= 6; ++column) {
            // With no data row the range would run from row 14 back to row 13. A spreadsheet reads
            // B14:B13 as B13:B14, which contains the sum cell itself, so plain zeros are required.
            EXPECT_FALSE(sheet.isFormula(14, column));
            EXPECT_EQ(sheet.value(14, column), QVariant(0.0));
            EXPECT_EQ(sheet.numberFormat(14, column), "0.000");
        }
        EXPECT_EQ(sheet.lastUsedRow(), 14);
        expectFrame(sheet, 14, true);
    }
}

} // namespace
} // namespace kl
