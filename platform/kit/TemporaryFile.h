#pragma once
// The temporary file a writer fills beside the file it will replace. The writer holds a lock
// on it from its creation until it has taken the final name, so any process tells a live
// writer's temporary from one a killed writer left: in another PID namespace, or on another
// machine sharing the folder, where the writer's pid says nothing. Where the file system has
// unnamed files, the temporary has no name at all until it is complete.

#include <string>

#include <sys/types.h>

class TemporaryFile {
public:
    // Makes a new file from `pattern`, whose last six characters "XXXXXX" become unique ones
    // (mode 0600), and locks it. The open descriptor (closed on exec), or -1 with errno set.
    static int CreateNamed(std::string& pattern);
    // Locks the file new on `fd`, made by the caller under its own name; false when a cleaner
    // took it for a leftover in the moment before the lock (the caller closes it and tries
    // another name).
    static bool Claim(int fd);
    // An unnamed file in `folder`, created with `mode` under the umask, locked; -1 with errno
    // set when it cannot be made there (some file systems have none).
    static int CreateUnnamed(const std::string& folder, mode_t mode);
    // Gives the unnamed file on `fd` the name `path`, which must not exist; false with errno.
    static bool Link(int fd, const std::string& path);
    // Removes the temporary at `path` unless a live writer holds it; true when removed.
    static bool RemoveIfAbandoned(const std::string& path);
    // Makes the names in `folder` last through a crash, as after a temporary took its final
    // name: 0 or the error number. A file system that cannot sync a folder (EINVAL), or a
    // folder this user may not read, keeps its names as well as it can anyway.
    static int SyncFolder(const std::string& folder);
};
