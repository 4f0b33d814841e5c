#include "platform/net/Socket.h"

#include <QElapsedTimer>
#include <QTimer>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <functional>
#include <stdexcept>
#include <thread>

namespace {

// A one-connection server on the loopback whose behaviour is a function of the accepted socket.
class LoopbackPeer {
public:
    explicit LoopbackPeer(std::function<void(int)> behaviour)
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // The zeroed sin_port asks the kernel for any free port; getsockname then reads back the
        // one it chose.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
            || ::listen(m_listener, 1) != 0
            || ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            throw std::runtime_error("cannot listen");
        m_port = ntohs(address.sin_port);
        // The thread accepts a single client, runs the behaviour on it and closes it, so the
        // client next sees the close.
        m_thread = std::thread([this, behaviour] {
            const int fd = ::accept(m_listener, nullptr, nullptr);
            if (fd >= 0) {
                behaviour(fd);
                ::close(fd);
            }
        });
    }
    // Shutting the listener down first lets an accept still waiting for a client return, so the
    // join cannot block forever.
    ~LoopbackPeer()
    {
        ::shutdown(m_listener, SHUT_RDWR);
        m_thread.join();
        ::close(m_listener);
    }
    quint16 Port() const { return m_port; }

private:
    int m_listener = -1;
    quint16 m_port = 0;
    std::thread m_thread;
};

void SendAll(int fd, const std::string& text)
{
    ::send(fd, text.data(), text.size(), MSG_NOSIGNAL);
}

TEST(SocketTest, ReadsLinesEndedByCrLfOrLfThenReportsTheClose)
{
    // "unfinished" has no line ending before the peer closes, so the fourth ReadLine must fail
    // with Closed rather than return it.
    LoopbackPeer peer([](int fd) { SendAll(fd, "220 first\r\n250-second\n250 third\r\nunfinished"); });
    CSocket socket;
    socket.SetTimeout(5000);
    ASSERT_TRUE(socket.Connect(QStringLiteral("127.0.0.1"), peer.Port())) << socket.ErrorString().toStdString();
    EXPECT_TRUE(socket.IsPeerLocal());
    QByteArray line;
    for (const char* expected : {"220 first", "250-second", "250 third"}) {
        ASSERT_TRUE(socket.ReadLine(line));
        EXPECT_EQ(line, expected);
    }
    EXPECT_FALSE(socket.ReadLine(line));
    EXPECT_EQ(socket.LastStatus(), CSocket::Status::Closed);
}

TEST(SocketTest, SilentPeerTimesOutWhileEventsKeepFlowing)
{
    LoopbackPeer peer([](int fd) {
        char byte;
        ::recv(fd, &byte, 1, 0); // waits until the client goes away
    });
    CSocket socket;
    socket.SetTimeout(1000); // the wait is a coarse timer: it may end up to 5 % early
    ASSERT_TRUE(socket.Connect(QStringLiteral("127.0.0.1"), peer.Port()));
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(20);
    QElapsedTimer clock;
    clock.start();
    QByteArray line;
    EXPECT_FALSE(socket.ReadLine(line));
    EXPECT_EQ(socket.LastStatus(), CSocket::Status::TimedOut);
    EXPECT_GE(clock.elapsed(), 900);
    EXPECT_LT(clock.elapsed(), 10000);
    // A 20 ms ticker over about a second gives around 50 ticks; five is enough to show events ran.
    EXPECT_GE(ticks, 5) << "the wait must keep dispatching events";
    socket.Close();
}

TEST(SocketTest, WritingToAPeerThatClosedFailsWithoutEndingTheProcess)
{
    struct sigaction previous {};
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    // With SIGPIPE at its default, a write that raised it would end the test process; the old
    // handler comes back afterwards.
    sigaction(SIGPIPE, &standard, &previous);
    {
        LoopbackPeer peer([](int) {});
        CSocket socket;
        socket.SetTimeout(5000);
        ASSERT_TRUE(socket.Connect(QStringLiteral("127.0.0.1"), peer.Port()));
        QByteArray line;
        EXPECT_FALSE(socket.ReadLine(line)); // the peer's close has arrived
        // 16 MiB is well beyond what the loopback buffers accept, so the write reaches the closed
        // peer.
        EXPECT_FALSE(socket.Send(QByteArray(16 << 20, 'x')));
        EXPECT_NE(socket.LastStatus(), CSocket::Status::Ok);
    }
    sigaction(SIGPIPE, &previous, nullptr);
}

TEST(SocketTest, SendsLargeBuffersWhole)
{
    const QByteArray payload(8 << 20, 'y');
    size_t received = 0;
    {
        LoopbackPeer peer([&](int fd) {
            char buffer[65536];
            for (ssize_t got; (got = ::recv(fd, buffer, sizeof buffer, 0)) > 0;)
                received += static_cast<size_t>(got);
        });
        CSocket socket;
        socket.SetTimeout(5000);
        ASSERT_TRUE(socket.Connect(QStringLiteral("127.0.0.1"), peer.Port()));
        EXPECT_TRUE(socket.Send(payload));
        // Close lets the peer's recv return 0, ending its loop so the destructor's join can
        // finish.
        socket.Close();
    }
    EXPECT_EQ(received, static_cast<size_t>(payload.size()));
}

TEST(SocketTest, ConnectingToAPortNobodyListensOnFails)
{
    quint16 port = 0;
    {
        LoopbackPeer peer([](int) {});
        port = peer.Port();
        CSocket probe;
        // The probe is accepted and closed; once the scope ends the listener is closed too, so the
        // port has no listener.
        ASSERT_TRUE(probe.Connect(QStringLiteral("127.0.0.1"), port));
    }
    CSocket socket;
    socket.SetTimeout(5000);
    EXPECT_FALSE(socket.Connect(QStringLiteral("127.0.0.1"), port));
    EXPECT_EQ(socket.LastStatus(), CSocket::Status::Failed);
    EXPECT_FALSE(socket.IsOpen());
}

} // namespace
