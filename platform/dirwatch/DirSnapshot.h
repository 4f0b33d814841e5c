#pragma once
// What a watched folder held when it was last looked at: each entry's name with the facts that
// change when it is replaced or written (inode, type, size, modification time). After the
// kernel's change queue overflowed, comparing a fresh scan with this tells which changes were
// lost. Names are the file system's bytes, compared exactly.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct DirEntryFacts {
    std::uint64_t inode = 0;
    std::uint64_t size = 0;
    std::int64_t mtimeNs = 0;
    bool isDir = false;
    friend bool operator==(const DirEntryFacts&, const DirEntryFacts&) = default;
};

// One difference between two snapshots.
struct DirDifference {
    enum Kind { Added, Removed, Written };
    Kind kind = Added;
    std::string name;
    bool isDir = false;
};

class DirSnapshot {
public:
    // Reads every entry of the folder. False, with the snapshot emptied, when it cannot be read.
    bool Scan(const std::string& folder);
    // Looks at one entry again: it is recorded as it is now, or dropped when it is gone.
    void Refresh(const std::string& folder, const std::string& name);

    // Entries of `now` that are new, gone or changed against `before`, in name order. An entry
    // that turned from a file into a folder or back is removed and added again.
    static std::vector<DirDifference> Compare(const DirSnapshot& before, const DirSnapshot& now);

private:
    std::map<std::string, DirEntryFacts> m_entries;
};
