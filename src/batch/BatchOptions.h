#pragma once

#include "reports/ReportRun.h"
#include "reports/StatementSource.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

class QCommandLineParser;

namespace kl {

inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;

// A failure that ends the command: message for standard error, exit code.
struct BatchExit {
    int code;
    QString message;
};

// The command line, checked.
struct BatchOptions {
    QStringList fields;
    QString listType;
    bool listTypeGiven = false;
    QString year;
    bool yearGiven = false;
    QString fromDate;
    QString toDate;
    bool printLists = false;
    bool all = false;
    QStringList lists;
    ReportSelection reports;
    QString templatePath;
    QString output;
    std::optional<StatementSource> statements; // else the configuration's
    std::optional<int> statementTimeout;       // seconds; else the configuration's
    QString pdf;
    // After --help or --version: their text for standard output, which is
    // all the command then does.
    QByteArray infoText;
};

// The options from the table of all options. Throws BatchExit, code 2,
// with the message and the help text for a wrong command line.
BatchOptions parseOptions(QCommandLineParser& parser, const QStringList& arguments);

} // namespace kl
