#pragma once
// A disk that fails for one folder, as one that cannot write back or read does: while an object
// lives, fsync fails with EIO for the folder itself or for the files in it, or reading the
// folder's entries fails with EIO when it comes to one name. This test program defines fsync
// and readdir (FailingDisk.cpp), so the file operations linked into it call the definitions
// there; every other call goes on to the C library's.

#include <filesystem>
#include <string>

namespace lxtest {

class FailingDisk {
public:
    enum class Fails { SyncOfFolder, SyncOfFilesIn, ListingAtName };

    // `name` is the entry at which a listing of the folder fails (ListingAtName only).
    FailingDisk(const std::filesystem::path& folder, Fails what, const std::string& name = {});
    ~FailingDisk();
    FailingDisk(const FailingDisk&) = delete;
    FailingDisk& operator=(const FailingDisk&) = delete;

    // How many calls failed since the object was made.
    int Failures() const;
};

} // namespace lxtest
