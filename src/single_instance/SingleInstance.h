#pragma once

#include <QObject>
#include <QString>
#include <memory>

class QLocalServer;

namespace kl {

// One running program per user. The first start listens on a local socket in
// the user's runtime folder; a later start reaches it there, asks it to come
// to the front and ends. A socket left behind by a crash answers no one and
// is taken over.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    // name: the socket's path; by default "tremsil-kontrollliste" in the
    // user's runtime folder. An empty name refuses no start.
    explicit SingleInstance(const QString& name = defaultName(), QObject* parent = nullptr);
    ~SingleInstance() override;

    // True when no other instance runs; this one then answers later starts.
    // False when another one runs: it has been asked to come to the front.
    bool claim();

    static QString defaultName();

Q_SIGNALS:
    // A later start wants the running window in front.
    void activationRequested();

private:
    QString m_name;
    std::unique_ptr<QLocalServer> m_server;
};

// The folder, made owner-only if missing, when it is this user's own and no
// one else may enter it; otherwise the empty text.
QString ownPrivateFolder(const QString& folder);

} // namespace kl
