#pragma once
// Puts the encoded bytes of a picture into its file without ever losing what was there. The
// bytes are complete before anything is written. A new or replaced file is written under a
// temporary name beside the target and renamed over it when whole, keeping the target's mode.
// A file with several hard links, or one in a folder that takes no new files, is written in
// place instead, so that every link sees the new picture; its space is reserved first, so a
// full disk fails the save before the old contents are touched. A read-only file is never
// replaced. Every failure names the system's cause and the file.

#include "platform/wintypes/WinTypes.h"

#include <filesystem>
#include <string>
#include <vector>

class FileSaver {
public:
    // False with the reason in `error` ("Can't write file (<cause>): <path>").
    static bool Write(const std::filesystem::path& path, const std::vector<BYTE>& bytes, std::string& error);

private:
    static bool WriteBeside(const std::filesystem::path& path, const std::vector<BYTE>& bytes, std::string& error,
                            bool& folderRefused);
    static bool WriteInPlace(const std::filesystem::path& path, const std::vector<BYTE>& bytes, std::string& error);
};
