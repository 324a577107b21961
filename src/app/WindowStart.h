#pragma once

#include <QStringList>
#include <optional>

namespace kl {

// What the window program answers before its toolkit starts, so that it
// works without a display: --help and --version (alone on the command line)
// print to stdout and end with 0; any other start without a display prints
// why to stderr and ends with 1. std::nullopt: the window may start.
std::optional<int> answerBeforeWindow(const QStringList& arguments);

// The message for a start without a display.
QString noDisplayMessage();

// While the toolkit connects to the display: a failure there ends the
// program with noDisplayMessage() and exit status 1, not Qt's abort.
class DisplayConnectionGuard {
public:
    DisplayConnectionGuard();
    ~DisplayConnectionGuard();
    DisplayConnectionGuard(const DisplayConnectionGuard&) = delete;
    DisplayConnectionGuard& operator=(const DisplayConnectionGuard&) = delete;
};

} // namespace kl
