#pragma once

#include "workbook/CellStyle.h"
#include "workbook/Workbook.h"

#include <QByteArray>
#include <map>
#include <vector>

namespace kl {

struct DefinedName {
    QString name;
    int localSheetId = -1;   // index of the sheet it belongs to; -1 for the workbook
    QString otherAttributes; // hidden="1", comment="..." as read
    QString text;            // "'Kontrollliste'!$7:$8"
};

struct Relationship {
    QString id;
    QString type;
    QString target;
    QString targetMode;
};

struct Workbook::Data {
    std::vector<std::unique_ptr<Worksheet>> sheets;
    int active = 0;
    std::vector<DefinedName> definedNames;
    CellStyle defaultStyle; // the template's first cell format

    // The package as read; what the model does not regenerate is written back
    // unchanged.
    std::map<QString, QByteArray> keptParts;           // path -> content
    std::vector<std::pair<QString, QString>> defaults; // extension -> content type
    std::map<QString, QString> overrides;              // part -> content type
    std::vector<Relationship> keptWorkbookRelations;   // theme, ... (not sheets, styles, strings)
    QString mainPart = QStringLiteral("xl/workbook.xml");
    QString workbookNamespaces;
    QString workbookXmlBeforeSheets; // fileVersion, fileSharing, workbookPr, bookViews, ...
    QString workbookXmlBeforeNames;  // functionGroups, externalReferences
    QString workbookXmlAfterCalc;    // oleSize, customWorkbookViews, ..., extLst
    QString calcAttributes;          // of <calcPr>, without fullCalcOnLoad
    QString stylesNamespaces;        // of <styleSheet>, for the kept parts' prefixes
    QString stylesColors;            // <colors> (a custom palette)
    QString stylesDxfs;              // <dxfs>, referred to by conditional formats
    QString stylesTableStyles;
    // Files that a save refuses to replace: the template, the database.
    QStringList protectedFiles;

    void adoptSheet(std::unique_ptr<Worksheet> sheet);
    void rowsDeleted(const QString& sheet, int firstRow, int lastRow);
};

inline Workbook::Data& workbookData(Workbook& workbook)
{
    return *workbook.m_data;
}

inline const Workbook::Data& workbookData(const Workbook& workbook)
{
    return *workbook.m_data;
}

// Throws WorkbookError when the name breaks the format's rules for sheet
// names or is already taken (letter case ignored).
void checkSheetName(const QString& name, const QStringList& taken);

} // namespace kl
