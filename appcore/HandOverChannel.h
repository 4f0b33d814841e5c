#pragma once

#include <QObject>
#include <QString>

#include <functional>

class QLocalServer;
class QLocalSocket;

// Shared slots through which another process of the same user finds a running frame: slot 0
// the browser main window, slot 1 the viewer. A frame occupies its slot by listening on a local
// socket that only its user can reach; another process connects, sends a message name with a
// path and waits for the frame's answer.
//
// On the socket "<runtime folder>/slot-<n>", a sender writes one request: a 32-bit
// little-endian length, then that many bytes (at most 64 KiB) holding the message name in
// UTF-8, a NUL and the path in UTF-8. As soon as the whole request is in, the frame answers
// with a 32-bit little-endian 1 ("taken") and closes; only then does its handler run, so a
// handler that asks the user something keeps no sender waiting and never meets the
// connection again. Peers of another user are refused.
enum SharedSlot { SLOT_BROWSER = 0, SLOT_VIEWER = 1 };

// The per-user folder for the slots' sockets and the browser's hand-over file: the session's
// runtime folder when it is the user's own and private, else a private folder under the
// temporary folder, created with mode 0700. Empty when no safe folder can be had.
QString PrivateRuntimeFolder();
QString SharedSlotSocketPath(int slot);

// Answers messages for a frame in one slot. The handler runs on the user-interface thread,
// from the event loop, after the sender has had its answer.
//
// The newest frame takes a slot over, as a newer window's handle replaces an older one; an
// older server that closes later leaves the path alone, since it belongs to the newer one.
class CHandOverServer : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<void(const QString& message, const QString& path)>;

    explicit CHandOverServer(QObject* parent = nullptr);
    ~CHandOverServer() override;

    bool Listen(int slot, Handler handler);
    void Close();
    bool IsListening() const;

private:
    void OnNewConnection();
    void OnReadyRead(QLocalSocket* socket);

    QLocalServer* m_server = nullptr;
    Handler m_handler;
    QString m_path;
    // The socket file this server put at m_path, known by its inode.
    quint64 m_inode = 0;
};

// Whether a frame of another process listens in the slot now.
bool IsSharedSlotOccupied(int slot, int timeoutMs = 1000);

// Sends a message with a path to the frame in the slot and waits until it is taken. False when
// no frame answers within the time.
bool SendToSharedSlot(int slot, const QString& message, const QString& path, int timeoutMs);
