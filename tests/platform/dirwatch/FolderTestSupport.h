#pragma once
// Helpers of the folder-change tests.

#include "platform/dirwatch/DirWatch.h"
#include "support/EventLoopWait.h"
#include "support/QtPrinters.h"
#include "platform/dirwatch/FolderChangeHandler.h"
#include "platform/dirwatch/FolderMonitor.h"
#include "platform/dirwatch/FolderListFollower.h"

#include <QSet>
#include <QStringList>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <cctype>
#include <fstream>
#include <mutex>
#include <ostream>
#include <set>
#include <string>
#include <vector>

// The change filter the file-list panel watches with.
constexpr DWORD kPanelFilter = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME
    | FILE_NOTIFY_CHANGE_LAST_WRITE;

inline QString Q(const std::filesystem::path& path)
{
    return QString::fromStdString(path.string());
}

// Keeps the event loop running a little longer, so that late extra events show up.
inline void Settle()
{
    lxtest::ProcessEventsFor(DirWatch::kRenameHold + std::chrono::milliseconds(150));
}

// Holds the monitor's worker at the first call it makes, until Release, so that nobody reads
// the kernel's queue meanwhile. Every wait is bounded.
class WorkerStall {
public:
    void HoldOnce()
    {
        std::unique_lock lock(m_mutex);
        if (m_released)
            return;
        m_held = true;
        m_cv.notify_all();
        m_cv.wait_for(lock, std::chrono::seconds(30), [this] { return m_released; });
    }
    bool WaitHeld()
    {
        std::unique_lock lock(m_mutex);
        return m_cv.wait_for(lock, std::chrono::seconds(5), [this] { return m_held; });
    }
    void Release()
    {
        std::lock_guard lock(m_mutex);
        m_released = true;
        m_cv.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_held = false;
    bool m_released = false;
};

// Makes files f0.jpg, f1.jpg, ... in one burst, enough that the kernel's change queue overflows
// (each new file is two changes): 10000, or more where the queue is longer than usual. Adds
// their paths to `made`.
inline void MakeOverflowBurst(const std::filesystem::path& dir, std::set<QString>& made)
{
    int queue = 16384;
    std::ifstream("/proc/sys/fs/inotify/max_queued_events") >> queue;
    const int count = std::max(10000, queue / 2 + 1000);
    for (int i = 0; i < count; ++i) {
        const auto file = dir / ("f" + std::to_string(i) + ".jpg");
        std::ofstream(file) << 'x';
        made.insert(Q(file));
    }
}

// A case's title as a test name: letters and digits kept, everything else an underscore.
inline std::string TestName(std::string title)
{
    for (char& c : title)
        c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return title;
}


// A folder-change handler that writes every call it gets as one line of text.
class RecordingHandler : public CFolderChangeHandler {
public:
    void OnFileAdded(const QString& path) override { Note("added " + path); }
    void OnFileRemoved(const QString& path) override { Note("removed " + path); }
    void OnFileNameChanged(const QString& oldPath, const QString& newPath) override
    {
        Note("renamed " + oldPath + " -> " + newPath);
    }
    void OnFileModified(const QString& path) override { Note("modified " + path); }
    void OnReadDirectoryChangesError(DWORD error, const QString& folder) override
    {
        Note(QStringLiteral("error %1 ").arg(error) + folder);
    }
    void OnWatchStarted(DWORD error, const QString& folder) override
    {
        Note(QStringLiteral("started %1 ").arg(error) + folder);
    }
    void OnWatchStopped(const QString& folder) override
    {
        Note("stopped " + folder);
        if (throwOnStop)
            throw std::runtime_error("no");
    }
    BOOL OnFilterNotification(int kind, const QString& path, const QString*) override
    {
        ++asked;
        return kind == kFolderFileAdded && path.endsWith(refuseEnding) && !refuseEnding.isEmpty() ? FALSE : TRUE;
    }

    QStringList Lines() const
    {
        std::lock_guard lock(m_mutex);
        return m_lines;
    }
    // Lines that name a file (not the starts and stops of watches).
    QStringList FileLines() const
    {
        QStringList out;
        for (const QString& line : Lines()) {
            if (!line.startsWith("started") && !line.startsWith("stopped"))
                out << line;
        }
        return out;
    }
    void Clear()
    {
        std::lock_guard lock(m_mutex);
        m_lines.clear();
    }

    QString refuseEnding;
    bool throwOnStop = false;
    int asked = 0;

private:
    void Note(const QString& line)
    {
        std::lock_guard lock(m_mutex);
        m_lines << line;
    }
    mutable std::mutex m_mutex;
    QStringList m_lines;
};

// A file list that keeps its items as text: the path, with " (reread)" once it was read
// again; queued modifications are kept apart.
class StandInList : public FolderFileList {
public:
    explicit StandInList(QString folder, const QStringList& paths = {}) : m_folder(std::move(folder))
    {
        for (const QString& path : paths)
            m_items.push_back({path, false});
    }

    QString ListedFolder() const override { return m_folder; }
    int FindFile(const QString& path) const override
    {
        for (std::size_t i = 0; i < m_items.size(); ++i) {
            if (m_items[i].path == path)
                return static_cast<int>(i);
        }
        return -1;
    }
    int AddFile(const QString& path) override
    {
        m_items.push_back({path, false});
        return static_cast<int>(m_items.size()) - 1;
    }
    void RereadFile(const QString& path) override
    {
        if (const int i = FindFile(path); i >= 0)
            m_items[i].reread = true;
    }
    void RemoveItem(int item) override { m_items.erase(m_items.begin() + item); }
    void RenameItem(int item, const QString& newPath) override { m_items[item] = {newPath, false}; }
    void QueueModified(const QString& path) override
    {
        if (!m_queuedSet.contains(path)) {
            m_queuedSet.insert(path);
            queued << path;
        }
    }
    void RenameQueued(const QString& oldPath, const QString& newPath) override
    {
        if (m_queuedSet.remove(oldPath)) {
            queued.removeOne(oldPath);
            QueueModified(newPath);
        }
    }

    QStringList Items() const
    {
        QStringList out;
        for (const Item& item : m_items)
            out << (item.reread ? item.path + " (reread)" : item.path);
        return out;
    }
    std::set<QString> Paths() const
    {
        std::set<QString> out;
        for (const Item& item : m_items)
            out.insert(item.path);
        return out;
    }

    QStringList queued;

private:
    struct Item {
        QString path;
        bool reread;
    };
    QString m_folder;
    std::vector<Item> m_items;
    QSet<QString> m_queuedSet;
};
