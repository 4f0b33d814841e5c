#include "platform/dirwatch/FolderMonitor.h"


#include <QFile>

#include <sys/stat.h>

#include <system_error>

namespace {

QString JoinPath(const QString& folder, const std::string& name)
{
    const QString entry = QFile::decodeName(QByteArray::fromStdString(name));
    return folder.endsWith(QLatin1Char('/')) ? folder + entry : folder + QLatin1Char('/') + entry;
}

// Whether a watch with `filter` wants to hear of `notice`.
bool Wanted(DWORD filter, const DirNotice& notice)
{
    switch (notice.change) {
    case DirChange::Added:
    case DirChange::Removed:
    case DirChange::Renamed:
        return filter & (notice.isDir ? FILE_NOTIFY_CHANGE_DIR_NAME : FILE_NOTIFY_CHANGE_FILE_NAME);
    case DirChange::Written:
        return filter & (FILE_NOTIFY_CHANGE_SIZE | FILE_NOTIFY_CHANGE_LAST_WRITE);
    case DirChange::Attributes:
        return filter & (FILE_NOTIFY_CHANGE_ATTRIBUTES | FILE_NOTIFY_CHANGE_CREATION | FILE_NOTIFY_CHANGE_SECURITY);
    case DirChange::Gone:
        break;
    }
    return false;
}

} // namespace

FolderWatchInfo::FolderWatchInfo(DWORD notifyFilter, const QString& folder, CFolderChangeHandler* handler,
                                 BOOL useWindow, const QString& include, const QString& exclude,
                                 DWORD filterFlags)
    : m_pSink(new CFolderChangeSink(handler, useWindow, include, exclude, filterFlags)),
      m_dwNotifyFilter(notifyFilter),
      m_strDir(folder),
      m_strDirBytes(QFile::encodeName(folder).toStdString())
{
    m_pSink->SetPrefix(folder);
}

FolderWatchInfo::~FolderWatchInfo()
{
    m_pSink->DetachHandler();
    m_pSink->Release();
}

int FolderWatchInfo::GetState() const
{
    std::lock_guard lock(m_lock);
    return m_nState;
}

void FolderWatchInfo::SetState(int state)
{
    std::lock_guard lock(m_lock);
    m_nState = state;
}

void FolderWatchInfo::SetDone()
{
    {
        std::lock_guard lock(m_lock);
        m_bDone = true;
    }
    m_evDone.notify_all();
}

void FolderWatchInfo::WaitDone()
{
    std::unique_lock lock(m_lock);
    while (!m_evDone.wait_for(lock, std::chrono::seconds(5), [this] { return m_bDone; })) {
        // The worker answers every request without waiting for anyone; keep waiting.
    }
    m_bDone = false;
}

CFolderMonitor::CFolderMonitor(BOOL useWindow, DWORD filterFlags)
    : m_bUseWindow(useWindow), m_dwFilterFlags(filterFlags ? filterFlags : FOLDER_FILTER_NAME_ONLY)
{
}

CFolderMonitor::~CFolderMonitor()
{
    UnwatchAllDirectories();
}

void CFolderMonitor::OnThreadStart() {}
void CFolderMonitor::OnThreadEnd() {}

DWORD CFolderMonitor::WatchDirectory(const QString& folder, DWORD notifyFilter, CFolderChangeHandler* handler,
                                     BOOL watchSubtree, const QString& include, const QString& exclude)
{
    if (folder.isEmpty() || notifyFilter == 0 || !handler)
        return ERROR_INVALID_PARAMETER;
    struct stat st {};
    if (stat(QFile::encodeName(folder).constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        return ERROR_BAD_PATHNAME;
    if (watchSubtree)
        return ERROR_NOT_SUPPORTED; // the kernel watches one folder, not its sub-folders

    std::lock_guard lock(m_lock);
    SweepEnded();
    UnwatchDirectory(folder);
    if (!m_hPort) {
        auto port = std::make_unique<DirWatch>();
        if (port->SetupError())
            return WinErrorFromErrno(port->SetupError());
        m_hPort = std::move(port);
    }
    std::unique_ptr<FolderWatchInfo> watch;
    try {
        watch = std::make_unique<FolderWatchInfo>(notifyFilter, folder, handler, m_bUseWindow, include, exclude,
                                                  m_dwFilterFlags);
    } catch (const std::bad_alloc&) {
        return ERROR_OUTOFMEMORY;
    }
    if (!m_hThread.joinable()) {
        try {
            m_hThread = std::thread(FolderMonitorThreadProc, this);
        } catch (const std::system_error& e) {
            return e.code().value() ? WinErrorFromErrno(e.code().value()) : ERROR_NO_MORE_THREADS;
        }
    }

    watch->SetState(FolderWatchInfo::kStartAsked);
    Post(watch.get());
    watch->WaitDone();
    const DWORD error = watch->m_dwError;
    watch->m_pSink->OnWatchStarted(error, folder);
    if (error != ERROR_SUCCESS)
        return error;

    handler->AttachMonitor(this);
    const auto free = std::find(m_watches.begin(), m_watches.end(), nullptr);
    if (free != m_watches.end())
        *free = watch.release();
    else
        m_watches.push_back(watch.release());
    return ERROR_SUCCESS;
}

BOOL CFolderMonitor::UnwatchDirectory(const QString& folder)
{
    std::lock_guard lock(m_lock);
    if (!m_hPort)
        return FALSE;
    SweepEnded();
    for (std::size_t slot = 0; slot < m_watches.size(); ++slot) {
        if (m_watches[slot] && m_watches[slot]->m_strDir == folder) {
            StopWatch(m_watches[slot]);
            Forget(slot);
            return TRUE;
        }
    }
    return FALSE;
}

BOOL CFolderMonitor::UnwatchAllDirectories()
{
    std::lock_guard lock(m_lock);
    if (!m_hThread.joinable())
        return FALSE;
    for (std::size_t slot = 0; slot < m_watches.size(); ++slot) {
        if (m_watches[slot]) {
            StopWatch(m_watches[slot]);
            Forget(slot);
        }
    }
    m_watches.clear();
    Post(nullptr);
    m_hThread.join();
    m_hPort.reset();
    return TRUE;
}

BOOL CFolderMonitor::UnwatchAllFor(CFolderChangeHandler* handler)
{
    std::lock_guard lock(m_lock);
    SweepEnded();
    BOOL removed = FALSE;
    for (std::size_t slot = 0; slot < m_watches.size(); ++slot) {
        if (m_watches[slot] && m_watches[slot]->m_pSink->GetHandler() == handler) {
            StopWatch(m_watches[slot]);
            Forget(slot);
            removed = TRUE;
        }
    }
    return removed;
}

void CFolderMonitor::Post(FolderWatchInfo* watch)
{
    {
        std::lock_guard lock(m_packetLock);
        m_packets.push_back(watch);
    }
    m_hPort->Wake();
}

void CFolderMonitor::StopWatch(FolderWatchInfo* watch)
{
    {
        std::lock_guard lock(watch->m_lock);
        if (watch->m_nState == FolderWatchInfo::kEnded)
            return; // the worker has let go of it already
        watch->m_nState = FolderWatchInfo::kStopAsked;
    }
    Post(watch);
    watch->WaitDone();
    watch->m_pSink->OnWatchStopped(watch->m_strDir);
}

void CFolderMonitor::Forget(std::size_t slot)
{
    FolderWatchInfo* watch = std::exchange(m_watches[slot], nullptr);
    if (CFolderChangeHandler* handler = watch->m_pSink->GetHandler())
        handler->DetachMonitor();
    delete watch;
}

void CFolderMonitor::SweepEnded()
{
    for (std::size_t slot = 0; slot < m_watches.size(); ++slot) {
        if (m_watches[slot] && m_watches[slot]->GetState() == FolderWatchInfo::kEnded)
            Forget(slot);
    }
}

void FolderMonitorThreadProc(CFolderMonitor* monitor)
{
    monitor->OnThreadStart();
    monitor->Serve();
    monitor->OnThreadEnd();
}

void CFolderMonitor::Serve()
{
    std::map<int, std::vector<FolderWatchInfo*>> byWatch;
    std::vector<DirNotice> notices;
    for (;;) {
        m_hPort->Wait(std::chrono::milliseconds(-1));
        if (!ServePackets(byWatch))
            return;
        notices.clear();
        m_hPort->Take(notices);
        for (const DirNotice& notice : notices) {
            const auto it = byWatch.find(notice.wd);
            if (it == byWatch.end())
                continue;
            if (notice.change != DirChange::Gone) {
                for (FolderWatchInfo* watch : it->second)
                    Dispatch(watch, notice);
                continue;
            }
            // The folder went: every watch of it ends here, and the monitor forgets them later.
            for (FolderWatchInfo* watch : it->second) {
                m_hPort->Remove(watch->m_hDir);
                watch->m_hDir = -1;
                watch->m_dwError = ERROR_PATH_NOT_FOUND;
                watch->m_pSink->OnReadDirectoryChangesError(watch->m_dwError, watch->m_strDir);
                std::lock_guard lock(watch->m_lock);
                if (watch->m_nState == FolderWatchInfo::kWatching)
                    watch->m_nState = FolderWatchInfo::kEnded;
            }
            byWatch.erase(it);
        }
    }
}

bool CFolderMonitor::ServePackets(std::map<int, std::vector<FolderWatchInfo*>>& byWatch)
{
    std::deque<FolderWatchInfo*> packets;
    {
        std::lock_guard lock(m_packetLock);
        packets.swap(m_packets);
    }
    for (FolderWatchInfo* watch : packets) {
        if (!watch)
            return false;
        switch (watch->GetState()) {
        case FolderWatchInfo::kStartAsked: {
            const int wd = m_hPort->Add(watch->m_strDirBytes);
            if (wd < 0) {
                watch->m_dwError = WinErrorFromErrno(-wd);
            } else {
                watch->m_hDir = wd;
                watch->m_dwError = ERROR_SUCCESS;
                byWatch[wd].push_back(watch);
                watch->SetState(FolderWatchInfo::kWatching);
            }
            watch->SetDone();
            break;
        }
        case FolderWatchInfo::kStopAsked:
            if (watch->m_hDir >= 0) {
                auto& list = byWatch[watch->m_hDir];
                std::erase(list, watch);
                if (list.empty())
                    byWatch.erase(watch->m_hDir);
                m_hPort->Remove(watch->m_hDir);
                watch->m_hDir = -1;
            }
            watch->SetState(FolderWatchInfo::kClosed);
            watch->SetDone();
            break;
        default:
            break;
        }
    }
    return true;
}

void CFolderMonitor::Dispatch(FolderWatchInfo* watch, const DirNotice& notice)
{
    if (!Wanted(watch->m_dwNotifyFilter, notice))
        return;
    CFolderChangeSink* sink = watch->m_pSink;
    sink->SetCurrentFolder(watch->m_strDir);
    const QString path = JoinPath(watch->m_strDir, notice.name);
    switch (notice.change) {
    case DirChange::Added: sink->OnFileAdded(path); break;
    case DirChange::Removed: sink->OnFileRemoved(path); break;
    case DirChange::Written:
    case DirChange::Attributes: sink->OnFileModified(path); break;
    case DirChange::Renamed: sink->OnFileNameChanged(path, JoinPath(watch->m_strDir, notice.newName)); break;
    case DirChange::Gone: break;
    }
}
