#include "single_instance/SingleInstance.h"

#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <sys/stat.h>
#include <unistd.h>

namespace kl {

namespace {

constexpr int kAnswerMilliseconds = 2000;

bool askRunningInstance(const QString& name)
{
    QLocalSocket socket;
    socket.connectToServer(name);
    if (!socket.waitForConnected(kAnswerMilliseconds))
        return false;
    socket.disconnectFromServer();
    return true;
}

} // namespace

QString ownPrivateFolder(const QString& folder)
{
    const QByteArray path = QFile::encodeName(folder);
    ::mkdir(path.constData(), 0700); // an existing one is checked below
    struct stat status {};
    if (::lstat(path.constData(), &status) != 0 || !S_ISDIR(status.st_mode) ||
        status.st_uid != ::getuid() || (status.st_mode & 077) != 0)
        return QString();
    return folder;
}

SingleInstance::SingleInstance(const QString& name, QObject* parent) : QObject(parent), m_name(name)
{
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::defaultName()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    // Without a runtime folder the socket goes into a folder of the user's
    // own under the shared temporary folder, where another user may have
    // made it first.
    if (folder.isEmpty())
        folder = ownPrivateFolder(QDir::tempPath() + QStringLiteral("/tremsil-") +
                                  QString::number(getuid()));
    if (folder.isEmpty())
        return QString();
    return QDir(folder).filePath(QStringLiteral("tremsil-kontrollliste"));
}

bool SingleInstance::claim()
{
    // No safe place for the socket: this start runs, later ones are not refused.
    if (m_name.isEmpty())
        return true;

    // Two starts at the same moment must not both take the socket over.
    QLockFile lock(m_name + QStringLiteral(".lock"));
    lock.setStaleLockTime(10000);
    lock.tryLock(5000);

    if (askRunningInstance(m_name))
        return false;

    m_server = std::make_unique<QLocalServer>();
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    QLocalServer::removeServer(m_name); // left behind by a crash: nobody answered
    if (!m_server->listen(m_name)) {
        // Without the socket this start still runs; only later starts are not refused.
        m_server.reset();
        return true;
    }
    // Every connection is a later start that wants this window in front.
    connect(m_server.get(), &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = m_server->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            Q_EMIT activationRequested();
        }
    });
    return true;
}

} // namespace kl
