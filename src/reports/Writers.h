#pragma once

#include "reports/ReportContext.h"

#include <QStringList>

namespace kl {

// The worksheet writers, each writing the sheet in its context for the given
// list numbers (in the list view's order). They handle no failure
// themselves: a DatabaseError or WorkbookError ends the writer and goes to
// the report run; what was written so far stays.
void Kontrollliste_Erstellen(ReportContext& context, const QStringList& listNumbers);
void NutzungsnachweisWO_Erstellen(ReportContext& context, const QStringList& listNumbers);
void NutzungsnachweisNA_Erstellen(ReportContext& context, const QStringList& listNumbers);

} // namespace kl
