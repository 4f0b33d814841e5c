/*
 * Gives every folder-change handler do-nothing notifications and a reference count that deletes
 * the object when it reaches zero. It also keeps count of the watches of the one monitor that uses
 * it. AttachMonitor and DetachMonitor change that count under m_lock, and the destructor asks the
 * monitor, if there is one, to stop the watches that remain.
 */
#include "platform/dirwatch/FolderChangeHandler.h"

#include "platform/dirwatch/FolderMonitor.h"

CFolderChangeHandler::~CFolderChangeHandler()
{
    if (CFolderMonitor* monitor = GetMonitor())
        monitor->UnwatchAllFor(this);
}

void CFolderChangeHandler::OnFileAdded(const QString&) {}
void CFolderChangeHandler::OnFileRemoved(const QString&) {}
void CFolderChangeHandler::OnFileNameChanged(const QString&, const QString&) {}
void CFolderChangeHandler::OnFileModified(const QString&) {}
void CFolderChangeHandler::OnReadDirectoryChangesError(DWORD, const QString&) {}
void CFolderChangeHandler::OnWatchStarted(DWORD, const QString&) {}
void CFolderChangeHandler::OnWatchStopped(const QString&) {}

BOOL CFolderChangeHandler::OnFilterNotification(int, const QString&, const QString*)
{
    return TRUE;
}

long CFolderChangeHandler::AddRef()
{
    return ++m_nRef;
}

long CFolderChangeHandler::Release()
{
    // The decremented value is kept in a local because no member may be read after delete this.
    const long left = --m_nRef;
    if (left == 0)
        delete this;
    return left;
}

void CFolderChangeHandler::SetCurrentFolder(const QString& folder)
{
    std::lock_guard lock(m_lock);
    m_strDir = folder;
}

void CFolderChangeHandler::AttachMonitor(CFolderMonitor* monitor)
{
    CFolderMonitor* previous = GetMonitor();
    // Joining a different monitor stops the old monitor's watches before m_lock is taken. That
    // order matters because UnwatchAllFor calls back into DetachMonitor, which takes m_lock
    // itself. The count then restarts at this one watch.
    if (previous && previous != monitor) {
        previous->UnwatchAllFor(this);
        std::lock_guard lock(m_lock);
        m_pMonitor = monitor;
        m_nWatches = 1;
        return;
    }
    std::lock_guard lock(m_lock);
    m_pMonitor = monitor;
    ++m_nWatches;
}

void CFolderChangeHandler::DetachMonitor()
{
    std::lock_guard lock(m_lock);
    if (--m_nWatches <= 0) {
        m_pMonitor = nullptr;
        m_nWatches = 0;
    }
}

CFolderMonitor* CFolderChangeHandler::GetMonitor() const
{
    std::lock_guard lock(m_lock);
    return m_pMonitor;
}
