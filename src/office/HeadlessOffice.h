#pragma once

#include <QString>
#include <QStringList>
#include <chrono>

namespace kl {

// How a headless LibreOffice run ended.
struct HeadlessRun {
    enum class End {
        Missing,    // no LibreOffice installed
        NotStarted, // it could not be started; startError says why
        TimedOut,   // ended by us at the time limit, with all it started
        Finished,   // ended by itself; only its files tell whether it worked
    };
    End end = End::Missing;
    QString program;
    QString startError;
    // What it wrote to standard error and output.
    QString output;
};

// Runs LibreOffice headless with arguments, in a private profile
// (folder/profile) with its temporary files in folder/tmp, as a process
// group of its own that is ended with all it started at the time limit or
// when the program is ended meanwhile; its pipe goes after it. A first start
// that fails with LibreOffice's own start-up error before expectedOutput
// exists is tried once more in a fresh profile.
HeadlessRun runHeadlessOffice(const QStringList& arguments, const QString& folder,
                              std::chrono::milliseconds timeLimit, const QString& expectedOutput);

} // namespace kl
