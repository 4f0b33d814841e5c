#pragma once
// Watches folders for changes and reports each one (file added, removed, modified, renamed)
// to a handler. One worker thread serves every watched folder of a monitor through one inotify
// instance (DirWatch); the changes reach the handlers through the sinks of CFolderChangeSink.
//
// Starting and stopping are asked of the worker and acknowledged by it. The worker never waits
// for another thread, so a stop never deadlocks and needs no nested event loop; changes of a
// stopped watch that are still on their way are dropped. A watched folder that is deleted or
// moved away ends its watch: its handler is told by OnReadDirectoryChangesError, and the
// monitor forgets the watch on its next call.
//
// The public operations are meant for one thread (the user-interface thread). A class derived
// from this one calls UnwatchAllDirectories in its own destructor, since the worker calls the
// virtual thread hooks until it ends.

#include "platform/dirwatch/DirWatch.h"
#include "platform/dirwatch/FolderChangeSink.h"
#include "platform/wintypes/WinError.h"

#include <QString>

#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// Change filter bits of a watch.
constexpr DWORD FILE_NOTIFY_CHANGE_FILE_NAME = 0x001;   // files added, removed, renamed
constexpr DWORD FILE_NOTIFY_CHANGE_DIR_NAME = 0x002;    // folders added, removed, renamed
constexpr DWORD FILE_NOTIFY_CHANGE_ATTRIBUTES = 0x004;  // permissions and owner
constexpr DWORD FILE_NOTIFY_CHANGE_SIZE = 0x008;        // a file was written
constexpr DWORD FILE_NOTIFY_CHANGE_LAST_WRITE = 0x010;  // a file was written
constexpr DWORD FILE_NOTIFY_CHANGE_CREATION = 0x040;    // times set
constexpr DWORD FILE_NOTIFY_CHANGE_SECURITY = 0x100;    // permissions and owner

// One watched folder, owned by its monitor.
struct FolderWatchInfo {
    enum State { kStartAsked = 1, kStopAsked = 2, kClosed = 3, kWatching = 5, kEnded = 6 };

    FolderWatchInfo(DWORD notifyFilter, const QString& folder, CFolderChangeHandler* handler, BOOL useWindow,
                    const QString& include, const QString& exclude, DWORD filterFlags);
    ~FolderWatchInfo();
    FolderWatchInfo(const FolderWatchInfo&) = delete;
    FolderWatchInfo& operator=(const FolderWatchInfo&) = delete;

    int GetState() const;
    void SetState(int state);
    void SetDone();
    void WaitDone();

    CFolderChangeSink* m_pSink;     // holds a reference
    int m_hDir = -1;                // the kernel watch; -1 when there is none (worker only)
    DWORD m_dwNotifyFilter;
    QString m_strDir;               // as the caller spelled it
    std::string m_strDirBytes;      // the same in the file system's encoding
    DWORD m_dwError = 0;            // written by the worker before it acknowledges
    mutable std::mutex m_lock;      // guards m_nState, m_bDone
    std::condition_variable m_evDone;
    bool m_bDone = false;
    int m_nState = 0;
};

class CFolderMonitor {
public:
    // `useWindow`: deliver on the user-interface thread (else on the worker). `filterFlags` go
    // to every sink; 0 stands for FOLDER_FILTER_NAME_ONLY.
    CFolderMonitor(BOOL useWindow, DWORD filterFlags);
    virtual ~CFolderMonitor();
    CFolderMonitor(const CFolderMonitor&) = delete;
    CFolderMonitor& operator=(const CFolderMonitor&) = delete;

    // Called by the worker when it starts and just before it ends.
    virtual void OnThreadStart();
    virtual void OnThreadEnd();

    // Watches `folder` for the changes of `notifyFilter` and reports them to `handler`. A watch
    // of the same folder (the same text) is replaced. Returns 0 or an error code:
    // ERROR_INVALID_PARAMETER for an empty folder, a filter of 0 or no handler;
    // ERROR_BAD_PATHNAME when the folder does not exist or is not a folder;
    // ERROR_NOT_SUPPORTED for a subtree watch; otherwise what the system said.
    DWORD WatchDirectory(const QString& folder, DWORD notifyFilter, CFolderChangeHandler* handler,
                         BOOL watchSubtree = FALSE, const QString& include = {}, const QString& exclude = {});
    // TRUE when a watch of exactly that folder text was found and removed.
    BOOL UnwatchDirectory(const QString& folder);
    // Removes every watch and ends the worker; FALSE when no worker runs.
    BOOL UnwatchAllDirectories();
    // TRUE when at least one watch that reports to `handler` was removed.
    BOOL UnwatchAllFor(CFolderChangeHandler* handler);

private:
    friend void FolderMonitorThreadProc(CFolderMonitor* monitor);

    void Post(FolderWatchInfo* watch);
    void StopWatch(FolderWatchInfo* watch);
    void Forget(std::size_t slot);
    void SweepEnded();

    // Worker side.
    void Serve();
    bool ServePackets(std::map<int, std::vector<FolderWatchInfo*>>& byWatch);
    void Dispatch(FolderWatchInfo* watch, const DirNotice& notice);

    std::unique_ptr<DirWatch> m_hPort;
    std::thread m_hThread;
    std::vector<FolderWatchInfo*> m_watches;
    std::recursive_mutex m_lock;
    BOOL m_bUseWindow;
    DWORD m_dwFilterFlags;

    std::mutex m_packetLock;
    std::deque<FolderWatchInfo*> m_packets; // null ends the worker
};

void FolderMonitorThreadProc(CFolderMonitor* monitor);
