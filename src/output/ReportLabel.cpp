/*
 * Builds two texts for a report run from its selection, number and time: a readable description
 * and a file name. Both start from the same sheet names, but the description names up to five
 * lists and the file name three, and there each list number first passes through fileNamePart().
 */
#include "output/ReportLabel.h"

#include "reports/ReportRun.h"

#include <QRegularExpression>
#include <QStringList>

namespace kl {

namespace {

// Enough to recognise a run; the rest is counted.
constexpr int kNamedLists = 5;
constexpr int kListsInFileName = 3;

QStringList sheetNames(const ReportSelection& selection)
{
    QStringList names;
    if (selection.kontrollliste)
        names << QStringLiteral("Kontrollliste");
    if (selection.nutzungsnachweisWO)
        names << QStringLiteral("NutzungsnachweisWO");
    if (selection.nutzungsnachweisNA)
        names << QStringLiteral("NutzungsnachweisNA");
    return names;
}

QString listsText(const QStringList& lists)
{
    QString text = (lists.size() == 1 ? QStringLiteral("Liste ") : QStringLiteral("Listen ")) +
                   lists.mid(0, kNamedLists).join(QStringLiteral(", "));
    // Seven lists give five names and "und 2 weitere".
    if (lists.size() > kNamedLists)
        text += QStringLiteral(" und %1 weitere").arg(lists.size() - kNamedLists);
    return text;
}

// A list number may hold anything the database holds; a file name takes
// only the harmless part of it.
QString fileNamePart(const QString& text)
{
    // A whole run of other characters becomes one hyphen, so "12 / 3" turns into "12-3"; umlauts
    // and underscores are replaced too.
    static const QRegularExpression unsafe(QStringLiteral("[^A-Za-z0-9-]+"));
    return QString(text).replace(unsafe, QStringLiteral("-"));
}

} // namespace

ReportLabel reportLabel(const ReportSelection& selection, int run, const QDateTime& runTime)
{
    QStringList sheets = sheetNames(selection);
    // With no sheet selected this name stands in, so that sheets.first() below has an entry to
    // read.
    if (sheets.isEmpty())
        sheets << QStringLiteral("Kontrollliste");
    ReportLabel label;
    label.description =
        QStringLiteral("%1 – %2 – Lauf %3 vom %4")
            .arg(sheets.join(QStringLiteral(", ")), listsText(selection.listNumbers))
            .arg(run)
            .arg(runTime.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")));
    // Only the first sheet goes into the file name. Lists "A 1", B, C, D and E give the parts A-1,
    // B, C and und-2-weitere, followed by time and run.
    QStringList parts{sheets.first()};
    for (const QString& list : selection.listNumbers.mid(0, kListsInFileName))
        parts << fileNamePart(list);
    if (selection.listNumbers.size() > kListsInFileName)
        parts << QStringLiteral("und-%1-weitere")
                     .arg(selection.listNumbers.size() - kListsInFileName);
    parts << runTime.toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss"))
          << QStringLiteral("Lauf-%1").arg(run);
    label.fileName = parts.join(QLatin1Char('_')) + QStringLiteral(".xlsx");
    return label;
}

} // namespace kl
