/*
 * Posts Qt events. In ThreadSanitizer builds each event pointer gets a release when it is posted
 * and an acquire in an application-wide event filter, so the checker sees the hand-over between
 * threads.
 */
#include "platform/framework/core/PostEvent.h"

#include <QCoreApplication>

#if defined(__SANITIZE_THREAD__)
#include <sanitizer/tsan_interface.h>

namespace {

// Sees every event of the application's thread before its receiver does.
class PostedEventCheck : public QObject {
protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        // Acquires on the same address that PostEvent released.
        __tsan_acquire(event);
        // Returning false lets the event go on to its receiver.
        return false;
    }
};

void InstallPostedEventCheck()
{
    QCoreApplication::instance()->installEventFilter(new PostedEventCheck);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(InstallPostedEventCheck)
#endif

void PostEvent(QObject* target, QEvent* event)
{
#if defined(__SANITIZE_THREAD__)
    __tsan_release(event);
#endif
    QCoreApplication::postEvent(target, event);
}
