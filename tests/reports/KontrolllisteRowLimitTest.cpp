// A selection whose blocks would run past the sheet's last row stops before
// any lot is read, and says how many of the chosen lists would fit.
#include "database/Database.h"
#include "reports/KontrolllisteSteps.h"
#include "support/SqliteFixture.h"
#include "workbook/WorkbookError.h"

#include <gtest/gtest.h>

namespace kl {
namespace {

// L1: three lots, one of them under two spellings of its key, six logs.
// L2, stored as "l2 ": a lot without key and one without dsart, and a log of
// another list type. L3: logs of another list type only, so no lots.
const char* const kLists = R"sql(
INSERT INTO listenart VALUES (1, 'Holzliste', 0), (2, 'Brennholzliste', 0);
INSERT INTO logs (id_log, liste, listenart, los, dsart) VALUES
  (1, 'L1', 1, '1', 1), (2, 'L1', 1, '1 ', 1), (3, 'L1', 1, '1', 2), (4, 'L1', 1, '1', 2),
  (5, 'L1', 1, '2', 1), (6, 'L1', 1, '2', 1),
  (7, 'l2 ', 1, NULL, 1), (8, 'l2 ', 1, '3', NULL), (9, 'l2 ', 2, '4', 1),
  (10, 'L3', 2, '5', 1), (11, 'L3', 2, '6', 1);
)sql";

TEST(KontrolllisteRowLimit, StopsUpFrontWithTheListsThatFit)
{
    const test::SqliteFixture fixture(QString::fromUtf8(kLists));
    const auto database = Database::open(fixture.connectionText());
    const QString type = QStringLiteral("Holzliste");
    // 3, 2, 0 and 3 lots: the last total rows of the blocks are 16, 30, 42 and 57.
    const QStringList lists{QStringLiteral("L1"), QStringLiteral("L2"), QStringLiteral("L3"),
                            QStringLiteral("L1")};
    const struct {
        int lastRow;
        int fitting; // -1: all fit
    } cases[] = {{57, -1}, {1000, -1}, {56, 3}, {42, 3}, {41, 2}, {29, 1}, {15, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lastRow);
        if (c.fitting < 0) {
            EXPECT_NO_THROW(checkKontrolllisteFits(*database, type, lists, c.lastRow));
            continue;
        }
        try {
            checkKontrolllisteFits(*database, type, lists, c.lastRow);
            ADD_FAILURE() << "no error";
        } catch (const WorkbookError& error) {
            EXPECT_EQ(error.message(),
                      QStringLiteral("Die Kontrollliste reicht über die letzte Zeile des "
                                     "Tabellenblatts (%1) hinaus. Von den 4 gewählten Listen "
                                     "passen die ersten %2 auf das Tabellenblatt.")
                          .arg(c.lastRow)
                          .arg(c.fitting));
        }
    }
}

// The count of the logs settles a selection far from the limit in one
// statement; near it the lots are counted as well.
TEST(KontrolllisteRowLimit, CountsTheLotsOnlyNearTheLimit)
{
    const test::SqliteFixture fixture(QString::fromUtf8(kLists));
    const auto database = Database::open(fixture.connectionText());
    const QStringList lists{QStringLiteral("L1"), QStringLiteral("L2")};
    const auto statementsFor = [&](int lastRow) {
        const long long before = database->executedStatements();
        checkKontrolllisteFits(*database, QStringLiteral("Holzliste"), lists, lastRow);
        return database->executedStatements() - before;
    };
    EXPECT_EQ(statementsFor(1000), 1);
    // Six and three logs would need row 35; the three and two lots need 30.
    EXPECT_EQ(statementsFor(30), 2);
}

} // namespace
} // namespace kl
