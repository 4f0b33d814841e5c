#pragma once
// Base of everything that receives folder changes from a CFolderMonitor. Reference counted:
// every watch that uses a handler holds one reference, and a handler made with new goes away
// with its last reference. A handler that lives elsewhere (a member of a window) keeps the
// reference it is born with and is never deleted through Release.
//
// The notification operations run on the thread the watch delivers on (the user-interface
// thread for window delivery); the defaults do nothing.

#include "platform/wintypes/WinTypes.h"

#include <QString>

#include <atomic>
#include <mutex>

class CFolderMonitor;

// Kinds of folder change, as events carry them and filters see them.
enum FolderEventKind : int {
    kFolderFileAdded = 1,
    kFolderFileRemoved = 2,
    kFolderFileModified = 3,
    kFolderFileRenamed = 4,
    kFolderReadError = 5,
    kFolderWatchStarted = 6,
    kFolderWatchStopped = 7,
};

class CFolderChangeHandler {
public:
    CFolderChangeHandler() = default;
    CFolderChangeHandler(const CFolderChangeHandler&) = delete;
    CFolderChangeHandler& operator=(const CFolderChangeHandler&) = delete;
    // Removes every watch of its monitor that still uses this handler.
    virtual ~CFolderChangeHandler();

    virtual void OnFileAdded(const QString& path);
    virtual void OnFileRemoved(const QString& path);
    virtual void OnFileNameChanged(const QString& oldPath, const QString& newPath);
    virtual void OnFileModified(const QString& path);
    virtual void OnReadDirectoryChangesError(DWORD error, const QString& folder);
    virtual void OnWatchStarted(DWORD error, const QString& folder);
    virtual void OnWatchStopped(const QString& folder);
    // Asked by a sink whether to deliver an event (see CFolderChangeSink's filter flags);
    // `newPath` is null except for renames. The default delivers everything.
    virtual BOOL OnFilterNotification(int kind, const QString& path, const QString* newPath);

    long AddRef();
    long Release();

    // The folder of the most recent change; the monitor's worker sets it.
    virtual void SetCurrentFolder(const QString& folder);

    // Called by the monitor when a watch that uses this handler has started: a handler serves
    // one monitor, so joining another removes its watches from the first.
    void AttachMonitor(CFolderMonitor* monitor);
    // Called when a watch that uses this handler is destroyed.
    void DetachMonitor();
    CFolderMonitor* GetMonitor() const;

private:
    std::atomic<long> m_nRef{1};
    QString m_strDir;
    CFolderMonitor* m_pMonitor = nullptr;
    int m_nWatches = 0;
    // Never held while calling out, so a worker that sets the current folder never waits
    // for a thread that is stopping its watch.
    mutable std::mutex m_lock;
};
