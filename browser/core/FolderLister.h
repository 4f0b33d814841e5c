#pragma once
// Makes a thumbnail list's records away from the user-interface thread: one record per folder
// entry with its header probe, size, dates, type name and icon. A folder of thousands of
// pictures takes seconds to probe; done here, the interface keeps answering meanwhile. Several
// threads share the probing; the records come out in entry order whatever thread made them.

#include "browser/core/FileItem.h"
#include "platform/framework/core/WindowMessage.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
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
        unsigned generation = 0;
        int threads = 1;
    };

    // `folder` ends with a '/'; `entries` are its entries as ReadFolderEntries gives them.
    CFolderLister(Params params, QString folder, FolderEntries entries);
    ~CFolderLister();   // stops and joins
    CFolderLister(const CFolderLister&) = delete;
    CFolderLister& operator=(const CFolderLister&) = delete;

    void Start();
    // Waits at most `ms` for the end; true when every record is made.
    bool WaitFinished(int ms);
    // Cancel and join; nothing is announced after it returns.
    void Stop();
    bool IsFinished() const { return m_finished.load(); }
    unsigned Generation() const { return m_p.generation; }

    // After the end: one record per entry in entry order, null for files the lists leave out
    // (no picture format) and for entries not reached before a stop.
    std::vector<std::unique_ptr<CFileItem>> TakeRecords();

private:
    void Run();
    void MakeRecords();

    Params m_p;
    QString m_folder;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_finished{false};
    std::atomic<int> m_next{0};
    FolderEntries m_entries;
    std::vector<std::unique_ptr<CFileItem>> m_records;
    std::mutex m_mutex;
    std::condition_variable m_done;
};
