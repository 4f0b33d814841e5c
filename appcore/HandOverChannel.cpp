#include "appcore/HandOverChannel.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>
#include <QtEndian>

#include <cstdio>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr qsizetype kMaxPayload = 64 * 1024;
constexpr int kClientTimeoutMs = 5000;
constexpr const char* kBufferProperty = "lxPending";

// A folder we may keep sockets and hand-over files in: a real folder (not a link), ours,
// reachable by nobody else.
bool IsPrivateFolder(const QByteArray& path)
{
    struct stat st {};
    return lstat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == getuid() &&
           (st.st_mode & 077) == 0;
}

QString EnsurePrivateSubfolder(const QString& parent, const QString& name)
{
    const QString folder = parent + u'/' + name;
    const QByteArray encoded = QFile::encodeName(folder);
    if (mkdir(encoded.constData(), 0700) != 0 && errno != EEXIST)
        return {};
    return IsPrivateFolder(encoded) ? folder : QString();
}

bool IsPeerOurUser(QLocalSocket* socket)
{
    struct ucred credentials {};
    socklen_t size = sizeof credentials;
    const int fd = static_cast<int>(socket->socketDescriptor());
    return fd >= 0 && getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) == 0 &&
           credentials.uid == getuid();
}

} // namespace

QString PrivateRuntimeFolder()
{
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && IsPrivateFolder(runtime)) {
        const QString folder = EnsurePrivateSubfolder(QFile::decodeName(runtime), QStringLiteral("lumrixviewer"));
        if (!folder.isEmpty())
            return folder;
    }
    return EnsurePrivateSubfolder(QDir::tempPath(), QStringLiteral("lumrixviewer-%1").arg(getuid()));
}

QString SharedSlotSocketPath(int slot)
{
    const QString folder = PrivateRuntimeFolder();
    return folder.isEmpty() ? QString() : folder + QStringLiteral("/slot-%1").arg(slot);
}

CHandOverServer::CHandOverServer(QObject* parent) : QObject(parent)
{
}

CHandOverServer::~CHandOverServer()
{
    Close();
}

bool CHandOverServer::Listen(int slot, Handler handler)
{
    Close();
    const QString path = SharedSlotSocketPath(slot);
    if (path.isEmpty())
        return false;
    // The socket is made under a name of this process and renamed over the slot: the take-over
    // is one step, and the name the local server removes when it closes is never the slot's.
    const QString own = path + QStringLiteral(".%1").arg(getpid());
    QLocalServer::removeServer(own);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    const QByteArray ownName = QFile::encodeName(own);
    struct stat st {};
    if (!m_server->listen(own) || stat(ownName.constData(), &st) != 0
        || rename(ownName.constData(), QFile::encodeName(path).constData()) != 0) {
        delete m_server;
        m_server = nullptr;
        return false;
    }
    m_path = path;
    m_inode = st.st_ino;
    m_handler = std::move(handler);
    connect(m_server, &QLocalServer::newConnection, this, &CHandOverServer::OnNewConnection);
    return true;
}

void CHandOverServer::Close()
{
    if (!m_server)
        return;
    m_server->close();
    delete m_server;
    m_server = nullptr;
    // A newer frame may have taken the slot since: its socket stays.
    const QByteArray name = QFile::encodeName(m_path);
    struct stat st {};
    if (stat(name.constData(), &st) == 0 && st.st_ino == m_inode)
        unlink(name.constData());
    m_path.clear();
    m_inode = 0;
}

bool CHandOverServer::IsListening() const
{
    return m_server && m_server->isListening();
}

void CHandOverServer::OnNewConnection()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!IsPeerOurUser(socket)) {
            socket->abort();
            continue;
        }
        // A peer that connects and stalls must not hold the connection for ever.
        QTimer::singleShot(kClientTimeoutMs, socket, [socket] { socket->abort(); });
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { OnReadyRead(socket); });
        if (socket->bytesAvailable())
            OnReadyRead(socket);
    }
}

void CHandOverServer::OnReadyRead(QLocalSocket* socket)
{
    QByteArray pending = socket->property(kBufferProperty).toByteArray() + socket->readAll();
    if (pending.size() < 4) {
        socket->setProperty(kBufferProperty, pending);
        return;
    }
    const quint32 length = qFromLittleEndian<quint32>(pending.constData());
    if (length > kMaxPayload) {
        socket->abort();
        return;
    }
    if (pending.size() < 4 + qsizetype(length)) {
        socket->setProperty(kBufferProperty, pending);
        return;
    }
    const QByteArray payload = pending.mid(4, length);
    socket->setProperty(kBufferProperty, QByteArray());
    const qsizetype nul = payload.indexOf('\0');
    const QString message = QString::fromUtf8(nul < 0 ? payload : payload.left(nul));
    const QString path = nul < 0 ? QString() : QString::fromUtf8(payload.mid(nul + 1));
    // The handler may ask the user something in a nested event loop, during which this
    // connection can end and go: it runs later, from the event loop, and only while this
    // server still listens. It is queued before the answer, so a sender that has its answer
    // knows the message is on its way.
    QMetaObject::invokeMethod(m_server, [this, message, path] {
        if (m_handler)
            m_handler(message, path);
    }, Qt::QueuedConnection);
    char answer[4];
    qToLittleEndian<qint32>(1, answer);
    socket->write(answer, sizeof answer);
    socket->flush();
    socket->disconnectFromServer();
}

bool IsSharedSlotOccupied(int slot, int timeoutMs)
{
    const QString path = SharedSlotSocketPath(slot);
    if (path.isEmpty())
        return false;
    QLocalSocket socket;
    socket.connectToServer(path);
    const bool connected = socket.waitForConnected(timeoutMs);
    socket.abort();
    return connected;
}

bool SendToSharedSlot(int slot, const QString& message, const QString& path, int timeoutMs)
{
    const QString socketPath = SharedSlotSocketPath(slot);
    if (socketPath.isEmpty())
        return false;
    const QByteArray payload = message.toUtf8() + '\0' + path.toUtf8();
    if (payload.size() > kMaxPayload)
        return false;
    QDeadlineTimer deadline(timeoutMs);
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    if (!socket.waitForConnected(static_cast<int>(deadline.remainingTime())))
        return false;
    char header[4];
    qToLittleEndian<quint32>(static_cast<quint32>(payload.size()), header);
    socket.write(header, sizeof header);
    socket.write(payload);
    while (socket.bytesToWrite() > 0)
        if (!socket.waitForBytesWritten(static_cast<int>(deadline.remainingTime())))
            return false;
    QByteArray answer;
    while (answer.size() < 4) {
        if (!socket.bytesAvailable() && !socket.waitForReadyRead(static_cast<int>(deadline.remainingTime())))
            return false;
        answer += socket.read(4 - answer.size());
    }
    return qFromLittleEndian<qint32>(answer.constData()) == 1;
}
