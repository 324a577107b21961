/*
 * Creates workbooks from a template or as empty sheets, finds and activates their sheets by name
 * and hands them to the package writer for saving. The state of the model sits in Workbook::Data,
 * which reader and writer reach through workbookData(). A sheet should enter through adoptSheet(),
 * because that ties its row deletions to the defined names and to the formulas on the other
 * sheets. Both factories check the sheet names before they hand out a workbook.
 */
#include "workbook/Workbook.h"

#include "workbook/FormulaReferences.h"
#include "workbook/LegacyTemplateConverter.h"
#include "workbook/OoxmlReader.h"
#include "workbook/OoxmlWriter.h"
#include "workbook/WorkbookData.h"
#include "workbook/WorkbookError.h"
#include "workbook/WorksheetData.h"

#include <QDir>
#include <QFileInfo>

namespace kl {

void checkSheetName(const QString& name, const QStringList& taken)
{
    static const QString forbidden = QStringLiteral(":\\/?*[]");
    if (name.isEmpty())
        throw WorkbookError(QStringLiteral("Ein Arbeitsblatt braucht einen Namen."));
    // size() counts UTF-16 units, so a character outside the basic plane, such as an emoji, uses
    // up two of the 31.
    if (name.size() > 31)
        throw WorkbookError(
            QStringLiteral("Der Blattname „%1“ ist länger als 31 Zeichen.").arg(name));
    for (const QChar c : name)
        if (forbidden.contains(c) || c.unicode() < 0x20)
            throw WorkbookError(QStringLiteral("Der Blattname „%1“ enthält das unerlaubte Zeichen "
                                               "„%2“.")
                                    .arg(name, QString(c)));
    if (name.startsWith(u'\'') || name.endsWith(u'\''))
        throw WorkbookError(
            QStringLiteral("Der Blattname „%1“ darf nicht mit einem Apostroph beginnen oder enden.")
                .arg(name));
    // The list must hold only the other names: callers check first and add the name afterwards, or
    // it would clash with itself.
    if (taken.contains(name, Qt::CaseInsensitive))
        throw WorkbookError(QStringLiteral("Das Arbeitsblatt „%1“ gibt es schon.").arg(name));
}

void Workbook::Data::adoptSheet(std::unique_ptr<Worksheet> sheet)
{
    // The callback keeps a bare pointer to this Data. It stays valid because the Data sits behind
    // the workbook's unique_ptr and owns the sheet that holds the callback.
    sheetData(*sheet).rowsDeleted = [this](const QString& name, int firstRow, int lastRow) {
        rowsDeleted(name, firstRow, lastRow);
    };
    sheets.push_back(std::move(sheet));
}

void Workbook::Data::rowsDeleted(const QString& sheet, int firstRow, int lastRow)
{
    for (DefinedName& name : definedNames)
        name.text = formulaAfterRowDelete(name.text, sheet, false, firstRow, lastRow);
    // Formulas on other sheets that name the sheet move with its rows.
    for (auto& other : sheets) {
        Worksheet::Data& d = sheetData(*other);
        // The sheet that lost the rows is passed over here. A formulaCount of 0 saves the walk
        // through all cells, so a count that is too low would leave references on that sheet
        // stale.
        if (d.name == sheet || d.formulaCount == 0)
            continue;
        for (auto& [r, row] : d.rows)
            for (Cell& cell : row.cells)
                if (cell.kind == CellKind::Formula)
                    cell.text = d.internString(
                        formulaAfterRowDelete(d.text(cell), sheet, false, firstRow, lastRow));
    }
}

namespace {
int g_openWorkbooks = 0; // the program runs on one thread
} // namespace

// Both factories come through this private constructor and copying is deleted, so the counter
// matches the living workbooks.
Workbook::Workbook() : m_data(std::make_unique<Data>())
{
    ++g_openWorkbooks;
}

// Defined here, where Data is a complete type, as the unique_ptr needs it to be for deleting.
Workbook::~Workbook()
{
    --g_openWorkbooks;
}

int Workbook::openCount()
{
    return g_openWorkbooks;
}

std::unique_ptr<Workbook> Workbook::fromTemplate(const QString& templatePath)
{
    // A pipe or a device would block the first read, or never end.
    const QFileInfo info(templatePath);
    // Only a path that exists and is no regular file stops here; a missing one goes on to the
    // reading below.
    if (info.exists() && !info.isFile())
        throw WorkbookError(QStringLiteral("Die Datei „%1“ ist keine lesbare Arbeitsmappe.")
                                .arg(QDir::toNativeSeparators(templatePath)));
    // make_unique cannot reach the private constructor. If anything below throws, the unique_ptr
    // destroys the half-read workbook and openCount() drops again.
    std::unique_ptr<Workbook> workbook(new Workbook);
    if (isLegacyWorkbook(templatePath)) {
        const ConvertedTemplate converted = convertLegacyTemplate(templatePath);
        readWorkbookPackage(converted.path(), templatePath, *workbook->m_data);
    } else {
        readWorkbookPackage(templatePath, templatePath, *workbook->m_data);
    }
    // A bad name would otherwise be refused only when the finished report
    // is saved.
    QStringList taken;
    for (const QString& name : workbook->worksheetNames()) {
        try {
            checkSheetName(name, taken);
        } catch (const WorkbookError& error) {
            // checkSheetName() knows only the sheet, so the template's path is put in front of its
            // message.
            throw WorkbookError(QStringLiteral("Die Vorlage „%1“ ist nicht verwendbar: %2")
                                    .arg(QDir::toNativeSeparators(templatePath), error.message()));
        }
        taken << name;
    }
    // The path the caller gave is protected, also when the content came from a converted copy.
    workbook->protectFile(templatePath);
    return workbook;
}

std::unique_ptr<Workbook> Workbook::createEmpty(const QStringList& sheetNames)
{
    std::unique_ptr<Workbook> workbook(new Workbook);
    QStringList taken;
    for (const QString& name : sheetNames) {
        checkSheetName(name, taken);
        taken << name;
        auto sheet = std::make_unique<Worksheet>(name);
        // Each sheet has its own style table, started from the workbook's default;
        // Worksheet::style() falls back to entry 0.
        sheetData(*sheet).styles = StyleTable(workbook->m_data->defaultStyle);
        workbook->m_data->adoptSheet(std::move(sheet));
    }
    // Without a sheet, activeSheet() would have nothing to return for the initial index 0.
    if (sheetNames.isEmpty())
        throw WorkbookError(
            QStringLiteral("Eine Arbeitsmappe braucht mindestens ein Arbeitsblatt."));
    return workbook;
}

QStringList Workbook::worksheetNames() const
{
    QStringList names;
    for (const auto& sheet : m_data->sheets)
        names << sheet->name();
    return names;
}

// The pointer belongs to the workbook. Adding sheets does not move it, since the vector holds
// unique_ptrs.
Worksheet* Workbook::findWorksheet(const QString& name)
{
    // Worksheets(name) ignores letter case, as the spreadsheet does.
    for (const auto& sheet : m_data->sheets)
        if (sheet->name().compare(name, Qt::CaseInsensitive) == 0)
            return sheet.get();
    return nullptr;
}

Worksheet& Workbook::activate(const QString& name)
{
    for (size_t i = 0; i < m_data->sheets.size(); ++i) {
        if (m_data->sheets[i]->name().compare(name, Qt::CaseInsensitive) == 0) {
            m_data->active = static_cast<int>(i);
            return *m_data->sheets[i];
        }
    }
    // The sheet that was active before stays active when the name is not found.
    throw WorkbookError(
        QStringLiteral("Das Arbeitsblatt „%1“ fehlt in der Arbeitsmappe.").arg(name));
}

Worksheet& Workbook::activeSheet()
{
    // at() throws for an index without a sheet, and a negative one fails as well, because the cast
    // makes it huge.
    return *m_data->sheets.at(static_cast<size_t>(m_data->active));
}

void Workbook::protectFile(const QString& path)
{
    if (!path.isEmpty())
        m_data->protectedFiles << path;
}

void Workbook::save(const QString& path) const
{
    writeWorkbookPackage(*this, path);
}

} // namespace kl
