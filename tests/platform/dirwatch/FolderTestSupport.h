#pragma once
// Helpers of the folder-change tests.

#include "platform/dirwatch/FolderChangeHandler.h"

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
