/*
 * Checks the hand-over channel, in which a CHandOverServer listens on a shared slot and hands each
 * message and path to a handler, SendToSharedSlot delivers to it, and IsSharedSlotOccupied probes
 * it. The server is served by this thread's event loop, so every blocking send goes through
 * WhileServing, which runs the call on a second thread and pumps events until it returns. The
 * tests cover awkward paths, occupancy that follows the server's lifetime, the socket folder's
 * permissions, an oversized path, a handler slower than the sender's timeout, and two servers
 * taking the same slot in turn.
 */
#include "appcore/HandOverChannel.h"

#include "support/EventLoopWait.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QTimer>

#include <atomic>
#include <memory>
#include <sys/stat.h>
#include <thread>

namespace {

// Runs a client call on its own thread while this thread serves the slot.
template <class Call>
auto WhileServing(Call call)
{
    // The client thread writes result and done. join() comes before the read, so the write is
    // complete when result is returned.
    std::atomic<bool> done{false};
    decltype(call()) result{};
    std::thread client([&] {
        result = call();
        done = true;
    });
    // This thread must keep processing events while the client waits, or the listening server
    // would never get to accept and answer.
    lxtest::ProcessEventsUntil([&] { return done.load(); });
    client.join();
    return result;
}

struct MessageCase {
    const char* name;
    QString message;
    QString path;
};

class HandOverChannelTest : public ::testing::TestWithParam<MessageCase> {};

TEST_P(HandOverChannelTest, DeliversNameAndPath)
{
    const MessageCase& c = GetParam();
    QString gotMessage, gotPath;
    CHandOverServer server;
    ASSERT_TRUE(server.Listen(SLOT_VIEWER, [&](const QString& message, const QString& path) {
        gotMessage = message;
        gotPath = path;
    }));
    EXPECT_TRUE(WhileServing([&] { return SendToSharedSlot(SLOT_VIEWER, c.message, c.path, 5000); }));
    // The handler can run after the sender already has its answer (see the slow-handler test), so
    // one more event pass lets it finish before the checks.
    QCoreApplication::processEvents();
    EXPECT_EQ(gotMessage, c.message);
    EXPECT_EQ(gotPath, c.path);
}

// Blanks, quotes, non-Latin characters, an embedded newline and a null path must all come through
// unchanged.
const MessageCase kMessageCases[] = {
    {"PlainPath", QStringLiteral("Update image file"), QStringLiteral("/tmp/a.jpg")},
    {"BlanksQuotesAndChinese", QStringLiteral("Update image file"), QStringLiteral("/tmp/\"我的 图片\"/a b.jpg")},
    {"NewlineInName", QStringLiteral("Update image file"), QStringLiteral("/tmp/two\nlines.png")},
    {"NoPath", QStringLiteral("Update image file"), QString()},
};

INSTANTIATE_TEST_SUITE_P(Table, HandOverChannelTest, ::testing::ValuesIn(kMessageCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(HandOverChannel, SlotIsOccupiedOnlyWhileAFrameListens)
{
    // Nobody listens yet, so a 200 ms probe finds the slot free.
    EXPECT_FALSE(IsSharedSlotOccupied(SLOT_BROWSER, 200));
    {
        CHandOverServer server;
        ASSERT_TRUE(server.Listen(SLOT_BROWSER, nullptr));
        EXPECT_TRUE(IsSharedSlotOccupied(SLOT_BROWSER, 200));
        EXPECT_FALSE(IsSharedSlotOccupied(SLOT_VIEWER, 200));
    }
    // The server's destructor frees the slot, and a send to a free slot returns false.
    EXPECT_FALSE(IsSharedSlotOccupied(SLOT_BROWSER, 200));
    EXPECT_FALSE(SendToSharedSlot(SLOT_BROWSER, QStringLiteral("Update image file"), QString(), 500));
}

TEST(HandOverChannel, SocketsLiveInAFolderOnlyTheUserReaches)
{
    const QString folder = PrivateRuntimeFolder();
    ASSERT_FALSE(folder.isEmpty());
    struct stat st {};
    // lstat does not follow a symlink, so the mode and owner checked are those of the folder entry
    // itself.
    ASSERT_EQ(lstat(QFile::encodeName(folder).constData(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    // Masking with 077 keeps the group and other permission bits; all must be zero, leaving access
    // to the owner only.
    EXPECT_EQ(st.st_mode & 077, 0u);
    EXPECT_EQ(st.st_uid, getuid());
    EXPECT_TRUE(SharedSlotSocketPath(SLOT_VIEWER).startsWith(folder + u'/'));
}

TEST(HandOverChannel, OversizedPathIsRefusedBeforeSending)
{
    CHandOverServer server;
    bool called = false;
    ASSERT_TRUE(server.Listen(SLOT_VIEWER, [&](const QString&, const QString&) { called = true; }));
    const QString huge(70000, u'x');
    // A 70000-character path makes the send fail, and the handler is never called.
    EXPECT_FALSE(WhileServing([&] { return SendToSharedSlot(SLOT_VIEWER, QStringLiteral("m"), huge, 2000); }));
    EXPECT_FALSE(called);
}

TEST(HandOverChannel, SenderIsAnsweredBeforeAHandlerThatWaitsLong)
{
    // The handler waits longer than the sender would: a question left open on the screen.
    CHandOverServer server;
    int handled = 0;
    ASSERT_TRUE(server.Listen(SLOT_VIEWER, [&](const QString&, const QString&) {
        ++handled;
        QEventLoop question;
        QTimer::singleShot(1500, &question, &QEventLoop::quit);
        question.exec();
    }));
    // The send times out after 1000 ms while the handler blocks for 1500 ms. Success therefore
    // shows the sender is answered before the handler runs.
    EXPECT_TRUE(WhileServing([&] { return SendToSharedSlot(SLOT_VIEWER, QStringLiteral("m"), QStringLiteral("/a.png"), 1000); }));
    // Waits up to 3 s for the handler to run, so its 1.5 s wait completes within the test.
    lxtest::ProcessEventsUntil([&] { return handled != 0; }, std::chrono::seconds(3));
    EXPECT_EQ(handled, 1);
}

TEST(HandOverChannel, AnOlderFrameClosingLeavesTheNewerOneItsSlot)
{
    int older = 0, newer = 0;
    auto first = std::make_unique<CHandOverServer>();
    ASSERT_TRUE(first->Listen(SLOT_VIEWER, [&](const QString&, const QString&) { ++older; }));
    CHandOverServer second;
    ASSERT_TRUE(second.Listen(SLOT_VIEWER, [&](const QString&, const QString&) { ++newer; }));
    first.reset();
    // The second server took over the same slot; destroying the first must leave the socket file
    // the second is using.
    EXPECT_TRUE(QFileInfo::exists(SharedSlotSocketPath(SLOT_VIEWER)));
    EXPECT_TRUE(WhileServing([] { return SendToSharedSlot(SLOT_VIEWER, QStringLiteral("m"), QStringLiteral("/a.png"), 2000); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(older, 0);
    EXPECT_EQ(newer, 1);
    second.Close();
    // Closing the current owner removes the socket file.
    EXPECT_FALSE(QFileInfo::exists(SharedSlotSocketPath(SLOT_VIEWER)));
}

} // namespace
