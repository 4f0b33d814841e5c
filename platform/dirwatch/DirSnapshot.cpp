/*
 * Records a folder's entries with their stat facts in a name-ordered map and compares two such
 * records. Scan reads the whole folder, Refresh keeps a single entry current between scans, and
 * Compare walks two maps side by side.
 */
#include "platform/dirwatch/DirSnapshot.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool ReadFacts(int dirFd, const char* name, DirEntryFacts& facts)
{
    struct stat st {};
    // Symbolic links are described themselves, not their targets, so a link to a folder is not a
    // folder here.
    if (fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    facts.inode = st.st_ino;
    facts.size = static_cast<std::uint64_t>(st.st_size);
    // Seconds and nanoseconds in one count: 2 s and 5 ns give 2000000005.
    facts.mtimeNs = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    facts.isDir = S_ISDIR(st.st_mode);
    return true;
}

} // namespace

bool DirSnapshot::Scan(const std::string& folder)
{
    m_entries.clear();
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // On success the DIR owns fd and closedir closes it; on failure fd is still open and must be
    // closed here.
    DIR* dir = fdopendir(fd);
    if (!dir) {
        close(fd);
        return false;
    }
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        DirEntryFacts facts;
        // An entry removed between readdir and the stat is left out.
        if (ReadFacts(fd, entry->d_name, facts))
            m_entries.emplace(name, facts);
    }
    closedir(dir);
    return true;
}

void DirSnapshot::Refresh(const std::string& folder, const std::string& name)
{
    DirEntryFacts facts;
    // A relative folder is resolved against the current directory.
    if (ReadFacts(AT_FDCWD, (folder + '/' + name).c_str(), facts))
        m_entries[name] = facts;
    else
        m_entries.erase(name);
}

std::vector<DirDifference> DirSnapshot::Compare(const DirSnapshot& before, const DirSnapshot& now)
{
    std::vector<DirDifference> out;
    auto old = before.m_entries.begin();
    auto cur = now.m_entries.begin();
    // Both maps are in name order: one merge pass finds every difference.
    while (old != before.m_entries.end() || cur != now.m_entries.end()) {
        // Names before {a, c} and now {b, c}: a < b gives Removed a, then b < c gives Added b,
        // then c is compared fact by fact.
        if (cur == now.m_entries.end() || (old != before.m_entries.end() && old->first < cur->first)) {
            out.push_back({DirDifference::Removed, old->first, old->second.isDir});
            ++old;
        } else if (old == before.m_entries.end() || cur->first < old->first) {
            out.push_back({DirDifference::Added, cur->first, cur->second.isDir});
            ++cur;
        } else {
            if (old->second.isDir != cur->second.isDir) {
                out.push_back({DirDifference::Removed, old->first, old->second.isDir});
                out.push_back({DirDifference::Added, cur->first, cur->second.isDir});
            } else if (old->second.inode != cur->second.inode
                       || (!cur->second.isDir && !(old->second == cur->second))) {
                // A folder's own times follow its contents; only its replacement counts.
                out.push_back({DirDifference::Written, cur->first, cur->second.isDir});
            }
            ++old;
            ++cur;
        }
    }
    return out;
}
