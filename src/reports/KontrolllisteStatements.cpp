/*
 * Builds the SQL of the sheet's statements per list and per lot as SqlText, which carries the
 * wording for both databases, with the values bound beside it; nothing is run here. A statement
 * grows from front to back: select list, logs with the join to listenart, further joins,
 * condition, then grouping and order. Placeholders count by position, so the binds must follow the
 * text: the list type comes before list number, lot key and dsart. lotsStatement finds the lots of
 * a list, and the statements taking a LotFilter each read one aspect of one lot.
 */
#include "reports/KontrolllisteStatements.h"

#include "database/SqlDialect.h"

namespace kl {

// SQLite compares and groups texts in kl_text, as SQL Server does with its
// default collation; where SQL Server's distinct merges texts that differ
// only in letter case or trailing blanks, SQLite groups them and shows the
// least (shownText). Where SQL Server leaves the row order to itself, SQLite
// orders the rows as the batched statements do.

namespace {

// The join to listenart behind prefix, the list type bound.
SqlStatement& listTypeJoin(SqlStatement& statement, const QString& prefix, const QString& listType)
{
    return statement.line(prefix + listTypeJoinText()).bind(listType);
}

// liste, lot key and dsart, in this order.
SqlStatement& lotCondition(SqlStatement& statement, const QString& liste, const LotFilter& lot)
{
    // The key compared is lotKeyText(), so for logs without los lot.los has to be '<leer>' and not
    // a null. The name of the list column is left to the caller: where listenkopf is joined, a
    // bare liste would be ambiguous and logs.liste is needed. The text ends in a blank so that
    // more can be appended directly.
    return statement.line(QStringLiteral("where "))
        .appendSameText(liste, lot.listNumber)
        .append(" and " + collated(lotKeyText()) + " = ? and dsart = " + collated("?") + " ")
        .bind(lot.los)
        .bind(lot.dsart);
}

// column becomes part of the text and is not bound, so it must be a fixed column name. Logs
// without a value form a group too, so the result can hold a row for them.
SqlStatement codeValuesStatement(const QString& column, const LotFilter& lot)
{
    SqlStatement statement;
    // SQLite needs the alias because the shown value is an expression there; without it the result
    // column would not reliably be called ha, hs or gkl.
    statement
        .line("select " + sqlServerOnly("distinct ") + shownText(column) +
              sqliteOnly(" as " + column))
        .line(QStringLiteral("from logs "));
    listTypeJoin(statement, QString(), lot.listType);
    lotCondition(statement, QStringLiteral("liste"), lot);
    statement.line("group by " + collated(column));
    return statement;
}

// The list head of a log: listenkopf.liste is the indexed side.
const SqlText kListenkopfJoin =
    "left join listenkopf on " +
    sameText(QStringLiteral("logs.liste"), QStringLiteral("listenkopf.liste"), IndexedSide::Right);

const QString kDsartGroup = dsartGroup();

// Names each invoice once for a customer, however many of its positions match. verType is written
// into the text by appendInvoiceSource, which leaves kunde as the value to bind.
SqlStatement invoicesStatement(const QString& verType, const QString& kunde)
{
    const SqlText name = isNull("HR.R_NAME", "''");
    SqlStatement statement;
    statement.line("SELECT " + sqlServerOnly("DISTINCT ") + shownText(name) +
                   " AS ABSCHLAGSRECHNUNG ");
    appendInvoiceSource(statement, verType);
    // Completes the "AND " that appendInvoiceSource leaves open, so nothing may come between the
    // two.
    statement.appendSameText(QStringLiteral("NP.KUNDE_ID"), kunde)
        .append(QStringLiteral(" "))
        .line("AND " + collated("NN_NAME") +
              " IN (SELECT DISTINCT WILDURS FROM NN_POSITIONEN WHERE WILDURS IS NOT NULL)" +
              sqliteOnly("\ngroup by " + collated(name) + " order by min(NP.rowid)"));
    return statement;
}

} // namespace

// Holds one placeholder: whoever uses this text must bind the list type at this point of the
// order. Being an inner join, it also drops the logs whose listenart belongs to another type.
SqlText listTypeJoinText()
{
    return "inner join listenart on listenart.listenart = logs.listenart and listenart.text = " +
           collated("?") + " ";
}

// Puts dsart 1, 5 and 6 into group 1 and leaves the others as they are: 5 gives 1, 2 stays 2, a
// null stays null.
QString dsartGroup()
{
    return QStringLiteral("case when dsart = 1 or dsart = 5 or dsart = 6 then 1 else dsart end");
}

// A null los would equal nothing, not even another null, so it is replaced by a text that can be
// compared and bound. A log whose los really reads '<leer>' falls into the same lot.
SqlText lotKeyText()
{
    return isNull("los", "'<leer>'");
}

// The list type is fixed in the text, so unlike listTypeJoinText() this join has no placeholder
// and must not be given a bind.
SqlText holzlisteJoin()
{
    return "inner join listenart on listenart.listenart = logs.listenart and listenart.text =" +
           collated("'Holzliste'") + " ";
}

SqlStatement clientIdsStatement(const QString& listType, const QString& listNumber)
{
    SqlStatement statement;
    statement.line(QStringLiteral("select distinct personal.id_personal"))
        .line(QStringLiteral("from logs "));
    // The inner join leaves out logs whose mandanten_id has no row in personal, while the left
    // join to listenkopf keeps logs of a list without a head.
    listTypeJoin(statement, QString(), listType)
        .line(QStringLiteral("inner join personal on logs.mandanten_id = personal.id_personal"))
        .line(kListenkopfJoin)
        .line(QStringLiteral("where "))
        .appendSameText(QStringLiteral("logs.liste"), listNumber)
        // The clients in the order of their first logs, the last one shown.
        .append(sqliteOnly(
            QStringLiteral("\ngroup by personal.id_personal order by min(logs.id_log)")));
    return statement;
}

SqlStatement clientPersonalStatement(const QVariant& idPersonal)
{
    SqlStatement statement;
    statement.line(QStringLiteral("SELECT VORNAME, NAME, nation, plz, ort, strasse FROM PERSONAL"))
        .line(QStringLiteral("WHERE ID_PERSONAL = ?"))
        .bind(idPersonal);
    return statement;
}

// On SQLite the lots come in the order of their first logs.
SqlStatement lotsStatement(const QString& listType, const QString& listNumber)
{
    SqlStatement statement;
    // A lot is a pair of lot key and dsart: one los with logs of dsart 1 and 2 gives two rows.
    // Logs without dsart form a lot here as well.
    statement
        .line("select " + sqlServerOnly("distinct ") + shownText(lotKeyText()) + " as los, dsart")
        .line(QStringLiteral("from logs "));
    listTypeJoin(statement, QString(), listType)
        .line(QStringLiteral("where "))
        .appendSameText(QStringLiteral("liste"), listNumber)
        .append(sqliteOnly("\ngroup by " + collated(lotKeyText()) + ", " + collated("dsart") +
                           " order by min(logs.id_log)"));
    return statement;
}

// The level texts of the forest locations, wo2 to wo6 each behind a "/".
SqlText locationColumns()
{
    // The "/" belongs to the level behind it, and isNull stands around both, so a missing level
    // leaves no stray separator. Levels 12, 3 and null give "12", "/3" and "", which read "12/3"
    // when put together.
    SqlText columns =
        shownText(lotKeyText()) + "as los, " + shownText(isNull("wo1", "''")) + "as wo1";
    for (const char* level : {"wo2", "wo3", "wo4", "wo5", "wo6"})
        columns += ", " + shownText(isNull(joinedTexts("'/'", level), "''")) + "as " + level;
    return columns;
}

// Unqualified, as the sheet's own statements name them: they may stand in
// waldort or in logs.
SqlText locationLevels()
{
    SqlText levels;
    // The text so far is empty only for wo1, which therefore gets no comma in front.
    for (const char* level : {"wo1", "wo2", "wo3", "wo4", "wo5", "wo6"})
        levels +=
            (levels.sqlServer().isEmpty() ? "" : ", ") + tableColumn(QString::fromLatin1(level));
    return levels;
}

SqlStatement locationStatement(const LotFilter& lot)
{
    SqlStatement statement;
    statement.line("select distinct " + locationColumns()).line(QStringLiteral("from logs "));
    // A left join, so that logs without a matching waldort still give a location row.
    listTypeJoin(statement, QString(), lot.listType)
        .line(QStringLiteral("left join waldort on logs.id_waldort = waldort.id_waldort"));
    lotCondition(statement, QStringLiteral("liste"), lot);
    // SQL Server's "order by los" leaves the rows of the lot in its order;
    // SQLite orders them by their levels, as the batched statement does.
    statement.line("group by " + collated("los") + ", " + locationLevels())
        .line("order by " + collated("los") + sqliteOnly(", " + locationLevels()));
    return statement;
}

SqlStatement haStatement(const LotFilter& lot)
{
    return codeValuesStatement("ha", lot);
}
SqlStatement hsStatement(const LotFilter& lot)
{
    return codeValuesStatement("hs", lot);
}
SqlStatement gklStatement(const LotFilter& lot)
{
    return codeValuesStatement("gkl", lot);
}

SqlStatement pieceCountStatement(const LotFilter& lot)
{
    SqlStatement statement;
    // Without a group by, sum() returns one row even where no log matches. Nulls are skipped, so
    // 3, null and 4 give 7; with no number at all the sum is null, which writePieceCount shows as
    // an empty text.
    statement.line(QStringLiteral("select sum(stk) as stk")).line(QStringLiteral("from logs "));
    listTypeJoin(statement, QString(), lot.listType);
    lotCondition(statement, QStringLiteral("liste"), lot);
    return statement;
}

SqlStatement volumeStatement(const LotFilter& lot)
{
    SqlStatement statement;
    // The dsart returned is the group, so a lot of dsart 5 or 6 reports 1. Because of the group
    // by, a lot without logs gives no row here, unlike in pieceCountStatement.
    statement.line(QStringLiteral("select sum (kubatur) as kubatur, sum (kubrm) as kubrm, "
                                  "sum(kubatro) as kubatro, sum([STK]) as stk, ") +
                   kDsartGroup + QStringLiteral(" as dsart "));
    listTypeJoin(statement, QStringLiteral("From logs "), lot.listType);
    lotCondition(statement, QStringLiteral("liste"), lot);
    statement.line(QStringLiteral("group by ") + kDsartGroup);
    return statement;
}

// Volume per piece, rounded to two places: 7.2 over 3 pieces gives 2.4. With 0 pieces the divisor
// is 1 and the whole volume, 7.2, is shown. Where no log has a volume the result is 0.
SqlText averagePieceVolume(const QString& volume)
{
    // The isNull has to be inside the sum: if every stk were null, the sum would be null, the test
    // for 0 would not hold, and the average would end as 0 instead of the whole volume.
    const SqlText pieces = "sum(" + isNull("stk", "0") + ")";
    return isNull("Round(sum(" + volume + ")/ CASE WHEN " + pieces + " = 0 Then 1 Else " + pieces +
                      " END,2) ",
                  "0") +
           " ";
}

SqlStatement averagePieceVolumeStatement(const LotFilter& lot)
{
    SqlStatement statement;
    // Group 1 is averaged over kubatur, the rest over kubrm: dsart 6 takes the first branch, dsart
    // 2 and a null the second. lot.listType plays no part, as holzlisteJoin() fixes the type.
    statement.line(QStringLiteral("select "))
        .line(QStringLiteral("case when (") + kDsartGroup + QStringLiteral(") = 1 then "))
        .line(averagePieceVolume(QStringLiteral("kubatur")))
        .line(QStringLiteral("Else "))
        .line(averagePieceVolume(QStringLiteral("kubrm")))
        .line(QStringLiteral("end As dkub "))
        .line(QStringLiteral("From logs "))
        .line(holzlisteJoin());
    lotCondition(statement, QStringLiteral("liste"), lot);
    statement.line(QStringLiteral("group by ") + kDsartGroup);
    return statement;
}

SqlText buyerColumns()
{
    return shownText(isNull("personal.vorname", "''")) + " as [vorname], " +
           shownText(isNull("personal.name", "''")) + " as [name]";
}

// On SQLite the buyers come where they first occur, as in the batched
// statement.
SqlStatement buyersStatement(const LotFilter& lot)
{
    SqlStatement statement;
    // Buyers are told apart by their names alone, so two persons with equal first and last names
    // come out as one.
    statement.line("select " + sqlServerOnly("distinct ") + buyerColumns() + " ");
    // The inner join on r_kunde undoes the left join before it: a log without a billing row has no
    // r_kunde and adds no buyer.
    listTypeJoin(statement, QStringLiteral("From logs "), lot.listType)
        .line(QStringLiteral("left join logs_rech on logs.id_log = logs_rech.id_log "))
        .line(QStringLiteral("inner join personal on logs_rech.r_kunde = personal.id_personal "))
        .line(kListenkopfJoin + " ");
    lotCondition(statement, QStringLiteral("logs.liste"), lot)
        .append(sqliteOnly("\ngroup by " + collated(isNull("personal.vorname", "''")) + ", " +
                           collated(isNull("personal.name", "''")) +
                           " order by min(logs.id_log), min(logs_rech.rowid)"));
    return statement;
}

SqlText ownerColumns()
{
    return shownText(isNull("a3_name", "''")) + " as a3_name, " +
           shownText(isNull("a3_kunde", "''")) + " as a3_kunde, " +
           shownText(isNull("a2_name", "''")) + " as a2_name, " +
           shownText(isNull("a2_kunde", "''")) + " as a2_kunde, " +
           shownText(isNull("frei5", "''")) + " as frei5, " + shownText(isNull("zustext5", "''")) +
           " as text3 ";
}

// Unqualified, as the sheet's own statement names them: the office's
// database may hold them in logs or in logs_rech.
SqlText ownerGroups()
{
    // These have to be the columns that ownerColumns() reads, since SQL Server refuses a selected
    // column that is neither grouped nor aggregated. They are grouped as stored, so a null and an
    // empty text make two groups although both are shown as ''.
    SqlText groups;
    for (const char* column : {"a3_name", "a2_name", "frei5", "zustext5", "a3_kunde", "a2_kunde"})
        groups +=
            (groups.sqlServer().isEmpty() ? "" : ", ") + tableColumn(QString::fromLatin1(column));
    return groups;
}

// verType is set between quotes in the text, so only fixed codes such as A3 may be passed. The
// text stops behind "AND ", and the caller must add a condition.
void appendInvoiceSource(SqlStatement& statement, const QString& verType)
{
    statement.line(QStringLiteral("FROM HEADERRECH HR "))
        .line("INNER JOIN NN_POSITIONEN NP ON " +
              sameText(QStringLiteral("HR.R_NAME"), QStringLiteral("NP.NN_NAME")) +
              "  AND HR.VER_TYPE = " + collated("NP.VER_TYPE") + " and np.mas = 1 ")
        .line("WHERE HR.VER_TYPE = " + collated("'" + verType + "'") +
              " and (HR.ARTIKELPREIS > 0 OR HR.ARTIKELPREIS IS NOT NULL) AND HR.BUCHNR_ID IN (" +
              selectTop1("BUCHNR_ID FROM BUCHNR WHERE BUCHUNGSTEXT = " +
                         collated("'Abschlagszahlung'")) +
              ")")
        .line(QStringLiteral("AND "));
}

SqlStatement ownersStatement(const LotFilter& lot)
{
    SqlStatement statement;
    statement.line("select " + ownerColumns());
    // Here the left join to logs_rech does count: a log not yet billed still gives an owner row,
    // provided its client is found in personal. writeParties lets the last row win, so a change to
    // the order of the groups can change the owner shown.
    listTypeJoin(statement, QStringLiteral("From logs "), lot.listType)
        .line(QStringLiteral("inner join personal on logs.mandanten_id = personal.id_personal "))
        .line(QStringLiteral("left join logs_rech on logs.id_log = logs_rech.id_log "))
        .line(kListenkopfJoin + " ");
    lotCondition(statement, QStringLiteral("logs.liste"), lot);
    statement.line("group by " + ownerGroups() + " ");
    return statement;
}

SqlStatement a3InvoicesStatement(const QString& a3Customer)
{
    return invoicesStatement(QStringLiteral("A3"), a3Customer);
}

SqlStatement a2InvoicesStatement(const QString& a2Customer)
{
    return invoicesStatement(QStringLiteral("A2"), a2Customer);
}

} // namespace kl
