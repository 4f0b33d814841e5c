#pragma once
// Brings a sink's events from the monitor's worker to the thread that made the watch.
//
// With window delivery the events are posted to one hidden object per process, "DelayedWnd",
// made on the thread of the first watch (the user-interface thread) and kept from then on; it
// hands each event to its sink there. Without window delivery an event is handed to its sink
// at once, on the worker.

#include "platform/wintypes/WinTypes.h"

struct CFolderEvent;
class QObject;

// Message id of a folder event posted to the hidden object.
constexpr UINT WM_FOLDER_EVENT = 0x8400;

class FolderEventDeliverer {
public:
    explicit FolderEventDeliverer(bool useWindow);
    FolderEventDeliverer(const FolderEventDeliverer&) = delete;
    FolderEventDeliverer& operator=(const FolderEventDeliverer&) = delete;

    // Takes the event; safe from any thread.
    void Post(CFolderEvent* event);

private:
    QObject* m_window = nullptr;
};
