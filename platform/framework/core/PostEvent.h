#pragma once
// Posting an event from any thread to an object of another.
//
// Qt hands a posted event over under locks of its own that ThreadSanitizer cannot see, so the
// checker would take the receiver's reading of what the poster wrote for a race. In a
// ThreadSanitizer build PostEvent therefore announces the hand-over to it, and the receiving
// side takes the announcement before any receiver of the application's thread looks at the
// event. In other builds PostEvent is QCoreApplication::postEvent.

class QEvent;
class QObject;

// Takes the event; safe from any thread.
void PostEvent(QObject* target, QEvent* event);
