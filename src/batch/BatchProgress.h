#pragma once

#include "app/MessageSink.h"

#include <QString>

namespace kl {

// A line on standard error, in the locale's encoding.
void printError(const QString& text);

// Messages for the user go to standard error.
class StderrMessages : public MessageSink {
public:
    void showMessage(const QString& text, Icon) override { printError(text); }
};

// "Erstelle <list>" per list: one line each, or a bar on a terminal.
class BatchProgress {
public:
    explicit BatchProgress(int lists);
    ~BatchProgress();
    BatchProgress(const BatchProgress&) = delete;
    BatchProgress& operator=(const BatchProgress&) = delete;
    void status(const QString& text);
    void warning(const QString& text);

private:
    int m_lists;
    bool m_terminal;
    int m_done = 0;
};

} // namespace kl
