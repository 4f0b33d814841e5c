#pragma once
// Puts the encoded bytes of a picture into its file without ever losing what was there. A new
// or replaced file is written into a temporary file beside the target (unnamed where the file
// system allows, so a crash leaves nothing behind) and renamed over it when whole, keeping the
// target's owner, group, mode, access ACL and the user's extended attributes; the folder is
// then synced, so the new name survives a power cut. A file with several hard links, one whose
// owner, group or attributes a new file could not take, or one in a folder that takes no new
// files, is written in place instead, so that every link sees the new picture and the file
// stays what it was; its bytes are complete before anything is written, and its old contents
// are kept in a copy beside it ("<name>.before-save", readable by the saver alone) until the
// new ones are whole and synced: a failure puts them back, and a save killed midway leaves the
// copy, which the next save of the file tells of. A symbolic link stays a link: the picture
// goes where it leads, where the system would follow the link. A read-only file is never
// replaced. Only temporaries marked as the saver's own are ever cleaned up. Every failure names
// the system's cause and the file.

#include "platform/wintypes/WinTypes.h"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

class ByteWriter;

class FileSaver {
public:
    // Writes what it is given into `out`; false when it cannot.
    using Encoder = std::function<bool(ByteWriter& out)>;

    // True when the file holds the new bytes; `message` then holds what the user should still
    // know, one line each (the folder could not be synced, an interrupted save's copy), or
    // nothing. False with the reason in `message` ("Can't write file (<cause>): <path>").
    static bool Write(const std::filesystem::path& path, const std::vector<BYTE>& bytes, std::string& message);
    // The bytes `encode` makes, written as above. They go straight into the temporary file, so
    // that a large picture is never held encoded in memory; only a file written in place is
    // encoded into memory first. False with the reason in `message`, or with `message` empty
    // when `encode` itself failed (its reason is its own).
    static bool Write(const std::filesystem::path& path, const Encoder& encode, std::string& message);

    // Whether temporary files may be unnamed where the file system has them; off, they are
    // always named, as on a file system without them.
    static void SetUnnamedTemporariesForTesting(bool allowed);

private:
    // Where a save of `requested` writes: the file a link points to, and whether in place.
    // False with the reason when the file may not be replaced; `notes` gets what the user
    // should know of it.
    static bool Target(const std::filesystem::path& requested, std::filesystem::path& path, bool& exists,
                       bool& inPlace, std::string& error, std::string& notes);
    // `saved`, with `notes` added to `message`.
    static bool Told(bool saved, const std::string& notes, std::string& message);
    // Fills the temporary file; false with errno set, 0 when the failure was not the file's.
    using Filler = std::function<bool(int fd)>;
    // Sets `inPlaceInstead` when the failure was the folder's refusal of a new file, or a new
    // file's refusal of what the old one is.
    static bool WriteBeside(const std::filesystem::path& path, const Filler& fill, std::string& error,
                            bool& inPlaceInstead);
    // Removes the temporary on `fd` (named `name`, or unnamed) after a failure whose system
    // error is `cause` (0: the encoder's own); false.
    // Writes beside the file, or in place with `inPlaceWrite` when a new file could not be
    // made or could not take what the old one is; `message` holds only the outcome's word.
    using InPlaceWrite = std::function<bool(std::string& error)>;
    static bool WriteBesideOrInPlace(const std::filesystem::path& path, const Filler& fill, bool exists,
                                     const InPlaceWrite& inPlaceWrite, std::string& message);
    static bool Abandon(int fd, const std::string& name, const std::filesystem::path& path, int cause,
                        std::string& error);
    static bool WriteInPlace(const std::filesystem::path& path, const std::vector<BYTE>& bytes, std::string& error);
    static bool EncodeInPlace(const std::filesystem::path& path, const Encoder& encode, std::string& error);
};
