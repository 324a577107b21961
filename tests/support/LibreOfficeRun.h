#pragma once

#include <QString>
#include <QStringList>

namespace kl::test {

// How a headless LibreOffice run ended.
struct LibreOfficeRun {
    bool finished = false;
    QString errors; // its standard error
    int attempts = 0;
};

// soffice, or the empty text when it is not installed.
QString sofficeProgram();

// Runs soffice headless with arguments (the conversion, its output folder
// and its file) in a profile and a temporary folder of its own. A first
// start that fails with LibreOffice's own start-up error, before it wrote
// `expectedOutput`, is tried once more; the retry is logged on standard
// error.
LibreOfficeRun runLibreOffice(const QStringList& arguments, const QString& expectedOutput,
                              int timeoutMilliseconds = 120000);

} // namespace kl::test
