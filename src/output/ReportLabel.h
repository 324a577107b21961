#pragma once

#include <QDateTime>
#include <QString>

namespace kl {

struct ReportSelection;

// What names a shown report when it has to be saved by hand: its sheets,
// its lists, the number and the time of its run, for the save dialog's
// caption, and a file name made of the same.
struct ReportLabel {
    QString description;
    QString fileName;
};

ReportLabel reportLabel(const ReportSelection& selection, int run, const QDateTime& runTime);

} // namespace kl
