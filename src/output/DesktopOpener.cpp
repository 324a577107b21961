/*
 * Starts an opener with posix_spawn and finds out by polling whether another process has taken up
 * the file. start() gives the new pid to an object whose timer calls poll() until finish() reports
 * the result and schedules the deletion. poll() joins two sources: the opener's exit status from
 * waitpid(), and fileTakenUp(), which looks for a lock file and through /proc. Timer and deletion
 * both need a running Qt event loop.
 */
#include "output/DesktopOpener.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace kl {

namespace {

constexpr int kPollMilliseconds = 250;
// How long a program started by a quick opener may take to take up the
// file; an opener that runs longer than this has a program showing it.
constexpr qint64 kTakeUpMilliseconds = 10000;

bool namesFile(const QString& pid, const QString& path)
{
    QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
    if (!cmdline.open(QIODevice::ReadOnly))
        return false;
    const QByteArray wanted = QFile::encodeName(path);
    const QByteArray url = "file://" + wanted;
    // The arguments are separated by zero bytes and compared whole, so /tmp/a.xlsx does not match
    // /tmp/a.xlsx.bak.
    for (const QByteArray& argument : cmdline.readAll().split('\0')) {
        if (argument == wanted || argument == url)
            return true;
    }
    return false;
}

bool holdsFile(const QString& pid, const QString& path)
{
    // Each entry here is a link to what the process has open. Another user's folder cannot be
    // listed and counts as no match.
    const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
    const QStringList entries =
        fds.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& fd : entries) {
        if (QFileInfo(fds.filePath(fd)).symLinkTarget() == path)
            return true;
    }
    return false;
}

} // namespace

bool fileTakenUp(const QString& path, pid_t exceptGroup)
{
    const QFileInfo file(path);
    if (QFileInfo::exists(file.dir().filePath(QStringLiteral(".~lock.%1#").arg(file.fileName()))))
        return true;
    // The links in /proc give resolved paths, so open files are compared with the canonical one. A
    // file that is gone has none, and path stands in.
    const QString canonical = file.canonicalFilePath().isEmpty() ? path : file.canonicalFilePath();
    const QString self = QString::number(::getpid());
    const QStringList processes = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString& pid : processes) {
        bool number = false;
        const pid_t id = static_cast<pid_t>(pid.toLong(&number));
        // An opener and its helpers carry the file on their own command lines and would otherwise
        // pass for the program showing it. For a process that has just ended getpgid() gives -1,
        // which equals no group above 0.
        if (!number || pid == self || (exceptGroup > 0 && ::getpgid(id) == exceptGroup))
            continue;
        if (namesFile(pid, path) || namesFile(pid, canonical) || holdsFile(pid, canonical))
            return true;
    }
    return false;
}

DesktopOpener* DesktopOpener::start(const QString& program, const QStringList& arguments,
                                    const QString& file, ShownHandler onShown)
{
    std::vector<QByteArray> texts{QFile::encodeName(program)};
    texts.reserve(arguments.size() + 1);
    for (const QString& argument : arguments)
        texts.push_back(QFile::encodeName(argument));
    // These pointers lead into the buffers of texts, which must be complete before this loop and
    // stay unchanged until posix_spawn() has returned.
    std::vector<char*> argv;
    argv.reserve(texts.size() + 1);
    for (QByteArray& text : texts)
        argv.push_back(text.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO})
        posix_spawn_file_actions_addopen(&actions, fd, "/dev/null",
                                         fd == STDIN_FILENO ? O_RDONLY : O_WRONLY, 0);
    // A group of its own, so that its helpers are told from the program
    // it starts.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    // Group 0 makes the child's pid its group id too, which lets poll() pass m_pid as exceptGroup.
    posix_spawnattr_setpgroup(&attributes, 0);
    pid_t pid = 0;
    // posix_spawn() does not search PATH, so program must be a path. It returns the error number
    // itself.
    const int failed = posix_spawn(&pid, argv.front(), &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (failed != 0)
        return nullptr;
    return new DesktopOpener(pid, file, std::move(onShown));
}

DesktopOpener::DesktopOpener(pid_t pid, QString file, ShownHandler onShown)
    : m_pid(pid), m_file(std::move(file)), m_onShown(std::move(onShown))
{
    m_clock.start();
    QObject::connect(&m_timer, &QTimer::timeout, this, [this] { poll(); });
    m_timer.start(kPollMilliseconds);
}

DesktopOpener::~DesktopOpener()
{
    // An opener that still runs is left to itself.
    if (m_running)
        ::waitpid(m_pid, nullptr, WNOHANG);
}

void DesktopOpener::poll()
{
    if (m_running) {
        int status = 0;
        // With WNOHANG the result is 0 while the opener runs. A match also collects the process,
        // after which its pid may be given to another one and must not be waited for again.
        if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
            m_running = false;
            m_endedAt = m_clock.elapsed();
            if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
                finish(false);
                return;
            }
            if (m_endedAt >= kTakeUpMilliseconds) {
                finish(true);
                return;
            }
        }
    }
    // An opener that runs on has started a program that shows the file; its
    // end decides, and the processes need not be looked through again.
    if (m_running && m_clock.elapsed() >= kTakeUpMilliseconds)
        return;
    // Once the opener has ended, what is left in its group may be the viewer itself, so no group
    // is left out any more.
    if (fileTakenUp(m_file, m_running ? m_pid : 0)) {
        finish(true);
        return;
    }
    // The wait counts from the opener's end: one that ended after 2 seconds gets until second 12
    // before the file counts as not shown.
    if (!m_running && m_clock.elapsed() - m_endedAt >= kTakeUpMilliseconds)
        finish(false);
}

void DesktopOpener::finish(bool shown)
{
    m_timer.stop();
    // Moving the handler out first keeps a second call from reporting again. deleteLater() puts
    // the deletion off to the event loop, so poll() still returns into a living object.
    const ShownHandler onShown = std::move(m_onShown);
    m_onShown = nullptr;
    deleteLater();
    if (onShown)
        onShown(shown);
}

} // namespace kl
