#pragma once
// Makes a thumbnail list's records away from the user-interface thread: one record per folder
// entry with its header probe, size, dates, type name and icon. A folder of thousands of
// pictures takes seconds to probe; done here, the interface keeps answering meanwhile. A pool
// task's threads share the probing; the records come out in entry order whatever thread made
// them.

#include "platform/framework/core/BackgroundTask.h"
#include "records/FileItem.h"

#include <atomic>
#include <memory>
#include <vector>

struct FolderEntries {
    bool readable = false;
    std::vector<QString> names;
    std::vector<bool> isFolder;
};

// The folders and regular files of `folder` (ending with '/'), hidden ones left out, sorted by
// name; pipes, sockets and devices are never listed.
FolderEntries ReadFolderEntries(const QString& folder);

class CFolderLister {
public:
    struct Params {
        HWND target = nullptr;
        UINT msgDone = 0;          // posted, wParam = generation, once all records are made
        int threads = 1;
    };

    // `folder` ends with a '/'; `entries` are its entries as ReadFolderEntries gives them.
    // Destroying the lister stops it.
    CFolderLister(Params params, QString folder, FolderEntries entries);
    CFolderLister(const CFolderLister&) = delete;
    CFolderLister& operator=(const CFolderLister&) = delete;

    // False when not one thread could be made: nothing runs and no report comes.
    [[nodiscard]] bool Start();
    // Waits at most `ms` for the end; true when every record is made.
    bool WaitFinished(int ms) { return m_task.WaitFinished(ms); }
    // Cancel and join; nothing is announced after it returns.
    void Stop() { m_task.Stop(); }
    bool IsFinished() const { return m_task.IsFinished(); }
    // The run's generation, carried by its message; 0 once stopped.
    unsigned Generation() const { return m_task.Generation(); }

    // After the end: one record per entry in entry order, null for files the lists leave out
    // (no picture format) and for entries not reached before a stop.
    std::vector<std::unique_ptr<CFileItem>> TakeRecords();

private:
    void MakeRecords(CTaskRun& run);

    Params m_p;
    QString m_folder;
    std::atomic<int> m_next{0};
    FolderEntries m_entries;
    std::vector<std::unique_ptr<CFileItem>> m_records;
    CBackgroundTask m_task;   // last, so it stops before the rest goes
};
