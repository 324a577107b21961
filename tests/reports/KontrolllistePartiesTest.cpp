/*
 * Runs the report for list P on a small set of logs, buyers and invoices and reads the party
 * columns K to O (11 to 15) from the finished sheet. The fixture makes a database and a run for
 * each test and finds a lot's row by its number; the same tests run on the exact and the batched
 * statements. The text form of frei5 is then tested by itself, against Qt's date parser.
 */
#include "ReportTestSupport.h"
#include "reports/KontrolllisteSteps.h"

#include <QDate>
#include <gtest/gtest.h>

namespace kl {
namespace {

using test::KontrolllisteRun;
using test::rowWith;
using test::SqliteFixture;

// Invoices: A3 of K1 (AR-1, AR-2) and K3 (AR-3), A2 of K2 (AR-9) and K4
// (AR-8); AR-7 is no advance payment; AR-X belongs to a customer id that
// looks like a buyers text, AR-E to an empty customer id.
const QString kParties = QStringLiteral(R"sql(
INSERT INTO listenart VALUES (1, 'Holzliste', 0);
INSERT INTO personal (id_personal, vorname, name) VALUES
  (1, 'Anna', 'Forst'), (2, 'Bernd', 'Käufer'), (3, NULL, 'Holz GmbH');
INSERT INTO BUCHNR VALUES (1, 'Abschlagszahlung'), (2, 'Schlussrechnung');
INSERT INTO HEADERRECH VALUES
  (1, 'AR-1', 'A3', 100, 1), (2, 'AR-2', 'A3', 50, 1), (3, 'AR-3', 'A3', 10, 1),
  (4, 'AR-9', 'A2', 20, 1), (5, 'AR-8', 'A2', 30, 1), (6, 'AR-7', 'A3', 30, 2),
  (7, 'AR-X', 'A3', 5, 1), (8, 'AR-E', 'A3', 5, 1);
INSERT INTO NN_POSITIONEN (id, NN_NAME, VER_TYPE, mas, KUNDE_ID, WILDURS) VALUES
  (1, 'AR-1', 'A3', 1, 'K1', NULL), (2, 'AR-2', 'A3', 1, 'K1', NULL),
  (3, 'AR-3', 'A3', 1, 'K3', NULL), (4, 'AR-9', 'A2', 1, 'K2', NULL),
  (5, 'AR-8', 'A2', 1, 'K4', NULL), (6, 'AR-7', 'A3', 1, 'K1', NULL),
  (7, 'AR-X', 'A3', 1, 'Bernd Käufer', NULL), (8, 'AR-E', 'A3', 1, '', NULL),
  (10, 'W', 'W', 0, NULL, 'AR-1'), (11, 'W', 'W', 0, NULL, 'AR-2'),
  (12, 'W', 'W', 0, NULL, 'AR-3'), (13, 'W', 'W', 0, NULL, 'AR-9'),
  (14, 'W', 'W', 0, NULL, 'AR-8'), (15, 'W', 'W', 0, NULL, 'AR-7'),
  (16, 'W', 'W', 0, NULL, 'AR-X'), (17, 'W', 'W', 0, NULL, 'AR-E');
INSERT INTO logs (id_log, liste, listenart, mandanten_id, los, dsart, kubatur, frei5, zustext5)
VALUES
  -- lot 1: two buyers, two owner rows (they differ in zustext5)
  (1, 'P', 1, 1, '1', 1, 1.0, NULL, 'erste'),
  (2, 'P', 1, 1, '1', 1, 1.0, NULL, 'zweite'),
  -- lot 2: no buyer, an owner with A3 and A2 customers, no text3
  (3, 'P', 1, 1, '2', 1, 1.0, '22.12.2026 10.15.30', NULL),
  -- lot 3: one buyer with two A3 invoices
  (4, 'P', 1, 1, '3', 1, 1.0, 'Notiz', 'dritte'),
  -- lot 4: a buyer but no owner row (no client on its logs)
  (5, 'P', 1, NULL, '4', 1, 1.0, NULL, NULL);
INSERT INTO logs_rech (id, id_log, r_kunde, a3_name, a3_kunde, a2_name, a2_kunde) VALUES
  (1, 1, 2, 'Alpha', 'K1', 'Beta', 'K2'),
  (2, 2, 3, 'Gamma', 'K3', 'Delta', 'K4'),
  (3, 3, NULL, 'Alpha', 'K1', 'Beta', 'K2'),
  (4, 4, 2, 'Alpha', 'K1', '', ''),
  (5, 5, 2, 'Alpha', 'K1', 'Beta', 'K2');
)sql");

QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

// Every case holds for both sources of the sheet's data.
class KontrolllisteParties : public testing::TestWithParam<StatementSource> {
protected:
    // Has to be declared before run, which is initialised from it.
    const SqliteFixture fixture{kParties};
    KontrolllisteRun run{
        fixture, QStringLiteral("Holzliste"), {QStringLiteral("P")}, nullptr, GetParam()};

    // Lots are looked up as numbers, so lot '1' of the logs is found as 1. A result above 0 is a
    // row that was found.
    int lotRow(double lot) { return rowWith(run.sheet(), 9, 12, 1, lot); }
};

// The order in which the two owner rows are read is not fixed, so either may win, but all cells
// must come from the same one. Log 1 gives erste, Alpha and Beta with AR-9 of K2; log 2 gives
// zweite, Gamma and Delta with AR-8 of K4. The buyers of both logs are shown in either case.
TEST_P(KontrolllisteParties, BuyersAndTheLastOwnerRowWithItsInvoices)
{
    const int r = lotRow(1);
    ASSERT_GT(r, 0);
    // The first line of column L holds the buyers, separated by commas; each line after it is one
    // A3 invoice.
    const QStringList l = run.text(r, 12).split(QLatin1Char('\n'));
    // A buyer without first name starts with a blank.
    EXPECT_EQ(sorted(l.first().split(QStringLiteral(", "))),
              (QStringList{" Holz GmbH", "Bernd Käufer"}));
    // The owner row read last decides M, N, O and the invoice lookups.
    if (run.text(r, 14) == QStringLiteral("Alpha")) {
        EXPECT_EQ(run.text(r, 13), QStringLiteral("erste\nAR-9"));
        EXPECT_EQ(run.text(r, 15), QStringLiteral("Beta"));
        // AR-7 also belongs to K1 but is booked as Schlussrechnung, so it must not appear.
        EXPECT_EQ(sorted(l.mid(1)), (QStringList{"AR-1", "AR-2"}));
    } else {
        EXPECT_EQ(run.text(r, 14), QStringLiteral("Gamma"));
        EXPECT_EQ(run.text(r, 13), QStringLiteral("zweite\nAR-8"));
        EXPECT_EQ(run.text(r, 15), QStringLiteral("Delta"));
        EXPECT_EQ(l.mid(1), (QStringList{"AR-3"}));
    }
}

TEST_P(KontrolllisteParties, InvoicesOnlyBehindBuyersButAlwaysBehindText3)
{
    const int noBuyer = lotRow(2);
    ASSERT_GT(noBuyer, 0);
    // K1 has invoices AR-1 and AR-2, yet the cell stays empty because the lot has no buyer for
    // them to follow.
    EXPECT_EQ(run.text(noBuyer, 12), QString());
    // The line break comes before the A2 invoice even though the text in front of it is empty.
    EXPECT_EQ(run.text(noBuyer, 13), QStringLiteral("\nAR-9"));
    EXPECT_EQ(run.text(noBuyer, 14), QStringLiteral("Alpha"));

    const int oneBuyer = lotRow(3);
    ASSERT_GT(oneBuyer, 0);
    const QStringList l = run.text(oneBuyer, 12).split(QLatin1Char('\n'));
    ASSERT_EQ(l.size(), 3);
    EXPECT_EQ(l.first(), QStringLiteral("Bernd Käufer"));
    EXPECT_EQ(sorted(l.mid(1)), (QStringList{"AR-1", "AR-2"}));
    // This lot's a2_kunde is empty, so nothing follows the text, not even a line break.
    EXPECT_EQ(run.text(oneBuyer, 13), QStringLiteral("dritte"));
}

// The log names K1 and K2 as customers, but without a client it gives no owner row. So L shows the
// buyer alone, and M to O stay null rather than empty texts.
TEST_P(KontrolllisteParties, LotWithoutOwnerRowLooksUpNoInvoices)
{
    const int r = lotRow(4);
    ASSERT_GT(r, 0);
    EXPECT_EQ(run.text(r, 12), QStringLiteral("Bernd Käufer"));
    for (int column : {13, 14, 15})
        EXPECT_TRUE(run.value(r, column).isNull()) << column;
}

TEST_P(KontrolllisteParties, Frei5DateAndTimeGoesToColumnK)
{
    EXPECT_EQ(run.text(lotRow(2), 11), QStringLiteral("22.12.2026 10:15:30"));
    EXPECT_EQ(run.text(lotRow(3), 11), QStringLiteral("Notiz"));
    // A null frei5 leaves the cell null.
    EXPECT_TRUE(run.value(lotRow(1), 11).isNull());
}

TEST(Frei5Text, DateAndTimeOrTheTextAsItIs)
{
    // Text is rewritten only if it holds both a valid date and a time: a date alone stays as it
    // is, and so does 31.02.2026, which is no day of the calendar.
    const struct {
        const char* frei5;
        const char* text;
    } cases[] = {
        {"22.12.2026 10.15.30", "22.12.2026 10:15:30"},
        {"2026-12-22 08.05.00", "22.12.2026 08:05:00"},
        {"22.12.2026", "22.12.2026"},
        {"31.02.2026 10.15.30", "31.02.2026 10.15.30"},
        {"Notiz zum Los", "Notiz zum Los"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(frei5Text(QString::fromUtf8(c.frei5)), QString::fromUtf8(c.text)) << c.frei5;
}

// The fixed forms take the same heads as Qt's date parser in the three
// formats: near misses of each form, and every character of a valid head
// replaced by each of a few others.
TEST(Frei5Text, AcceptsTheHeadsThatQtsParserAccepts)
{
    // Gives the expected date: the first ten characters in the first of the three formats that
    // yields a valid one, or an invalid date if none does.
    const auto qtDate = [](const QString& frei5) {
        const QString head = frei5.left(10);
        for (const char* format : {"dd.MM.yyyy", "yyyy-MM-dd", "dd/MM/yyyy"}) {
            const QDate date = QDate::fromString(head, QString::fromLatin1(format));
            if (date.isValid())
                return date;
        }
        return QDate();
    };
    // Some heads are shorter than ten characters, so that the first ten take in part of the time
    // added below: 2026-12-3 is read with a blank at its end.
    QStringList heads = {
        "29.02.2024", "29.02.2023", "31.04.2026", "00.01.2026", "01.13.2026", "01.01.0000",
        "01.01.0001", "9999-12-31", "2026-1-01 ", "1.1.2026xx", " 1.01.2026", "01.01.-202",
        "+1.01.2026", "01.01.2026", "2026/01/01", "01-01-2026", "01.01/2026", "2026-01-01",
        "31/12/1999", "2026-12-3",  "",           "01.01.202",  "١٢.٠١.٢٠٢٦", "01.01.2026 ",
    };
    // The last two are an Arabic-Indic one and the fraction one half: numeric characters in
    // Unicode, but not ASCII digits.
    const QString alphabet = QStringLiteral(" 09.-/+a\u0661\u00bd");
    for (const QString& valid : {QStringLiteral("22.12.2026"), QStringLiteral("2026-12-22"),
                                 QStringLiteral("22/12/2026")}) {
        // Three forms, ten places and ten characters make 300 heads. Some are valid again, where
        // the character put in is the one already there or makes another date.
        for (qsizetype at = 0; at < valid.size(); ++at) {
            for (const QChar c : alphabet) {
                QString head = valid;
                head[at] = c;
                heads << head;
            }
        }
    }
    for (const QString& head : std::as_const(heads)) {
        const QString frei5 = head + QStringLiteral(" 10.15.30");
        const QDate expected = qtDate(frei5);
        const QString text = frei5Text(frei5);
        // A valid head is always written as dd.MM.yyyy, whichever form it came in, and the dots of
        // the time become colons. Otherwise the whole text must come back unchanged, its time
        // included.
        if (expected.isValid())
            EXPECT_EQ(text,
                      expected.toString(QStringLiteral("dd.MM.yyyy")) + QStringLiteral(" 10:15:30"))
                << head.toStdString();
        else
            EXPECT_EQ(text, frei5) << head.toStdString();
    }
}

// A further source of statements has to be listed here, or the tests of the class do not run on
// it.
INSTANTIATE_TEST_SUITE_P(BothSources, KontrolllisteParties,
                         testing::Values(StatementSource::Exact, StatementSource::Batched));

} // namespace
} // namespace kl
