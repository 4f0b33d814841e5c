#pragma once
// A disk that cannot write back, for one folder: while an object lives, fsync fails with EIO
// for that folder itself or for the files in it, as it does when the kernel could not write
// what it held. This test program defines fsync (FailingSync.cpp), so the file operations
// linked into it call the definition here; every other call goes on to the C library's.

#include <filesystem>

namespace lxtest {

class FailingSync {
public:
    enum class Of { Folder, FilesIn };

    FailingSync(const std::filesystem::path& folder, Of what);
    ~FailingSync();
    FailingSync(const FailingSync&) = delete;
    FailingSync& operator=(const FailingSync&) = delete;

    // How many calls failed since the object was made.
    int Failures() const;
};

} // namespace lxtest
