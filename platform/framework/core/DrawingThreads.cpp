#include "platform/framework/core/DrawingThreads.h"

#include <QSemaphore>
#include <QThreadPool>

#include <memory>

#include <pthread.h>

namespace {

// The pool's threads only run Qt's fill and scale loops, whose buffers are a few kilobytes.
constexpr int kStackBytes = 1 << 20;

// Makes a thread with the pool's stack size and lets it end. The C library keeps the stack of
// a thread that ended for the next thread of its size, so the pool's start right after finds
// its stack made: a thread the pool fails to make would hold its part for ever and keep the
// pool, and so the end of the program, waiting for it.
bool StackForAThread()
{
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, kStackBytes);
    pthread_t thread;
    const bool made = pthread_create(&thread, &attributes, [](void*) -> void* { return nullptr; }, nullptr) == 0;
    pthread_attr_destroy(&attributes);
    if (made)
        pthread_join(thread, nullptr);
    return made;
}

} // namespace

bool StartDrawingThreads()
{
    QThreadPool* pool = QThreadPool::globalInstance();
    pool->setStackSize(kStackBytes);
    pool->setExpiryTimeout(-1);
    // Each part waits until every thread is made, so each start makes a thread of its own.
    auto made = std::make_shared<QSemaphore>();
    const int wanted = pool->maxThreadCount();
    int count = 0;
    for (; count < wanted && StackForAThread(); ++count)
        pool->start([made] { made->acquire(); });
    made->release(count);
    if (count == 0)
        return false;
    // No more threads than those made, so that drawing never asks for another.
    pool->setMaxThreadCount(count);
    return true;
}
