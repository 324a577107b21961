// On SQLite the statements compare and group texts as SQL Server does with
// its default collation: letter case and trailing blanks make no difference.
// The exact and the batched statement of each kind give the same rows.
#include "database/Database.h"
#include "reports/KontrolllisteBatchedStatements.h"
#include "reports/KontrolllisteStatements.h"
#include "reports/NutzungsnachweisBatchedStatements.h"
#include "reports/NutzungsnachweisStatements.h"
#include "selection/ListQuery.h"
#include "support/SqliteFixture.h"

#include <gtest/gtest.h>

namespace kl {
namespace {

// One list with its texts in several letter cases: hs "nh", "NH", "Nh";
// locations A/B/C and a/b/"c "; use type "E" and "e"; two buyers that differ
// only in case and a trailing blank; invoice "AR-1" and "ar-1"; a list head
// "102 " for the list 102.
const char* const kCaseVariants = R"sql(
INSERT INTO listenart VALUES (1, 'Holzliste', 0);
INSERT INTO personal (id_personal, vorname, name) VALUES
  (1, 'Anna', 'Forst'), (2, 'Hans', 'Meier'), (3, 'HANS', 'meier ');
INSERT INTO waldort VALUES (1, 'A', 'B', 'C', NULL, NULL, NULL), (2, 'a', 'b', 'c ', NULL, NULL, NULL);
INSERT INTO nutzungsart VALUES (1, 'E', 'Endnutzung');
INSERT INTO logs (id_log, liste, listdatum, listenart, mandanten_id, los, dsart, id_waldort, hs, na,
                  kubatur) VALUES
  (1, '101', '2026-03-01', 1, 1, '7', 1, 1, 'nh', 'E', 1),
  (2, '101', '2026-03-01', 1, 1, '7', 1, 2, 'NH', 'e', 2),
  (3, '101', '2026-03-01', 1, 1, '7', 1, 1, 'Nh', 'E', 4),
  (4, '101', '2026-03-01', 1, 1, '7', 1, 2, NULL, 'e', 8),
  (5, '101', '2026-03-01', 1, 1, '7', 1, 2, NULL, NULL, 16),
  (6, '102', '2026-03-02', 1, 1, '8', 1, 1, NULL, NULL, 1);
INSERT INTO listenkopf VALUES ('102 ', 5);
INSERT INTO logs_rech (id, id_log, r_kunde) VALUES (1, 1, 2), (2, 2, 3);
INSERT INTO naturalvollzug VALUES (1, '101', 2, 'E', 5.0);
INSERT INTO BUCHNR VALUES (1, 'Abschlagszahlung');
INSERT INTO HEADERRECH VALUES (1, 'AR-1', 'A3', 10, 1), (2, 'ar-1', 'A3', 10, 1);
INSERT INTO NN_POSITIONEN VALUES
  (1, 'AR-1', 'A3', 1, 'K1', NULL), (2, 'ar-1', 'A3', 1, 'K1', NULL), (3, 'X', 'A3', 0, 'K9', 'AR-1');
)sql";

// The rows as "a|b|c", a null as "-", sorted.
QStringList rowTexts(RowSet rows, const QStringList& columns)
{
    QStringList texts;
    for (; !rows.eof(); rows.moveNext()) {
        QStringList fields;
        for (const QString& column : columns) {
            const QVariant value = rows.field(column);
            fields << (value.isNull() ? QStringLiteral("-") : value.toString());
        }
        texts << fields.join(QLatin1Char('|'));
    }
    texts.sort();
    return texts;
}

TEST(TextComparison, StatementsMeanOnSqliteWhatTheyMeanOnSqlServer)
{
    const test::SqliteFixture fixture(QString::fromUtf8(kCaseVariants));
    const auto database = Database::open(fixture.connectionText());
    const QString listType = QStringLiteral("Holzliste");
    // The list type as typed, in other letters and with a trailing blank.
    const QString typed = QStringLiteral("HOLZLISTE ");
    const LotFilter lot{listType, QStringLiteral("101"), QStringLiteral("7"), 1};
    const QStringList wo{"wo1", "wo2", "wo3", "planm", "ze", "nh", "gesamt", "flaeche"};
    const QStringList na{"na_lang", "planm", "ze", "nh", "gesamt", "flaeche"};
    struct Case {
        const char* what;
        SqlStatement statement;
        QStringList columns;
        QStringList rows;
    };
    const Case cases[] = {
        // 1 to 3: nh in any case counts under nh; "e" meets the area of "E";
        // a/b/"c " is the location A/B/C (a group shows its least text).
        {"usage by location",
         nutzungsnachweisWOStatement(listType, {"101"}),
         wo,
         {"A|B|C|16|-|5|21|-", "a|b|c |8|-|2|10|5"}},
        {"usage by location, batched",
         batchedNutzungsnachweisWOStatement(typed, {"101 "}),
         wo,
         {"A|B|C|16|-|5|21|-", "a|b|c |8|-|2|10|5"}},
        {"usage by use type",
         nutzungsnachweisNAStatement({"101"}),
         na,
         {"-|16|-|-|16|-", "-|24|-|7|31|5", "Endnutzung|8|-|7|15|5"}},
        {"usage by use type, batched",
         batchedNutzungsnachweisNAStatement({"101 "}),
         na,
         {"-|16|-|-|16|-", "-|24|-|7|31|5", "Endnutzung|8|-|7|15|5"}},
        // 4: one buyer, each column showing its least text.
        {"buyers", buyersStatement(lot), {"vorname", "name"}, {"HANS|Meier"}},
        // 5: one invoice, found by the customer id in other letters.
        {"A3 invoices",
         a3InvoicesStatement(QStringLiteral("k1 ")),
         {"ABSCHLAGSRECHNUNG"},
         {"AR-1"}},
        {"A3 invoices, batched",
         batchedA3InvoicesStatement({QStringLiteral("k1 ")}),
         {"ABSCHLAGSRECHNUNG"},
         {"AR-1"}},
        // The trailing blank of the list type, in the list query and the
        // lot queries.
        {"list query",
         listStatement({typed, "", "", "", "", 0}),
         {"liste", "vorname", "name"},
         {"101|Anna|Forst"}},
        {"list query, access level of the list head",
         listStatement({typed, "", "", "", "", 5}),
         {"liste", "vorname", "name"},
         {"102|Anna|Forst"}},
        {"lots", lotsStatement(typed, QStringLiteral("101 ")), {"los", "dsart"}, {"7|1"}},
        {"lots, batched",
         batchedLotsStatement(typed, {QStringLiteral("101 ")}),
         {"lot", "dsart", "kubatur"},
         {"7|1|31"}},
        {"hs values",
         hsStatement({typed, QStringLiteral("101"), QStringLiteral("7"), 1}),
         {"hs"},
         {"-", "NH"}},
        {"list types", listTypeStatement(), {"text"}, {"Holzliste"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(rowTexts(database->execute(c.statement), c.columns).join(" / ").toStdString(),
                  c.rows.join(" / ").toStdString())
            << c.what;
}

} // namespace
} // namespace kl
