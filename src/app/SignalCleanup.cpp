#include "app/SignalCleanup.h"

#include "common/PendingCleanup.h"

#include <csignal>
#include <fcntl.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace kl {

namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};
int g_pipe[2] = {-1, -1};

// Only what is safe in a signal handler: the work happens on the thread.
void onSignal(int signal)
{
    const unsigned char byte = static_cast<unsigned char>(signal);
    [[maybe_unused]] const ssize_t written = ::write(g_pipe[1], &byte, 1);
}

[[noreturn]] void cleanupThenEnd()
{
    unsigned char byte = 0;
    while (::read(g_pipe[0], &byte, 1) != 1) {
    }
    runPendingCleanup(true);
    // Ended by the signal itself, so that the parent sees what ended it.
    const int signal = byte;
    std::signal(signal, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signal);
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    ::raise(signal);
    ::_exit(128 + signal);
}

} // namespace

std::optional<QString> installSignalCleanup()
{
    if (g_pipe[0] >= 0)
        return std::nullopt;
    if (::pipe2(g_pipe, O_CLOEXEC) != 0)
        return QString::fromUtf8(kNoSignalCleanup);
    try {
        std::thread(cleanupThenEnd).detach();
    } catch (const std::system_error&) {
        // A handler without its thread would only fill the pipe.
        ::close(g_pipe[0]);
        ::close(g_pipe[1]);
        g_pipe[0] = g_pipe[1] = -1;
        return QString::fromUtf8(kNoSignalCleanup);
    }
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : kSignals) {
        // A signal that was ignored when the program started stays ignored
        // (nohup).
        struct sigaction before {};
        if (::sigaction(signal, nullptr, &before) == 0 && before.sa_handler == SIG_IGN)
            continue;
        ::sigaction(signal, &action, nullptr);
    }
    return std::nullopt;
}

} // namespace kl
