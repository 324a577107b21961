#include "database/Database.h"
#include "database/SqliteCollation.h"
#include "reports/KontrolllisteBatchedStatements.h"
#include "reports/KontrolllisteSteps.h"
#include "workbook/WorkbookError.h"

#include <functional>
#include <map>

namespace kl {

namespace {

// List numbers as the database compares them.
struct SameTextLess {
    bool operator()(const QByteArray& left, const QByteArray& right) const
    {
        return compareTextsAsSqlServer(left, right) < 0;
    }
};
using CountOfList = std::map<QByteArray, long long, SameTextLess>;

// column of statement for the distinct list numbers, a chunk of them per
// statement; the counts of spellings of one list added.
CountOfList countsOf(Database& database, const QStringList& distinct, const QString& column,
                     const std::function<SqlStatement(const QStringList&)>& statement)
{
    CountOfList counts;
    for (qsizetype first = 0; first < distinct.size(); first += kMaxValuesPerStatement) {
        RowSet rows = database.execute(statement(distinct.mid(first, kMaxValuesPerStatement)));
        for (; !rows.eof(); rows.moveNext())
            counts[rows.field(QStringLiteral("liste")).toString().toUtf8()] +=
                rows.field(column).toLongLong();
    }
    return counts;
}

// How many of the lists, from the first, fit with the given lots each.
qsizetype listsThatFit(const QStringList& listNumbers, const CountOfList& lots, int lastRow)
{
    long long rowOffset = 0;
    for (qsizetype i = 0; i < listNumbers.size(); ++i) {
        const auto found = lots.find(listNumbers.at(i).toUtf8());
        const long long n = found == lots.end() ? 0 : found->second;
        // The last total row of a list lies 13 rows below its offset and its lots.
        if (rowOffset + n + 13 > lastRow)
            return i;
        rowOffset += n + 12;
    }
    return listNumbers.size();
}

} // namespace

void checkKontrolllisteFits(Database& database, const QString& listType,
                            const QStringList& listNumbers, int lastRow)
{
    QStringList distinct;
    {
        std::map<QByteArray, bool, SameTextLess> seen;
        for (const QString& number : listNumbers) {
            if (seen.emplace(number.toUtf8(), true).second)
                distinct << number;
        }
    }
    if (distinct.isEmpty())
        return;
    // A list has no more lots than logs: the count of its logs, which the
    // index gives, settles most selections.
    const CountOfList logs =
        countsOf(database, distinct, QStringLiteral("logs"), &batchedLogCountStatement);
    if (listsThatFit(listNumbers, logs, lastRow) == listNumbers.size())
        return;
    const CountOfList lots =
        countsOf(database, distinct, QStringLiteral("lots"), [&](const QStringList& lists) {
            return batchedLotCountStatement(listType, lists);
        });
    const qsizetype fitting = listsThatFit(listNumbers, lots, lastRow);
    if (fitting == listNumbers.size())
        return;
    throw WorkbookError(QStringLiteral("Die Kontrollliste reicht über die letzte Zeile des "
                                       "Tabellenblatts (%1) hinaus. Von den %2 gewählten Listen "
                                       "passen die ersten %3 auf das Tabellenblatt.")
                            .arg(lastRow)
                            .arg(listNumbers.size())
                            .arg(fitting));
}

} // namespace kl
