#pragma once
// Directory-change notification over inotify, for one thread that serves any number of
// watched folders (not their sub-folders).
//
// - The kernel reports a rename as two halves joined by a cookie; they are paired here. A
//   "moved from" whose partner does not follow within a short hold was moved out of the folder
//   and is reported as removed; a "moved to" without a partner was moved in and is added.
//   Changes behind a held half wait with it, so that notices keep the order of the changes.
// - When the kernel's queue overflows, changes were lost: every watched folder is read again
//   and compared with what was known of it, and the differences are reported as if they had
//   been seen.
// - A folder reached through two paths is one kernel watch, counted once per Add.
// - A watched folder that is deleted or moved ends its watch with one Gone notice; one whose
//   file system is unmounted, with one Unmounted notice.
//
// Everything except Wake runs on the serving thread.

#include "platform/dirwatch/DirSnapshot.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

enum class DirChange : std::uint8_t {
    Added,       // an entry appeared: created, or moved in
    Removed,     // an entry went: deleted, or moved out
    Written,     // a file opened for writing was closed
    Attributes,  // an entry's permissions, owner or times changed
    Renamed,     // an entry was given a new name in the same folder: name -> newName
    Gone,        // the folder itself was deleted or moved away; its watch has ended
    Unmounted,   // the file system holding the folder was unmounted; its watch has ended
};

struct DirNotice {
    int wd = -1;              // the watch the change belongs to
    DirChange change = DirChange::Added;
    bool isDir = false;       // the entry is a folder
    std::string name;         // entry name inside the folder (the old name of a rename)
    std::string newName;      // the new name of a rename
};

class DirWatch {
public:
    // How long the first half of a rename waits for its second half.
    static constexpr std::chrono::milliseconds kRenameHold{100};

    DirWatch();
    ~DirWatch();
    DirWatch(const DirWatch&) = delete;
    DirWatch& operator=(const DirWatch&) = delete;

    // errno when inotify or the wake-up could not be set up; 0 when ready.
    int SetupError() const { return m_setupError; }

    // Watches a folder (a symbolic link to one is followed). Returns the watch number, or a
    // negative errno (ENOTDIR for a path that is not a folder). A folder that is watched
    // already, through whatever path, gives the same number with one more use.
    int Add(const std::string& folder);
    // One use fewer; the last use ends the watch. Unknown numbers are ignored.
    void Remove(int wd);
    // Uses of a watch; 0 when it is not watched.
    int Uses(int wd) const;

    // Ends a Wait that is in progress, or the next one. Safe from any thread.
    void Wake();
    // Blocks until the kernel has changes, Wake was called, a held rename half falls due or
    // `limit` has passed (a negative limit waits without end). True when Wake ended it.
    bool Wait(std::chrono::milliseconds limit);
    // Reads whatever the kernel has queued and appends the notices that are due, in order.
    void Take(std::vector<DirNotice>& out);

private:
    struct Watch {
        int uses = 0;
        // Entries are looked at through the path: an open descriptor would keep a deleted
        // folder alive, and its end would never be reported.
        std::string folder;
        bool gone = false;
        DirSnapshot known;
    };
    // A notice waiting its turn; a "moved from" waits for its cookie's partner until due.
    struct Pending {
        DirNotice notice;
        std::uint32_t cookie = 0;
        bool holding = false;
        std::chrono::steady_clock::time_point due;
    };

    void ReadKernel(std::vector<DirNotice>& out);
    void Handle(const struct inotify_event& ev, std::vector<DirNotice>& out);
    void EndWatch(int wd, DirChange why);
    void Overflowed(std::vector<DirNotice>& out);
    void Release(std::vector<DirNotice>& out, bool all);
    void Remember(const DirNotice& notice);

    int m_fd = -1;
    int m_wakeFd = -1;
    int m_setupError = 0;
    std::map<int, Watch> m_watches;
    std::deque<Pending> m_pending;
};
