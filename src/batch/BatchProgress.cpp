/*
 * Writes messages and progress to standard error: a bar redrawn in place on a terminal, otherwise
 * one line per list. m_done counts the lists begun and, on a terminal, tells whether a bar is
 * showing.
 */
#include "batch/BatchProgress.h"

#include "app/PrintableText.h"

#include <algorithm>
#include <cstdio>
#include <unistd.h>

namespace kl {

void printError(const QString& text)
{
    std::fputs(text.toLocal8Bit().constData(), stderr);
    std::fputc('\n', stderr);
}

BatchProgress::BatchProgress(int lists) : m_lists(lists), m_terminal(::isatty(STDERR_FILENO) == 1)
{
}

BatchProgress::~BatchProgress()
{
    // Ends the bar's open line, so later output starts on a new one.
    if (m_terminal && m_done > 0)
        std::fputc('\n', stderr);
}

void BatchProgress::status(const QString& status)
{
    if (!status.startsWith(QStringLiteral("Erstelle ")))
        return;
    // The list number is a database text: it must not reach the terminal
    // as control characters.
    const QString text = escapedControls(status);
    ++m_done;
    if (!m_terminal) {
        printError(text);
        return;
    }
    constexpr int kWidth = 30;
    // With 10 lists, the third fills 3 * 30 / 10 = 9 places; the cap keeps the padding from going
    // negative.
    const int filled = m_lists > 0 ? std::min(kWidth, m_done * kWidth / m_lists) : kWidth;
    const QString bar = QString(filled, QLatin1Char('#')) + QString(kWidth - filled, '.');
    std::fprintf(stderr, "\r[%s] %d/%d %s\x1b[K", bar.toLatin1().constData(), m_done, m_lists,
                 text.toLocal8Bit().constData());
    std::fflush(stderr);
}

void BatchProgress::warning(const QString& text)
{
    if (m_terminal && m_done > 0)
        std::fputs("\r\x1b[K", stderr);
    printError(text);
}

} // namespace kl
