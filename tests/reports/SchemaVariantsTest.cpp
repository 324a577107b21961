/*
 * Checks that the two statement sources write the same workbook when the database is laid out
 * differently or holds unusual keys. Each Layout edits the text of test::schemaSql(), and copyInto
 * then makes a database from it, copies the rows of one generated demo database and runs the
 * layout's fill. The test compares the sources for each list type found in the result. The
 * generated database is only read, so every layout starts from the same rows. The helpers that
 * edit the schema work on its text and rely on one column per line.
 */
#include "SourceComparison.h"
#include "support/SqliteFixture.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace kl {
namespace {

// The office's database need not be laid out as ours: a column that the
// sheets' statements name without a table may stand in any of the tables they
// join, and the tables they qualify may hold more columns of the same names.
// Each layout below is our schema changed so; both sources must write the
// same workbook on it.

// The column lines of a table in the schema's text, without their commas.
QStringList columnsOf(const QString& schema, const QString& table, qsizetype* start = nullptr,
                      qsizetype* end = nullptr)
{
    // The match is the shortest one up to a line that starts with the closing bracket and
    // semicolon, so it cannot run on into the next table. The opening bracket must end its line.
    // The table's name goes into the pattern as it is and must hold no special characters.
    const QRegularExpression block(QStringLiteral("CREATE TABLE %1 \\(\\n(.*?)\\n\\);").arg(table),
                                   QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch match = block.match(schema);
    if (!match.hasMatch())
        throw std::runtime_error("no table " + table.toStdString() + " in the schema");
    // The offsets enclose just the column lines, without the line breaks around them, so a caller
    // can replace that stretch and leave the brackets alone.
    if (start)
        *start = match.capturedStart(1);
    if (end)
        *end = match.capturedEnd(1);
    QStringList lines = match.captured(1).split(u'\n');
    for (QString& line : lines) {
        // The last column has no comma. Only one at the line's end is cut; the indentation and
        // commas inside a declaration stay.
        if (line.endsWith(u','))
            line.chop(1);
    }
    return lines;
}

// Puts the given lines in place of the table's present ones. They come without commas, since the
// join sets one between each pair and none after the last.
QString withColumns(const QString& schema, const QString& table, const QStringList& lines)
{
    qsizetype start = 0;
    qsizetype end = 0;
    // Called for the offsets alone. They fit the copy below because it is still the same text.
    columnsOf(schema, table, &start, &end);
    QString changed = schema;
    return changed.replace(start, end - start, lines.join(QStringLiteral(",\n")));
}

// Takes the first word of a column line, so "    a3_name TEXT" gives "a3_name". The comparison
// with it elsewhere is case-sensitive.
QString nameOf(const QString& line)
{
    return line.simplified().section(u' ', 0, 0);
}

// The columns leave one table and join the other, declared as they were.
QString moved(const QString& schema, const QString& from, const QString& to,
              const QStringList& names)
{
    // Both lists keep the order of the schema's lines, whatever the order of names.
    QStringList kept;
    QStringList taken;
    for (const QString& line : columnsOf(schema, from))
        (names.contains(nameOf(line)) ? taken : kept) << line;
    // A misspelt or missing name leaves taken shorter than names. Without this check the layout
    // would quietly test less than it says.
    if (taken.size() != names.size())
        throw std::runtime_error("not every column to move is in " + from.toStdString());
    // The target's lines are read from the unchanged schema, so from and to must be different
    // tables. The moved columns go to the end, which SQLite accepts only while no table constraint
    // stands before them.
    return withColumns(withColumns(schema, from, kept), to, columnsOf(schema, to) + taken);
}

// The new lines carry their own indentation and no comma. A name that the table already has would
// make SQLite refuse the CREATE TABLE.
QString added(const QString& schema, const QString& table, const QStringList& lines)
{
    return withColumns(schema, table, columnsOf(schema, table) + lines);
}

// Replaces the whole declaration, so a collation that is to stay must be repeated in the new one.
QString retyped(const QString& schema, const QString& table, const QString& column,
                const QString& declaration)
{
    QStringList lines = columnsOf(schema, table);
    for (QString& line : lines) {
        if (nameOf(line) == column)
            line = QStringLiteral("    ") + column + u' ' + declaration;
    }
    return withColumns(schema, table, lines);
}

// Runs one or more statements separated by semicolons and stops at the first that fails. The error
// text belongs to SQLite and is therefore copied before it is freed.
void exec(sqlite3* db, const QString& sql)
{
    char* error = nullptr;
    if (sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &error) != SQLITE_OK) {
        const std::string message = error ? error : "unknown error";
        sqlite3_free(error);
        throw std::runtime_error(message + " in: " + sql.toStdString());
    }
}

// Returns the first column of each row as text, numbers too, so a count comes back as a list with
// one entry.
QStringList column(sqlite3* db, const QString& sql)
{
    sqlite3_stmt* statement = nullptr;
    // After a failed prepare there is no statement to finalize, so throwing at once leaks nothing.
    if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &statement, nullptr) != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(db));
    QStringList values;
    // SQLite's text pointer is valid only until the next step; fromUtf8 copies it in time.
    while (sqlite3_step(statement) == SQLITE_ROW)
        values << QString::fromUtf8(
            reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
    sqlite3_finalize(statement);
    return values;
}

// A database in the changed schema with the rows of the one at from: every
// column both have is copied, then fill (which sees the old rows as "old")
// sets what the change moved or added, and changed counts what it set.
void copyInto(const QString& path, const QString& schema, const QString& from, const QString& fill,
              const QString& changed)
{
    sqlite3* db = nullptr;
    if (sqlite3_open(path.toUtf8().constData(), &db) != SQLITE_OK) {
        // sqlite3_open usually hands out a handle even when it fails, and that one must be closed
        // too.
        sqlite3_close(db);
        throw std::runtime_error("cannot make " + path.toStdString());
    }
    try {
        exec(db, schema);
        // One transaction spans all the inserts and the fill, which spares a write to disk for
        // each statement.
        exec(db, QStringLiteral("ATTACH '%1' AS old; BEGIN").arg(from));
        // The list comes from the new database. Names starting with sqlite are left out because
        // SQLite manages those tables itself.
        for (const QString& table :
             column(db, QStringLiteral("SELECT name FROM main.sqlite_master WHERE type = "
                                       "'table' AND name NOT LIKE 'sqlite%'"))) {
            QStringList common;
            const QStringList before = column(
                db, QStringLiteral("SELECT name FROM pragma_table_info('%1', 'old')").arg(table));
            for (const QString& name : column(
                     db, QStringLiteral("SELECT name FROM pragma_table_info('%1')").arg(table))) {
                // For the layout with the owner columns in logs, a3_name is in the old logs_rech
                // but not in the new one, and in the new logs but not in the old one. Neither
                // table copies it, and the fill must bring it over. At least one column must be
                // common, or the INSERT below has an empty column list.
                if (before.contains(name))
                    common << name;
            }
            exec(db, QStringLiteral("INSERT INTO main.%1 (%2) SELECT %2 FROM old.%1")
                         .arg(table, common.join(u',')));
        }
        exec(db, fill);
        // The commit has to come first, as SQLite does not detach a database that a transaction
        // still uses. ANALYZE gathers the statistics that the query planner works with.
        exec(db, QStringLiteral("COMMIT; DETACH old; ANALYZE"));
        // Some layouts multiply several counts, so a single 0 makes the product 0 and the layout
        // is refused. Without this a fill that matches no row would leave a comparison that passes
        // but tests nothing.
        if (column(db, changed).value(0).toLongLong() == 0)
            throw std::runtime_error("the layout's fill changed nothing");
    } catch (...) {
        // Closing the connection also rolls back a transaction still open from the failed step.
        sqlite3_close(db);
        throw;
    }
    sqlite3_close(db);
}

// The fill runs inside copyInto's transaction with the old database attached, while changed runs
// after the detach and can name only the new tables.
struct Layout {
    const char* name;
    std::function<QString(const QString&)> schema;
    const char* fill;
    // A count that is 0 where the fill found nothing to change.
    const char* changed;
};

// For a layout that changes rows only. Its fill copies the lots of two lists into twin lists: a
// lot with id 5 gets a copy with id 100005, in a list whose name differs by the folding letters,
// with another mandanten_id and a volume greater by 1. If a source mixed up the two lists, the
// volumes would differ.
QString unchanged(const QString& schema)
{
    return schema;
}

const QStringList kOwnerColumns{QStringLiteral("a3_name"), QStringLiteral("a3_kunde"),
                                QStringLiteral("a2_name"), QStringLiteral("a2_kunde")};

const Layout kLayouts[] = {
    {"owner columns in logs",
     [](const QString& s) {
         // A lot can have several logs_rech rows but only one set of columns in logs, so the fill
         // takes the row with the highest id: of ids 3 and 8, that of 8. A lot without such a row
         // gets NULL.
         return moved(s, QStringLiteral("logs_rech"), QStringLiteral("logs"), kOwnerColumns);
     },
     "UPDATE logs SET (a3_name, a3_kunde, a2_name, a2_kunde) = (SELECT a3_name, a3_kunde, "
     "a2_name, a2_kunde FROM old.logs_rech r WHERE r.id_log = logs.id_log ORDER BY r.id DESC "
     "LIMIT 1);",
     "SELECT count(*) FROM logs WHERE a3_name IS NOT NULL"},
    {"frei5 and zustext5 in logs_rech",
     [](const QString& s) {
         // The opposite direction: every logs_rech row of a lot receives the same two values.
         return moved(s, QStringLiteral("logs"), QStringLiteral("logs_rech"),
                      {QStringLiteral("frei5"), QStringLiteral("zustext5")});
     },
     "UPDATE logs_rech SET (frei5, zustext5) = (SELECT frei5, zustext5 FROM old.logs l WHERE "
     "l.id_log = logs_rech.id_log);",
     "SELECT count(*) FROM logs_rech WHERE zustext5 IS NOT NULL"},
    {"location levels in logs",
     [](const QString& s) {
         return moved(s, QStringLiteral("waldort"), QStringLiteral("logs"),
                      {QStringLiteral("wo1"), QStringLiteral("wo2"), QStringLiteral("wo3"),
                       QStringLiteral("wo4"), QStringLiteral("wo5"), QStringLiteral("wo6")});
     },
     "UPDATE logs SET (wo1, wo2, wo3, wo4, wo5, wo6) = (SELECT wo1, wo2, wo3, wo4, wo5, wo6 "
     "FROM old.waldort w WHERE w.id_waldort = logs.id_waldort);",
     "SELECT count(*) FROM logs WHERE wo1 IS NOT NULL"},
    // The usage proofs' volumes name ka and hs unqualified, within logs and
    // listenart alone.
    {"ka and hs in listenart",
     [](const QString& s) {
         // The fill varies the values by the listenart number, so that all combinations can occur:
         // 6 gets both, 4 only ka, 3 only hs and 1 neither.
         return moved(s, QStringLiteral("logs"), QStringLiteral("listenart"),
                      {QStringLiteral("ka"), QStringLiteral("hs")});
     },
     "UPDATE listenart SET (ka, hs) = (SELECT CASE WHEN listenart.listenart % 2 = 0 THEN 'x' END, "
     "CASE WHEN listenart.listenart % 3 = 0 THEN 'NH' END);",
     "SELECT count(*) FROM listenart WHERE ka IS NOT NULL"},
    // Only where every statement that joins the table qualifies the name.
    {"names of other tables' columns in the tables beside them",
     [](const QString& s) {
         // Each step builds on the schema the previous one returned. The added columns are decoys:
         // an unqualified name would become ambiguous and fail in SQLite, and a name qualified
         // with the wrong table would read the odd values the fill puts there, such as 'x' or 7.5.
         QString schema = added(
             s, QStringLiteral("personal"),
             {QStringLiteral("    liste TEXT"), QStringLiteral("    id_log INTEGER"),
              QStringLiteral("    mandanten_id INTEGER"), QStringLiteral("    listenart INTEGER"),
              QStringLiteral("    id_waldort INTEGER")});
         schema = added(
             schema, QStringLiteral("logs_rech"),
             {QStringLiteral("    liste TEXT"), QStringLiteral("    mandanten_id INTEGER"),
              QStringLiteral("    id_personal INTEGER"), QStringLiteral("    listenart INTEGER")});
         schema = added(schema, QStringLiteral("logs"),
                        {QStringLiteral("    id_personal INTEGER"),
                         QStringLiteral("    r_kunde INTEGER"), QStringLiteral("    flaeche REAL"),
                         QStringLiteral("    na_lang TEXT")});
         schema = added(
             schema, QStringLiteral("listenart"),
             {QStringLiteral("    id_log INTEGER"), QStringLiteral("    mandanten_id INTEGER")});
         schema = added(schema, QStringLiteral("naturalvollzug"),
                        {QStringLiteral("    id_log INTEGER"), QStringLiteral("    kubatur REAL"),
                         QStringLiteral("    ka TEXT"), QStringLiteral("    hs TEXT"),
                         QStringLiteral("    listenart INTEGER")});
         schema = added(schema, QStringLiteral("nutzungsart"),
                        {QStringLiteral("    liste TEXT"), QStringLiteral("    flaeche REAL"),
                         QStringLiteral("    id_waldort INTEGER")});
         schema = added(
             schema, QStringLiteral("listenkopf"),
             {QStringLiteral("    id_log INTEGER"), QStringLiteral("    mandanten_id INTEGER")});
         schema = added(schema, QStringLiteral("HEADERRECH"),
                        {QStringLiteral("    KUNDE_ID TEXT"), QStringLiteral("    mas INTEGER")});
         return added(schema, QStringLiteral("NN_POSITIONEN"),
                      {QStringLiteral("    R_NAME TEXT"), QStringLiteral("    ARTIKELPREIS REAL"),
                       QStringLiteral("    BUCHNR_ID INTEGER")});
     },
     "UPDATE personal SET liste = 'x', id_log = 1, mandanten_id = 2, listenart = 1, "
     "id_waldort = 1;"
     "UPDATE logs_rech SET liste = 'x', mandanten_id = 2, id_personal = 1, listenart = 2;"
     "UPDATE logs SET id_personal = 2, r_kunde = 1, flaeche = 7.5, na_lang = 'x';"
     "UPDATE listenart SET id_log = 1, mandanten_id = 1;"
     "UPDATE naturalvollzug SET id_log = 1, kubatur = 3.5, ka = 'x', hs = 'nh', listenart = 1;"
     "UPDATE nutzungsart SET liste = 'x', flaeche = 1.5, id_waldort = 1;"
     "UPDATE listenkopf SET id_log = 1, mandanten_id = 1;"
     "UPDATE HEADERRECH SET KUNDE_ID = 'x', mas = 0;"
     "UPDATE NN_POSITIONEN SET R_NAME = 'x', ARTIKELPREIS = 0, BUCHNR_ID = 0;",
     "SELECT count(*) FROM personal WHERE liste = 'x'"},
    // Lists and lots whose keys differ only in letters that fold onto ASCII
    // ones in Unicode, but not in the server's collation: the Kelvin sign
    // and K, ß and SS.
    {"texts that fold alike", &unchanged,
     "UPDATE logs SET liste = 'K-' || liste WHERE liste = '2024-0001';"
     "UPDATE logs SET liste = 'STRASSE-' || liste WHERE liste = '2024-0002';"
     "CREATE TEMP TABLE twin AS SELECT * FROM logs WHERE liste IN ('K-2024-0001', "
     "'STRASSE-2024-0002');"
     "UPDATE twin SET id_log = id_log + 100000, liste = replace(replace(liste, 'K-', "
     "char(8490) || '-'), 'STRASSE-', 'Straße-'), mandanten_id = (SELECT max(id_personal) FROM "
     "personal), kubatur = ifnull(kubatur, 0) + 1;"
     "INSERT INTO logs SELECT * FROM twin;"
     "UPDATE logs SET los = 'K' || los WHERE liste = '2024-0003' AND id_log % 3 = 0;"
     "UPDATE logs SET los = char(8490) || los WHERE liste = '2024-0003' AND id_log % 3 = 1;"
     "UPDATE logs SET los = 'SS' || los WHERE liste = '2025-0001' AND id_log % 3 = 0;"
     "UPDATE logs SET los = 'ß' || los WHERE liste = '2025-0001' AND id_log % 3 = 1;",
     "SELECT (SELECT count(*) FROM logs WHERE liste = char(8490) || '-2024-0001') * (SELECT "
     "count(*) FROM logs WHERE los LIKE 'ß%')"},
    // Lot keys as numbers (a column of numeric affinity turns "12" into
    // 12), a BLOB beside a text of the same bytes, texts and a dsart that
    // are not UTF-8, each lot with a volume of its own.
    {"lot keys of every kind",
     [](const QString& s) {
         // The collation is repeated because the old declaration is lost. Numeric affinity already
         // applies while copyInto inserts the rows, so texts that look like numbers become numbers
         // before the fill runs. The BLOBs it sets stay BLOBs, as affinity does not convert them.
         return retyped(s, QStringLiteral("logs"), QStringLiteral("los"),
                        QStringLiteral("NUMERIC COLLATE NOCASE"));
     },
     "UPDATE logs SET los = CAST(los AS BLOB) WHERE liste = '2024-0001' AND id_log % 3 = 0;"
     "UPDATE logs SET los = 2.5, kubatur = 2.5 WHERE liste = '2024-0002' AND id_log % 3 = 1;"
     "UPDATE logs SET los = CAST(X'4cf6' AS TEXT) WHERE liste = '2024-0003' AND id_log % 3 = 0;"
     "UPDATE logs SET los = CAST(X'4c80' AS TEXT), kubatur = 2.5 WHERE liste = '2024-0003' AND "
     "id_log % 3 = 1;"
     "UPDATE logs SET dsart = CAST(X'31ff' AS TEXT), kubatur = 2.5 WHERE liste = '2025-0001' AND "
     "id_log % 3 = 2;",
     "SELECT (SELECT count(*) FROM logs WHERE typeof(los) = 'blob') * (SELECT count(*) FROM logs "
     "WHERE typeof(los) = 'integer') * (SELECT count(*) FROM logs WHERE typeof(dsart) = 'text')"},
};

class SchemaVariants : public testing::Test {
protected:
    void SetUp() override
    {
        // Skipping in SetUp keeps the test body from running, so a build without these tools
        // reports a skip and not a failure.
        if (!test::comparisonToolsBuilt())
            GTEST_SKIP() << "kl-demo-db and the template are not built in " KL_BINARY_DIR;
    }

    // The directory is deleted together with the fixture object, and the generated databases with
    // it.
    QTemporaryDir m_dir;
};

TEST_F(SchemaVariants, BothSourcesWriteTheSameWorkbookOnEachLayout)
{
    const QString generated = m_dir.filePath(QStringLiteral("ours.sqlite"));
    // The fills name lists such as 2024-0001 and 2025-0001. Other options must still produce
    // these, or copyInto throws for the layouts that depend on them.
    test::makeDemoDatabase(generated, {QStringLiteral("--seed"), QStringLiteral("2"),
                                       QStringLiteral("--lists"), QStringLiteral("12"),
                                       QStringLiteral("--lots"), QStringLiteral("6"),
                                       QStringLiteral("--logs"), QStringLiteral("3")});
    int made = 0;
    for (const Layout& layout : kLayouts) {
        SCOPED_TRACE(layout.name);
        // Each layout needs a new file, since its CREATE TABLE statements would fail on tables
        // that already exist.
        const QString path = m_dir.filePath(QStringLiteral("layout%1.sqlite").arg(made++));
        copyInto(path, layout.schema(test::schemaSql()), generated, QString::fromUtf8(layout.fill),
                 QString::fromUtf8(layout.changed));
        const QString connection = QStringLiteral("Provider=SQLite;Data Source=") + path;
        const auto database = Database::open(connection);
        for (const QString& type : test::listTypes(*database)) {
            SCOPED_TRACE(type.toStdString());
            QStringList found;
            try {
                // An exception becomes an entry in found, so one failing list type is reported and
                // the remaining types and layouts are still compared. Errors from copyInto are not
                // caught here and end the test.
                found = test::reportDifferences(connection, type, test::listsOf(*database, type));
            } catch (const std::exception& e) {
                found << QString::fromUtf8(e.what());
            }
            EXPECT_TRUE(found.isEmpty()) << found.join(u'\n').toStdString();
        }
    }
}

// The changes themselves: a column moves with its declaration.
TEST(SchemaText, ColumnsMoveWithTheirDeclarations)
{
    // Needs neither the demo database nor the template, so it also runs where the comparison above
    // is skipped.
    const QString schema = moved(test::schemaSql(), QStringLiteral("logs_rech"),
                                 QStringLiteral("logs"), kOwnerColumns);
    const QStringList logs = columnsOf(schema, QStringLiteral("logs"));
    // Moved columns are appended in the schema's order, so a2_kunde comes last, and it must still
    // have its collation.
    EXPECT_EQ(logs.last().simplified(), QStringLiteral("a2_kunde TEXT COLLATE NOCASE"));
    EXPECT_EQ(columnsOf(schema, QStringLiteral("logs_rech")).size(),
              columnsOf(test::schemaSql(), QStringLiteral("logs_rech")).size() - 4);
    const test::SqliteFixture fixture(schema, false);
    // SQLite itself confirms the change: logs knows the moved column beside its own frei5, and
    // logs_rech no longer knows it.
    EXPECT_NO_THROW(fixture.exec(QStringLiteral("SELECT a3_name, frei5 FROM logs")));
    EXPECT_THROW(fixture.exec(QStringLiteral("SELECT a3_name FROM logs_rech")), std::runtime_error);
}

} // namespace
} // namespace kl
