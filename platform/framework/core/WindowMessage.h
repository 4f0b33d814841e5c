#pragma once
// Window messages on Qt: a message (id, wParam, lParam) is a CWndMessageEvent delivered to a
// QObject. A receiver handles it in its event() override, calling its On... handler:
//
//     bool CImageEditWnd::event(QEvent* e)
//     {
//         if (e->type() == CWndMessageEvent::Type()) {
//             auto* m = static_cast<CWndMessageEvent*>(e);
//             if (m->message == WM_OPERATION_PROGRESS) { OnOperationProgress(m->wParam, m->lParam); return true; }
//         }
//         return QAbstractScrollArea::event(e);
//     }
//
// Handles (HWND) stand for windows that other threads address: a handle is never reused, and
// posting to the handle of a window that is gone does nothing and returns false. Workers
// post by handle; they never send and never hold a QObject pointer of a window.
//
// Registered messages map a name to one id at or above 0xC000 per process; ids are not shared
// between processes (hand-over between processes sends the name, not the id).
//
// Numbered timers: SetTimer(target, id, ms) delivers WM_TIMER with wParam = id to the target
// every `ms` until KillTimer; setting an id again restarts it with the new interval. Timers
// belong to the target's thread and are set and killed there.

#include "platform/wintypes/WinTypes.h"

#include <QEvent>
#include <QString>

class QObject;

using WPARAM = quintptr;
using LPARAM = qintptr;
using LRESULT = qintptr;
struct HWND__;
using HWND = HWND__*;

constexpr WPARAM MAKEWPARAM(WORD low, WORD high) { return static_cast<WPARAM>(low) | (static_cast<WPARAM>(high) << 16); }
constexpr WORD LOWORD(quintptr v) { return static_cast<WORD>(v & 0xFFFF); }
constexpr WORD HIWORD(quintptr v) { return static_cast<WORD>((v >> 16) & 0xFFFF); }

constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_NOTIFY = 0x004E;
constexpr UINT WM_COMMAND = 0x0111;
constexpr UINT WM_TIMER = 0x0113;
constexpr UINT WM_HSCROLL = 0x0114;
constexpr UINT WM_VSCROLL = 0x0115;
constexpr UINT WM_USER = 0x0400;
constexpr UINT WM_APP = 0x8000;

// Scroll codes in the low word of WM_HSCROLL and WM_VSCROLL; sliders send the same codes.
constexpr WORD SB_LINEUP = 0;
constexpr WORD SB_LINEDOWN = 1;
constexpr WORD SB_PAGEUP = 2;
constexpr WORD SB_PAGEDOWN = 3;
constexpr WORD SB_THUMBPOSITION = 4;
constexpr WORD SB_THUMBTRACK = 5;
constexpr WORD SB_TOP = 6;
constexpr WORD SB_BOTTOM = 7;
constexpr WORD SB_ENDSCROLL = 8;

class CWndMessageEvent : public QEvent {
public:
    CWndMessageEvent(UINT msg, WPARAM w, LPARAM l) : QEvent(Type()), message(msg), wParam(w), lParam(l) {}
    // The QEvent type every window message carries.
    static QEvent::Type Type();

    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    LRESULT result = 0;   // what a handler answers to SendMessage
};

// The object's handle, made on first request and kept for the object's life; null for null.
// Any thread may ask, but only the object's thread may destroy it.
HWND GetSafeHwnd(QObject* object);
// The object behind a handle; null once it is destroyed. Use on the object's own thread.
QObject* FromHandle(HWND hwnd);
bool IsWindow(HWND hwnd);

// Queues the message for the target; any thread. False when the window is gone.
bool PostMessage(HWND hwnd, UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
// Queues the message; the caller must know the object outlives the call (its own thread).
bool PostMessage(QObject* target, UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
// Delivers the message at once and returns the handler's result. Only on the target's own
// thread: from another thread nothing is delivered and 0 is returned, because a blocking
// cross-thread send could deadlock a worker against the interface.
LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
LRESULT SendMessage(QObject* target, UINT message, WPARAM wParam = 0, LPARAM lParam = 0);

// One id at or above 0xC000 per name (names ignore case), the same on every call in this
// process; 0 for an empty name or when the 16 384 ids are used up.
UINT RegisterWindowMessage(const QString& name);

// Returns `id`, or 0 when the target is null. Intervals below 10 ms are raised to 10 ms.
UINT SetTimer(QObject* target, UINT id, UINT elapseMs);
// False when the target has no such timer.
bool KillTimer(QObject* target, UINT id);
// Milliseconds since an arbitrary fixed start (the system's), wrapping at 2^32.
DWORD GetTickCount();
