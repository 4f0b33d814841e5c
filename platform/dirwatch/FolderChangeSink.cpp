/*
 * Implements the sink that stands between the monitor's worker and a real handler, together with
 * the pattern-list helpers. Each change from the worker becomes a CFolderEvent holding a sink
 * reference and goes through Hand to the deliverer. Watch start and stop events skip the deliverer
 * and go straight to Deliver. Deliver owns the event, drops it once the handler is detached, and
 * otherwise runs Passes before Call dispatches by kind.
 */
#include "platform/dirwatch/FolderChangeSink.h"

#include "platform/dirwatch/FolderEventDeliverer.h"

#include <atomic>

namespace {

std::atomic<CFolderChangeSink::BeepProc> g_beep{nullptr};

constexpr UINT kSimpleBeep = 0xFFFF;

} // namespace

CFolderEvent::CFolderEvent(CFolderChangeSink* sink, int kind, const QString& path)
    : m_pSink(sink), m_nKind(kind), m_pszPath(path)
{
    // The event keeps its sink alive until it is freed, so a late event still finds a sink to drop
    // it on.
    m_pSink->AddRef();
}

CFolderEvent::~CFolderEvent()
{
    m_pSink->Release();
}

QStringList SplitFolderPatterns(const QString& list)
{
    // For example, "*.jpg;;*.png" gives two patterns, while an empty string gives none, which
    // PatternsPass treats as no restriction.
    return list.split(QLatin1Char(';'), Qt::SkipEmptyParts);
}

bool MatchFolderPattern(QStringView nameView, QStringView patternView)
{
    // Compared by code point, so that "?" takes a character outside the basic plane whole.
    const QList<uint> name = nameView.toUcs4();
    const QList<uint> pattern = patternView.toUcs4();
    qsizetype n = 0;
    qsizetype p = 0;
    qsizetype star = -1; // position of the last "*" met
    qsizetype mark = 0;  // where the name stood when it was met
    // This is a scan that backtracks only to the last star. For name "ab.jpg" and pattern "*.jpg",
    // the star first takes nothing and '.' fails against 'a'. The star then takes "a", then "ab",
    // after which ".jpg" matches to the end.
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            mark = n;
        } else if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == name[n])) {
            ++n;
            ++p;
        } else if (star >= 0) {
            // Let the last "*" take one more character and try again from behind it.
            p = star + 1;
            n = ++mark;
        } else {
            return false;
        }
    }
    // Trailing stars may match nothing, so "a*" accepts "a".
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

CFolderChangeSink::CFolderChangeSink(CFolderChangeHandler* handler, BOOL useWindow, const QString& include,
                                     const QString& exclude, DWORD filterFlags)
    : m_pDeliverer(std::make_unique<FolderEventDeliverer>(useWindow != FALSE)),
      m_pHandler(handler),
      m_dwFilterFlags(filterFlags),
      m_include(SplitFolderPatterns(include)),
      m_exclude(SplitFolderPatterns(exclude))
{
    // The handler may be null; the sink then holds no reference, and Deliver drops every event.
    if (m_pHandler)
        m_pHandler->AddRef();
}

CFolderChangeSink::~CFolderChangeSink()
{
    DetachHandler();
}

void CFolderChangeSink::SetBeepProc(BeepProc proc)
{
    g_beep = proc;
}

void CFolderChangeSink::SetPrefix(const QString& folder)
{
    // For watched folder "/pics" the length is 6: five characters plus the separator. "/pics/"
    // also gives 6, so "/pics/a.jpg" is matched as "a.jpg". Without the relative flag the length
    // stays 0.
    m_nPrefixLen = 0;
    if (m_dwFilterFlags & FOLDER_FILTER_RELATIVE)
        m_nPrefixLen = static_cast<int>(folder.size()) + (folder.endsWith(QLatin1Char('/')) ? 0 : 1);
}

void CFolderChangeSink::DetachHandler()
{
    // The pointer is cleared before the release, so a later call or the destructor releases
    // nothing more.
    if (CFolderChangeHandler* handler = std::exchange(m_pHandler, nullptr))
        handler->Release();
}

void CFolderChangeSink::SetCurrentFolder(const QString& folder)
{
    // The folder is forwarded to the handler at once, on the worker thread, not through the
    // deliverer.
    CFolderChangeHandler::SetCurrentFolder(folder);
    if (m_pHandler)
        m_pHandler->SetCurrentFolder(folder);
}

void CFolderChangeSink::Hand(CFolderEvent* event)
{
    // The event keeps the prefix length from the moment the change was reported.
    event->m_nPrefixLen = m_nPrefixLen;
    m_pDeliverer->Post(event);
}

void CFolderChangeSink::OnFileAdded(const QString& path)
{
    Hand(new CFolderEvent(this, kFolderFileAdded, path));
}

void CFolderChangeSink::OnFileRemoved(const QString& path)
{
    Hand(new CFolderEvent(this, kFolderFileRemoved, path));
}

void CFolderChangeSink::OnFileModified(const QString& path)
{
    Hand(new CFolderEvent(this, kFolderFileModified, path));
}

void CFolderChangeSink::OnFileNameChanged(const QString& oldPath, const QString& newPath)
{
    auto* event = new CFolderEvent(this, kFolderFileRenamed, oldPath);
    event->m_pszNewPath = newPath;
    Hand(event);
}

void CFolderChangeSink::OnReadDirectoryChangesError(DWORD error, const QString& folder)
{
    auto* event = new CFolderEvent(this, kFolderReadError, folder);
    event->m_dwError = error;
    Hand(event);
}

void CFolderChangeSink::OnWatchStarted(DWORD error, const QString& folder)
{
    if (m_dwFilterFlags & FOLDER_FILTER_NO_START_EVENTS)
        return;
    auto* event = new CFolderEvent(this, kFolderWatchStarted, folder);
    event->m_dwError = error;
    // Start and stop events bypass Hand, so they copy the prefix here and are delivered on the
    // calling thread.
    event->m_nPrefixLen = m_nPrefixLen;
    Deliver(event);
}

void CFolderChangeSink::OnWatchStopped(const QString& folder)
{
    if (m_dwFilterFlags & FOLDER_FILTER_NO_STOP_EVENTS)
        return;
    auto* event = new CFolderEvent(this, kFolderWatchStopped, folder);
    event->m_nPrefixLen = m_nPrefixLen;
    Deliver(event);
}

BOOL CFolderChangeSink::OnFilterNotification(int, const QString&, const QString*)
{
    return TRUE;
}

bool CFolderChangeSink::PatternsPass(const QString& text) const
{
    const auto matches = [&text](const QStringList& patterns) {
        for (const QString& pattern : patterns) {
            if (MatchFolderPattern(text, pattern))
                return true;
        }
        return false;
    };
    const bool included = m_include.isEmpty() || matches(m_include);
    // An empty include list passes everything, and the exclude list is tested only when it has
    // patterns. With include "*.jpg" and exclude "tmp*", "a.jpg" passes, while "tmp1.jpg" and
    // "a.png" fail.
    return included && !(!m_exclude.isEmpty() && matches(m_exclude));
}

bool CFolderChangeSink::Passes(const CFolderEvent& event) const
{
    const DWORD flags = m_dwFilterFlags;
    if ((flags & FOLDER_FILTER_NO_PATTERNS) && (flags & FOLDER_FILTER_NEVER_ASK))
        return true;
    // Read errors and watch start and stop events are never filtered.
    if (event.m_nKind >= kFolderReadError)
        return true;
    const bool renamed = event.m_nKind == kFolderFileRenamed;
    const QString* newPath = renamed ? &event.m_pszNewPath : nullptr;
    const bool asks = !(flags & FOLDER_FILTER_NEVER_ASK);
    if (asks && (flags & FOLDER_FILTER_ASK_FIRST)
        && !m_pHandler->OnFilterNotification(event.m_nKind, event.m_pszPath, newPath))
        return false;

    qsizetype offset = 0;
    // Name-only wins over relative. For "/pics/sub/a.jpg" the offset is 10, so "a.jpg" is matched.
    // A path without '/' gives offset 0 and is matched whole.
    if (flags & FOLDER_FILTER_NAME_ONLY)
        offset = event.m_pszPath.lastIndexOf(QLatin1Char('/')) + 1;
    else if (flags & FOLDER_FILTER_RELATIVE)
        offset = event.m_nPrefixLen;
    // A rename passes if either its old or its new name matches, so moving a file into or out of
    // the pattern set is still reported.
    const bool patterns = (flags & FOLDER_FILTER_NO_PATTERNS)
        || PatternsPass(event.m_pszPath.mid(offset))
        || (renamed && PatternsPass(event.m_pszNewPath.mid(offset)));
    if (!patterns)
        return false;
    // Without ask-first, the handler is asked only after the patterns have accepted the event.
    if (asks && !(flags & FOLDER_FILTER_ASK_FIRST))
        return m_pHandler->OnFilterNotification(event.m_nKind, event.m_pszPath, newPath) != FALSE;
    return true;
}

void CFolderChangeSink::Call(const CFolderEvent& event)
{
    switch (event.m_nKind) {
    case kFolderFileAdded: m_pHandler->OnFileAdded(event.m_pszPath); break;
    case kFolderFileRemoved: m_pHandler->OnFileRemoved(event.m_pszPath); break;
    case kFolderFileModified: m_pHandler->OnFileModified(event.m_pszPath); break;
    case kFolderFileRenamed: m_pHandler->OnFileNameChanged(event.m_pszPath, event.m_pszNewPath); break;
    case kFolderReadError: m_pHandler->OnReadDirectoryChangesError(event.m_dwError, event.m_pszPath); break;
    case kFolderWatchStarted: m_pHandler->OnWatchStarted(event.m_dwError, event.m_pszPath); break;
    case kFolderWatchStopped: m_pHandler->OnWatchStopped(event.m_pszPath); break;
    default: break;
    }
}

void CFolderChangeSink::Deliver(CFolderEvent* event)
{
    // The event is owned from the start, so it and its sink reference are freed on every return
    // path, including an exception.
    const std::unique_ptr<CFolderEvent> owned(event);
    if (!m_pHandler)
        return; // the watch has been stopped
    try {
        if (Passes(*event))
            Call(*event);
    } catch (...) {
        // A handler's failure ends here quietly; one that cannot take the end of its watch is
        // told by two beeps.
        if (event->m_nKind == kFolderWatchStopped) {
            if (const BeepProc beep = g_beep.load()) {
                beep(kSimpleBeep);
                beep(kSimpleBeep);
            }
        }
    }
}
