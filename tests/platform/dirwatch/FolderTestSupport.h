#pragma once
// Helpers of the folder-change tests.

#include "platform/dirwatch/FolderChangeHandler.h"
#include "platform/dirwatch/FolderListFollower.h"

#include <QStringList>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <mutex>
#include <ostream>
#include <string>

// A case's title as a test name: letters and digits kept, everything else an underscore.
inline std::string TestName(std::string title)
{
    for (char& c : title)
        c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return title;
}

// Files to make in one burst so that the kernel's change queue overflows (each new file is
// two changes): 10000, or more where the queue is longer than usual.
inline int OverflowBurstSize()
{
    int queue = 16384;
    std::ifstream("/proc/sys/fs/inotify/max_queued_events") >> queue;
    return std::max(10000, queue / 2 + 1000);
}

inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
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

// A file list that keeps its items as text: the path, with " (refreshed)" once it was read
// again; queued modifications are kept apart.
class StandInList : public FolderFileList {
public:
    explicit StandInList(QString folder, QStringList items = {}) : items(std::move(items)), m_folder(std::move(folder)) {}

    QString ListedFolder() const override { return m_folder; }
    int FindFile(const QString& path) const override
    {
        for (int i = 0; i < items.size(); ++i) {
            if (PathOf(items[i]) == path)
                return i;
        }
        return -1;
    }
    int AddFile(const QString& path) override
    {
        items << path;
        return static_cast<int>(items.size()) - 1;
    }
    void RefreshFile(const QString& path) override
    {
        if (const int i = FindFile(path); i >= 0)
            items[i] = path + " (refreshed)";
    }
    void RemoveItem(int item) override { items.removeAt(item); }
    void RenameItem(int item, const QString& newPath) override { items[item] = newPath; }
    void QueueModified(const QString& path) override
    {
        if (!queued.contains(path))
            queued << path;
    }

    QStringList items;
    QStringList queued;

private:
    static QString PathOf(const QString& item) { return item.section(QStringLiteral(" (refreshed)"), 0, 0); }
    QString m_folder;
};
