/*
 * Checks the message layer built on Qt's event loop. `PostMessage` queues an event that arrives
 * only when events are processed, and it keeps the posting order. `SendMessage` delivers at once
 * on the object's own thread and returns the handler's result. `GetSafeHwnd` gives a stable handle
 * per object, and that handle goes dead, and is never reused, once the object is destroyed. A send
 * from a worker thread delivers nothing and returns 0. Registered message names map to ids in
 * 0xC000–0xFFFF without regard to case, and numbered timers arrive as `WM_TIMER` messages with the
 * timer id in `wParam`.
 */
#include "platform/framework/core/WindowMessage.h"

#include "support/EventLoopWait.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QObject>

#include <memory>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace {

// Records every message it gets and answers a send with message + wParam.
class Receiver : public QObject {
public:
    struct Got {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
        bool operator==(const Got&) const = default;
    };
    std::vector<Got> got;

    bool event(QEvent* e) override
    {
        if (e->type() != CWndMessageEvent::Type())
            return QObject::event(e);
        auto* m = static_cast<CWndMessageEvent*>(e);
        got.push_back({m->message, m->wParam, m->lParam});
        // The reply makes a send's result checkable. For example, message 0xA00 with `wParam` 2
        // answers 0xA02.
        m->result = static_cast<LRESULT>(m->message + m->wParam);
        return true;
    }
};

TEST(WindowMessageTest, PostIsQueuedAndSendIsDirect)
{
    Receiver r;
    EXPECT_TRUE(PostMessage(&r, 0x901, 5, 100));
    EXPECT_TRUE(PostMessage(GetSafeHwnd(&r), 0x900, 100, 100));
    // Both posts, whether made by pointer or by handle, stay queued until the event loop runs.
    EXPECT_TRUE(r.got.empty());
    EXPECT_EQ(SendMessage(&r, 0xA00, 2, -1), 0xA02);
    ASSERT_EQ(r.got.size(), 1u);
    QCoreApplication::processEvents();
    // The send arrived first, even though it was made last. The posts follow in the order they
    // were made.
    EXPECT_EQ(r.got, (std::vector<Receiver::Got>{{0xA00, 2, -1}, {0x901, 5, 100}, {0x900, 100, 100}}));
}

TEST(WindowMessageTest, HandleOfADestroyedObjectGoesNowhere)
{
    auto r = std::make_unique<Receiver>();
    const HWND hwnd = GetSafeHwnd(r.get());
    EXPECT_EQ(GetSafeHwnd(r.get()), hwnd);
    EXPECT_TRUE(IsWindow(hwnd));
    // This message is still queued when the receiver is destroyed. The `processEvents` call below
    // must drop it instead of delivering it to the destroyed object.
    EXPECT_TRUE(PostMessage(hwnd, 0x901, 1, 1));   // pending when the object goes
    r.reset();
    EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_FALSE(PostMessage(hwnd, 0x901, 2, 2));
    // A send to a dead handle delivers nothing and returns 0.
    EXPECT_EQ(SendMessage(hwnd, 0x901, 2, 2), 0);
    QCoreApplication::processEvents();

    Receiver other;
    // The new receiver may be placed at the freed object's address, but it still gets a new
    // handle.
    EXPECT_NE(GetSafeHwnd(&other), hwnd);   // handles are never reused
    EXPECT_EQ(GetSafeHwnd(nullptr), nullptr);
}

TEST(WindowMessageTest, WorkersPostInOrderAndNeverSend)
{
    Receiver r;
    const HWND hwnd = GetSafeHwnd(&r);
    LRESULT sentFromWorker = -1;
    std::thread worker([&] {
        for (WPARAM i = 1; i <= 100; ++i)
            PostMessage(hwnd, 0x901, i, 100);
        // The send comes after all the posts. `r.got` ending with exactly 100 entries shows that
        // it never reached the receiver, and its result is 0.
        sentFromWorker = SendMessage(hwnd, 0x900, 100, 100);
    });
    worker.join();
    EXPECT_EQ(sentFromWorker, 0);
    QCoreApplication::processEvents();
    ASSERT_EQ(r.got.size(), 100u);
    // Posts from one worker arrive in the order they were made, so entry `i` carries `wParam` `i +
    // 1`.
    for (WPARAM i = 0; i < 100; ++i)
        EXPECT_EQ(r.got[i].wParam, i + 1);
}

TEST(WindowMessageTest, RegisteredNamesGetOneIdEach)
{
    const char* names[] = {"Update image file", "Finished_Send_EMAI", "WM_SHOW_THUMBSIZE", "WM_SELCHANGED",
                           "complete preparing data"};
    std::vector<UINT> ids;
    for (const char* name : names) {
        const UINT id = RegisterWindowMessage(QString::fromLatin1(name));
        EXPECT_GE(id, 0xC000u) << name;
        EXPECT_LE(id, 0xFFFFu) << name;
        // Registering the same name again returns the same id, and the inner loop checks that no
        // two names share an id.
        EXPECT_EQ(RegisterWindowMessage(QString::fromLatin1(name)), id) << name;
        for (UINT other : ids)
            EXPECT_NE(other, id) << name;
        ids.push_back(id);
    }
    // The name differs only in case and gets the first name's id.
    EXPECT_EQ(RegisterWindowMessage("update IMAGE file"), ids[0]);
    // An empty name is not registered and gives 0.
    EXPECT_EQ(RegisterWindowMessage(QString()), 0u);
}

TEST(WindowMessageTest, NumberedTimersArriveAsTimerMessages)
{
    Receiver r;
    const auto ticks = [&r](UINT id) {
        // A tick is counted only as an exact match: `WM_TIMER` with the timer id in `wParam` and 0
        // in `lParam`.
        return std::size_t(std::count(r.got.begin(), r.got.end(), Receiver::Got{WM_TIMER, id, 0}));
    };
    // `SetTimer` returns the id it was given.
    EXPECT_EQ(SetTimer(&r, 771, 10), 771u);
    // Due long after the test, however slow the machine.
    EXPECT_EQ(SetTimer(&r, 499, 600000), 499u);
    ASSERT_TRUE(lxtest::ProcessEventsUntil([&] { return ticks(771) >= 3; })) << "timer 771 ticked " << ticks(771) << " times";
    EXPECT_TRUE(KillTimer(&r, 771));
    EXPECT_FALSE(KillTimer(&r, 771));
    // Every message recorded so far is a tick of 771, so the 600-second timer 499 has not fired.
    EXPECT_EQ(ticks(771), r.got.size());   // 499 has not come due

    // Setting an id again restarts it with the new interval.
    r.got.clear();
    // Setting 499 again with 10 ms restarts it, so it ticks long before its old interval would
    // have run out.
    SetTimer(&r, 499, 10);
    ASSERT_TRUE(lxtest::ProcessEventsUntil([&] { return ticks(499) >= 1; })) << "timer 499 never ticked at its new interval";
    KillTimer(&r, 499);
    const size_t before = r.got.size();
    // After `KillTimer`, 40 ms of event processing add no message.
    lxtest::ProcessEventsFor(40ms);
    EXPECT_EQ(r.got.size(), before);
}

} // namespace
