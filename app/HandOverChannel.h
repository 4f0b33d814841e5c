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
// UTF-8, a NUL and the path in UTF-8. The frame answers with its handler's 32-bit
// little-endian result and closes. Peers of another user are refused.
enum SharedSlot { SLOT_BROWSER = 0, SLOT_VIEWER = 1 };

// The per-user folder for the slots' sockets and the browser's hand-over file: the session's
// runtime folder when it is the user's own and private, else a private folder under the
// temporary folder, created with mode 0700. Empty when no safe folder can be had.
QString PrivateRuntimeFolder();
QString SharedSlotSocketPath(int slot);

// Answers messages for a frame in one slot. The handler runs on the user-interface thread and
// its result goes back to the sender.
class CHandOverServer : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<long(const QString& message, const QString& path)>;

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
};

// Whether a frame of another process listens in the slot now.
bool IsSharedSlotOccupied(int slot, int timeoutMs = 1000);

// Sends a message with a path to the frame in the slot and waits for its answer. False when no
// frame answers within the time; `result` then keeps its value.
bool SendToSharedSlot(int slot, const QString& message, const QString& path, int timeoutMs,
                      long* result = nullptr);
