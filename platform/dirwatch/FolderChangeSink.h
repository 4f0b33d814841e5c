#pragma once
// The receiving side of one watch. The monitor's worker calls the sink's notification
// operations; each makes a CFolderEvent and hands it to the sink's deliverer, which brings it
// to the thread that made the watch (or delivers it at once without window delivery). There
// the sink filters it and calls the real handler.
//
// Lifetime: the watch record holds the sink, and every event on its way holds it too, so an
// event that arrives after its watch was stopped finds a sink without handler and is dropped.

#include "platform/dirwatch/FolderChangeHandler.h"

#include <QStringList>

#include <memory>

class CFolderChangeSink;
class FolderEventDeliverer;

// Filter flags of a sink.
constexpr DWORD FOLDER_FILTER_NO_PATTERNS = 0x01;      // skip the include and exclude tests
constexpr DWORD FOLDER_FILTER_RELATIVE = 0x04;         // match the path below the watched folder
constexpr DWORD FOLDER_FILTER_NAME_ONLY = 0x08;        // match the file name alone; wins over 0x04
constexpr DWORD FOLDER_FILTER_ASK_FIRST = 0x10;        // ask the handler before the pattern tests
constexpr DWORD FOLDER_FILTER_NEVER_ASK = 0x20;        // never ask the handler
constexpr DWORD FOLDER_FILTER_NO_START_EVENTS = 0x40;  // do not deliver watch-started events
constexpr DWORD FOLDER_FILTER_NO_STOP_EVENTS = 0x80;   // do not deliver watch-stopped events

// One change on its way from the worker to the handler.
struct CFolderEvent {
    CFolderEvent(CFolderChangeSink* sink, int kind, const QString& path);
    ~CFolderEvent();
    CFolderEvent(const CFolderEvent&) = delete;
    CFolderEvent& operator=(const CFolderEvent&) = delete;

    CFolderChangeSink* m_pSink;   // holds a reference
    int m_nKind;                  // a FolderEventKind
    QString m_pszPath;            // the file (the old path of a rename), or the folder
    QString m_pszNewPath;         // the new path of a rename; null otherwise
    DWORD m_dwError = 0;          // read errors and watch starts
    int m_nPrefixLen = 0;         // the sink's prefix length when the event was made
};

// A pattern list: pieces between ";" with empty ones dropped, so "*.jpg;" is one pattern.
QStringList SplitFolderPatterns(const QString& list);
// "?" matches any one character, "*" any run of characters; case-sensitive; the whole name.
bool MatchFolderPattern(QStringView name, QStringView pattern);

class CFolderChangeSink : public CFolderChangeHandler {
public:
    // Takes a reference to `handler`.
    CFolderChangeSink(CFolderChangeHandler* handler, BOOL useWindow, const QString& include,
                      const QString& exclude, DWORD filterFlags);
    ~CFolderChangeSink() override;

    void OnFileAdded(const QString& path) override;
    void OnFileRemoved(const QString& path) override;
    void OnFileNameChanged(const QString& oldPath, const QString& newPath) override;
    void OnFileModified(const QString& path) override;
    void OnReadDirectoryChangesError(DWORD error, const QString& folder) override;
    // The start and the end of a watch are reported by the thread that starts or stops it, once
    // the worker has answered, and delivered there at once: the worker never waits for anyone
    // to handle them, and a failed start still reaches the handler before its watch is freed.
    void OnWatchStarted(DWORD error, const QString& folder) override;
    void OnWatchStopped(const QString& folder) override;
    BOOL OnFilterNotification(int kind, const QString& path, const QString* newPath) override;
    void SetCurrentFolder(const QString& folder) override;

    // With FOLDER_FILTER_RELATIVE: the length of the watched folder's text and its separator.
    void SetPrefix(const QString& folder);
    // Lets go of the real handler (dropping the reference); later events are dropped.
    void DetachHandler();
    CFolderChangeHandler* GetHandler() const { return m_pHandler; }

    // Filters the event, calls the real handler, and frees the event.
    void Deliver(CFolderEvent* event);

    using BeepProc = void (*)(UINT type);
    // What answers a handler's failure to take a watch-stopped event (two beeps): the
    // application installs its own at start-up; none at first.
    static void SetBeepProc(BeepProc proc);

private:
    bool Passes(const CFolderEvent& event) const;
    bool PatternsPass(const QString& text) const;
    void Hand(CFolderEvent* event);
    void Call(const CFolderEvent& event);

    std::unique_ptr<FolderEventDeliverer> m_pDeliverer;
    CFolderChangeHandler* m_pHandler;
    DWORD m_dwFilterFlags;
    int m_nPrefixLen = 0;
    QStringList m_include;
    QStringList m_exclude;
};
