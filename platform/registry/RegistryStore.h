#pragma once
// The registry store: the HKEY_CURRENT_USER and HKEY_CLASSES_ROOT hives of this program, each
// kept as a .reg text file ("HKEY_CURRENT_USER.reg", "HKEY_CLASSES_ROOT.reg") in the store's
// folder: $LUMRIX_CONFIG_DIR when set, else $XDG_CONFIG_HOME/Lumrix Viewer, else
// ~/.config/Lumrix Viewer. The folder is made with mode 0700 and the files with mode 0600.
//
// Every change is one transaction shared safely with other threads and other processes: take
// an exclusive lock (a ".lock" file beside the hive), read the file again when another writer
// replaced it since this process last read or wrote it (its inode, size or times differ),
// change the hive in memory, write a temporary file and rename it over the old one, so that no
// change is lost and a crash never leaves a half-written file. Reads see the last complete
// file (kept in memory while the file is unchanged). A temporary file ("<hive>.reg.tmp-XXXXXX")
// carries a mark of ours and is locked by its writer; one whose writer died mid-write is
// removed at the next write, and at a process's first read of the hive.
//
// Only a regular file of at most 16 MiB is read, opened without blocking. A file that cannot
// be read, wholly or in part (something else in its place, too large, a line that is no part
// of a store, a value cut short, keys nested deeper than the registry allows), is never
// overwritten silently: it is warned about, reads use what could be read, and the next change
// moves the file aside as "<hive>.reg.unreadable-<date>-<time>" and writes a fresh file from
// what was read.
//
// Key paths are backslash-separated below the hive ("Software\\Lumrix Viewer\\Directory");
// names ignore case. "" names a key's default value. Thread-safe.

#include "platform/registry/RegistryTree.h"

#include <functional>
#include <optional>

enum class RegHive { CurrentUser, ClassesRoot };

class RegistryStore {
public:
    RegistryStore() = delete;

    static QString Folder();
    static QString FilePath(RegHive hive);
    static QString HiveName(RegHive hive);   // "HKEY_CURRENT_USER", "HKEY_CLASSES_ROOT"

    static std::optional<RegValue> QueryValue(RegHive hive, const QString& key, const QString& name);
    static bool KeyExists(RegHive hive, const QString& key);
    static QStringList SubKeyNames(RegHive hive, const QString& key);
    static QStringList ValueNames(RegHive hive, const QString& key);
    // The whole hive as last written.
    static RegistryTree Snapshot(RegHive hive);

    // Each returns false when the store could not be written, or a name holds a control
    // character, or (for the deletions) there was nothing to delete; the file is then left
    // as it was.
    static bool SetValue(RegHive hive, const QString& key, const QString& name, const RegValue& value);
    static bool DeleteValue(RegHive hive, const QString& key, const QString& name);
    static bool CreateKey(RegHive hive, const QString& key);
    static bool DeleteKey(RegHive hive, const QString& key);

    // Several changes in one transaction. `change` edits the freshly read hive and returns
    // whether it changed anything; only then is the file written. False when the store could
    // not be read or written.
    static bool Edit(RegHive hive, const std::function<bool(RegistryTree&)>& change);
};
