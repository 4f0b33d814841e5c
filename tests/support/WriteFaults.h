#pragma once
// Faults of a disk and a file system, for one file while an object lives: the first write that
// changes the file's first bytes writes half of them and then the process is killed, or it
// writes half and the next write fails for space (as on a copy-on-write file system, where a
// reservation made before did not reserve), and may not even be cut to nothing then; or the
// first write into any other file writes
// half and the process is killed (as while a copy of the file is made); or the process is
// killed at its first change of a file's mode; or, for any file, whole-file locks behave as
// NFS keeps them, as locks of the process that a second lock of the same process replaces.
// This test program defines pwrite, ftruncate, fchmod and flock (WriteFaults.cpp), so the code linked
// into it calls the definitions there; every other call goes on to the C library's.

#include <filesystem>

namespace lxtest {

class WriteFaults {
public:
    enum class Fault {
        KilledAtFirstBytes,
        NoSpaceAfterFirstBytes,
        NoSpaceEvenToEmpty,
        KilledWritingAnotherFile,
        KilledAtFirstModeChange,
        LocksOfTheProcess
    };

    explicit WriteFaults(Fault fault, const std::filesystem::path& file = {});
    ~WriteFaults();
    WriteFaults(const WriteFaults&) = delete;
    WriteFaults& operator=(const WriteFaults&) = delete;
};

} // namespace lxtest
