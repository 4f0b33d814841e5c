/*
 * Runs directory watches on one worker thread fed by a DirWatch port. Callers on other threads
 * queue a start or stop request and block in Ask until the worker answers. m_lock serialises those
 * callers, and m_requestLock guards the request queue and each record's state. The worker maps
 * kernel descriptors to records and turns notices into sink notifications. It marks watches whose
 * folder disappeared as ended, and the next caller's SweepEnded frees them. A null request stops
 * the worker.
 */
#include "platform/dirwatch/FolderMonitor.h"


#include <QFile>

#include <sys/stat.h>

#include <system_error>

namespace {

QString JoinPath(const QString& folder, const std::string& name)
{
    // Names arrive as locally encoded bytes and are decoded before joining. A '/' is added only
    // when the folder lacks one.
    const QString entry = QFile::decodeName(QByteArray::fromStdString(name));
    return folder.endsWith(QLatin1Char('/')) ? folder + entry : folder + QLatin1Char('/') + entry;
}

// Whether a watch with `filter` wants to hear of `notice`.
bool Wanted(DWORD filter, const DirNotice& notice)
{
    // Gone and Unmounted give false here, because Serve ends those watches before Dispatch is
    // reached.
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
    case DirChange::Unmounted:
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

// A zero flag word becomes name-only matching, so patterns apply to file names by default.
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
    // These checks run before any lock, port or worker is set up, and the folder must exist as a
    // directory at this moment.
    if (folder.isEmpty() || notifyFilter == 0 || !handler)
        return ERROR_INVALID_PARAMETER;
    struct stat st {};
    if (stat(QFile::encodeName(folder).constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        return ERROR_BAD_PATHNAME;
    if (watchSubtree)
        return ERROR_NOT_SUPPORTED; // the kernel watches one folder, not its sub-folders

    std::lock_guard lock(m_lock);
    SweepEnded();
    // An existing watch of exactly the same folder text is stopped and freed first.
    UnwatchDirectory(folder);
    // The port is made on first use and kept until UnwatchAllDirectories.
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
            // A system_error carrying code 0 is reported as ERROR_NO_MORE_THREADS.
            return e.code().value() ? WinErrorFromErrno(e.code().value()) : ERROR_NO_MORE_THREADS;
        }
    }

    const DWORD error = Ask(watch.get(), FolderWatchInfo::kStartAsked) == FolderWatchInfo::kWatching
        ? ERROR_SUCCESS
        : watch->m_dwError; // refused: the worker has let go, and the record goes here
    watch->m_pSink->OnWatchStarted(error, folder);
    if (error != ERROR_SUCCESS)
        return error;

    handler->AttachMonitor(this);
    // Slots emptied by Forget are reused before the vector grows.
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
    // The vector is cleared only after every slot is freed. Then the null request ends Serve, and
    // the join waits for it before the port is destroyed.
    m_watches.clear();
    EndWorker();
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
        // Every watch whose sink still holds this handler is stopped, not only the first.
        if (m_watches[slot] && m_watches[slot]->m_pSink->GetHandler() == handler) {
            StopWatch(m_watches[slot]);
            Forget(slot);
            removed = TRUE;
        }
    }
    return removed;
}

// Asks the worker to start or stop a watch and waits for its answer, which it returns. A watch
// whose folder went is not asked: the worker has let go of it already.
int CFolderMonitor::Ask(FolderWatchInfo* watch, int request)
{
    std::unique_lock lock(m_requestLock);
    if (watch->m_nState == FolderWatchInfo::kEnded)
        return FolderWatchInfo::kEnded;
    // The requested state is also the request itself: ServeRequests reads it back to choose
    // between start and stop.
    watch->m_nState = request;
    m_requests.push_back(watch);
    m_hPort->Wake();
    // The predicate ignores spurious wake-ups; the wait ends only once the worker has replaced the
    // requested state.
    m_answered.wait(lock, [&] { return watch->m_nState != request; });
    return watch->m_nState;
}

int CFolderMonitor::StateOf(const FolderWatchInfo* watch)
{
    std::lock_guard lock(m_requestLock);
    return watch->m_nState;
}

void CFolderMonitor::EndWorker()
{
    std::lock_guard lock(m_requestLock);
    m_requests.push_back(nullptr);
    m_hPort->Wake();
}

void CFolderMonitor::StopWatch(FolderWatchInfo* watch)
{
    // The handler hears of the stop only when the worker closed the watch. A watch that already
    // ended got a read error instead.
    if (Ask(watch, FolderWatchInfo::kStopAsked) == FolderWatchInfo::kClosed)
        watch->m_pSink->OnWatchStopped(watch->m_strDir);
}

void CFolderMonitor::Forget(std::size_t slot)
{
    // Clearing the slot before the delete leaves a null that loops skip and WatchDirectory reuses.
    FolderWatchInfo* watch = std::exchange(m_watches[slot], nullptr);
    if (CFolderChangeHandler* handler = watch->m_pSink->GetHandler())
        handler->DetachMonitor();
    delete watch;
}

void CFolderMonitor::SweepEnded()
{
    for (std::size_t slot = 0; slot < m_watches.size(); ++slot) {
        if (m_watches[slot] && StateOf(m_watches[slot]) == FolderWatchInfo::kEnded)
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
    WatchesByKernelWatch byWatch;
    std::vector<DirNotice> notices;
    for (;;) {
        // Requests are served before notices are taken, so a watch started or stopped just now is
        // already mapped or unmapped.
        m_hPort->Wait(std::chrono::milliseconds(-1));
        if (!ServeRequests(byWatch))
            return;
        notices.clear();
        m_hPort->Take(notices);
        for (const DirNotice& notice : notices) {
            const auto it = byWatch.find(notice.wd);
            if (it == byWatch.end())
                continue;
            if (notice.change == DirChange::Gone || notice.change == DirChange::Unmounted) {
                // Gone becomes ERROR_PATH_NOT_FOUND and Unmounted becomes ERROR_NOT_READY. Every
                // record on the descriptor is ended and the descriptor is unmapped.
                EndWatches(it->second, notice.change == DirChange::Gone ? ERROR_PATH_NOT_FOUND : ERROR_NOT_READY);
                byWatch.erase(it);
                continue;
            }
            for (FolderWatchInfo* watch : it->second)
                Dispatch(watch, notice);
        }
    }
}

bool CFolderMonitor::ServeRequests(WatchesByKernelWatch& byWatch)
{
    std::deque<FolderWatchInfo*> requests;
    {
        std::lock_guard lock(m_requestLock);
        // The swap takes the whole queue at once, so callers can queue more while these are served
        // outside the lock.
        requests.swap(m_requests);
    }
    for (FolderWatchInfo* watch : requests) {
        if (!watch)
            return false;
        // Any other state, such as a record already answered, is passed over.
        const int request = StateOf(watch);
        if (request == FolderWatchInfo::kStartAsked)
            Start(watch, byWatch);
        else if (request == FolderWatchInfo::kStopAsked)
            Stop(watch, byWatch);
    }
    return true;
}

void CFolderMonitor::Start(FolderWatchInfo* watch, WatchesByKernelWatch& byWatch)
{
    const int wd = m_hPort->Add(watch->m_strDirBytes);
    // A negative result is the errno negated.
    if (wd < 0) {
        Answer(watch, FolderWatchInfo::kRefused, WinErrorFromErrno(-wd));
        return;
    }
    watch->m_hDir = wd;
    // Each descriptor keeps a list of records, since more than one record may be given the same
    // descriptor.
    byWatch[wd].push_back(watch);
    Answer(watch, FolderWatchInfo::kWatching);
}

void CFolderMonitor::Stop(FolderWatchInfo* watch, WatchesByKernelWatch& byWatch)
{
    // If EndWatches already removed the kernel watch, m_hDir is -1 and the stop is only answered.
    if (watch->m_hDir >= 0) {
        auto& list = byWatch[watch->m_hDir];
        std::erase(list, watch);
        if (list.empty())
            byWatch.erase(watch->m_hDir);
        m_hPort->Remove(watch->m_hDir);
        watch->m_hDir = -1;
    }
    Answer(watch, FolderWatchInfo::kClosed);
}

// The worker's answers. Signalled under the lock, so that the waiter, which may free the
// record as soon as it sees the answer, cannot do so before the worker is done with it.
void CFolderMonitor::Answer(FolderWatchInfo* watch, int state, DWORD error)
{
    std::lock_guard lock(m_requestLock);
    watch->m_nState = state;
    watch->m_dwError = error;
    m_answered.notify_all();
}

// The folder of these watches went: each handler hears why, and each watch ends. One that is
// being stopped meanwhile keeps its state: the stop request answers it.
void CFolderMonitor::EndWatches(std::vector<FolderWatchInfo*>& watches, DWORD error)
{
    for (FolderWatchInfo* watch : watches) {
        // The read error is reported while the record is still valid. The state changes last,
        // under the lock, because SweepEnded may free the record once it sees kEnded.
        m_hPort->Remove(watch->m_hDir);
        watch->m_hDir = -1;
        watch->m_pSink->OnReadDirectoryChangesError(error, watch->m_strDir);
        std::lock_guard lock(m_requestLock);
        if (watch->m_nState == FolderWatchInfo::kWatching)
            watch->m_nState = FolderWatchInfo::kEnded; // the last touch: the caller frees it
    }
}

void CFolderMonitor::Dispatch(FolderWatchInfo* watch, const DirNotice& notice)
{
    if (!Wanted(watch->m_dwNotifyFilter, notice))
        return;
    CFolderChangeSink* sink = watch->m_pSink;
    // The current folder is recorded before the notification it belongs to.
    sink->SetCurrentFolder(watch->m_strDir);
    const QString path = JoinPath(watch->m_strDir, notice.name);
    switch (notice.change) {
    case DirChange::Added: sink->OnFileAdded(path); break;
    case DirChange::Removed: sink->OnFileRemoved(path); break;
    case DirChange::Written:
    // Writes and attribute changes both reach the sink as modifications.
    case DirChange::Attributes: sink->OnFileModified(path); break;
    case DirChange::Renamed: sink->OnFileNameChanged(path, JoinPath(watch->m_strDir, notice.newName)); break;
    case DirChange::Gone:
    case DirChange::Unmounted: break;
    }
}
