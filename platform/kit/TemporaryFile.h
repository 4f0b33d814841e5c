#pragma once
// The temporary file a writer fills beside the file it will replace. A named temporary carries
// a mark (an extended attribute) from its creation until it is sealed to take its final name,
// and its writer holds a lock on it until then, so a cleaner removes only a file that is
// provably a temporary of ours whose writer died: never a user's file of a like name, nor one
// of a writer that still runs, in another PID namespace, or on another machine sharing the
// folder, where the writer's pid says nothing. The lock belongs to the open file, not the
// process, and is taken on a file open for writing, so it holds where the file system keeps
// locks as NFS does. Where the file system has unnamed files, the temporary has no name at all
// until it is complete.

#include <string>

#include <sys/types.h>

class TemporaryFile {
public:
    // Makes a new file from `pattern`, whose last six characters "XXXXXX" become unique ones,
    // created with `mode` under the umask, locked and marked. Where the file system has unnamed
    // files it is marked before it has a name, so no kill leaves it named and unmarked. The
    // open descriptor (closed on exec), or -1 with errno.
    static int CreateNamed(std::string& pattern, mode_t mode = 0600);
    // Locks and marks the file new on `fd`, opened for writing and made by the caller under its
    // own name; false when a cleaner took it for a leftover in the moment before the lock (the
    // caller closes it and tries another name).
    static bool Claim(int fd);
    // An unnamed file in `folder`, created with `mode` under the umask, locked; -1 with errno
    // set when it cannot be made there (some file systems have none).
    static int CreateUnnamed(const std::string& folder, mode_t mode);
    // Gives the unnamed file on `fd` the name `path`, which must not exist; false with errno.
    static bool Link(int fd, const std::string& path);
    // Drops the mark of the complete, synced temporary on `fd` just before it takes its final
    // name, so the file it becomes carries none; before its mode is set, which may take the
    // right to. False with errno.
    static bool Unmark(int fd);
    // Removes the temporary at `path` when it carries the mark and no live writer holds it;
    // true when removed.
    static bool RemoveIfAbandoned(const std::string& path);
    // Whether a live process holds the lock of the file open on `fd`.
    static bool HeldByAnother(int fd);
    // Takes the lock of the file open for writing on `fd`: 0, or the error number
    // (EWOULDBLOCK when another holds it).
    static int Lock(int fd);
    // Makes the names in `folder` last through a crash, as after a temporary took its final
    // name: 0 or the error number. A file system that cannot sync a folder (EINVAL), or a
    // folder this user may not read, keeps its names as well as it can anyway.
    static int SyncFolder(const std::string& folder);
};
