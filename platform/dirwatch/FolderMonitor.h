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
// The public operations may be called from several threads; they take turns. With window
// delivery they belong on the delivering thread (the user-interface thread), so that no change
// is being handed to a handler while its watch is stopped. A class derived from this one calls
// UnwatchAllDirectories in its own destructor, since the worker calls the virtual thread hooks
// until it ends.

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

// One watched folder.
//
// Who frees it, and when: the monitor makes every record on the calling thread and only the
// calling thread frees it. From the start request on, the worker uses the record as well, until
// it gives its last answer about it: a refused start (kRefused), a finished stop (kClosed) or
// the end of a folder that went (kEnded). Those answers are given under the monitor's request
// lock, the worker never touches the record afterwards, and the caller frees it only once it
// has seen one of them. The record itself holds no lock or signal, so freeing it can never
// race with the worker's last answer.
struct FolderWatchInfo {
    enum State {
        kNew = 0,
        kStartAsked = 1,
        kStopAsked = 2,
        kClosed = 3,    // the stop is done; the worker let go of it
        kWatching = 5,  // the start is done; the worker serves it
        kEnded = 6,     // its folder went; the worker let go of it
        kRefused = 7,   // the start failed (m_dwError says why); the worker let go of it
    };

    FolderWatchInfo(DWORD notifyFilter, const QString& folder, CFolderChangeHandler* handler, BOOL useWindow,
                    const QString& include, const QString& exclude, DWORD filterFlags);
    ~FolderWatchInfo();
    FolderWatchInfo(const FolderWatchInfo&) = delete;
    FolderWatchInfo& operator=(const FolderWatchInfo&) = delete;

    CFolderChangeSink* m_pSink;     // holds a reference
    int m_hDir = -1;                // the kernel watch; -1 when there is none (worker only)
    DWORD m_dwNotifyFilter;
    QString m_strDir;               // as the caller spelled it
    std::string m_strDirBytes;      // the same in the file system's encoding
    // Guarded by the monitor's m_requestLock.
    DWORD m_dwError = 0;            // why a start was refused
    int m_nState = kNew;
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

    using WatchesByKernelWatch = std::map<int, std::vector<FolderWatchInfo*>>;

    int Ask(FolderWatchInfo* watch, int request);
    int StateOf(const FolderWatchInfo* watch);
    void EndWorker();
    void StopWatch(FolderWatchInfo* watch);
    void Forget(std::size_t slot);
    void SweepEnded();

    // Worker side.
    void Serve();
    bool ServeRequests(WatchesByKernelWatch& byWatch);
    void Start(FolderWatchInfo* watch, WatchesByKernelWatch& byWatch);
    void Stop(FolderWatchInfo* watch, WatchesByKernelWatch& byWatch);
    void Answer(FolderWatchInfo* watch, int state, DWORD error = ERROR_SUCCESS);
    void EndWatches(std::vector<FolderWatchInfo*>& watches, DWORD error);
    void Dispatch(FolderWatchInfo* watch, const DirNotice& notice);

    std::unique_ptr<DirWatch> m_hPort;
    std::thread m_hThread;
    std::vector<FolderWatchInfo*> m_watches;
    std::recursive_mutex m_lock;
    BOOL m_bUseWindow;
    DWORD m_dwFilterFlags;

    // Requests to the worker and its answers: m_requestLock guards m_requests and the state and
    // start error of every record; m_answered is signalled whenever the worker answers.
    std::mutex m_requestLock;
    std::condition_variable m_answered;
    std::deque<FolderWatchInfo*> m_requests; // null ends the worker
};

void FolderMonitorThreadProc(CFolderMonitor* monitor);
