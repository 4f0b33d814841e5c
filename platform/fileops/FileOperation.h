#pragma once
// Copying, moving, deleting and renaming the files and folders the user picked. Nothing is
// lost on the way:
// - a file is copied under a temporary name beside its target, synced, and renamed into place
//   only when the whole copy is written, so a failed or cancelled copy never leaves half a
//   file or spoils the file it was to replace; what a process killed mid-copy left there goes
//   with the next operation into that folder (the temporary name holds the process's pid);
// - an existing target is replaced only when the question says so, and each target is asked
//   about once;
// - a move across file systems removes each source file only after its own copy is complete
//   and synced, its bytes and its name in the folder; when either cannot be synced the source
//   stays and the failure is reported; a source folder goes only when everything in it went;
// - the folder chosen as destination and a selected file or folder that is a symbolic link
//   are followed (a link to a picture is copied as the picture); links met inside a folder are
//   copied as links and never followed; a link that leads nowhere is reported;
// - a move or copy onto another name of the same file (a hard link), or of a link onto the
//   file it leads to, is reported, not done;
// - a rename takes a name, never a path, and never replaces another entry.

#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>

enum class OverwriteAnswer { Replace, Skip, Cancel };
// Asked for each target that exists already, with the source and the target path.
using OverwriteQuestion = std::function<OverwriteAnswer(const QString& source, const QString& target)>;

// Where a running operation stands.
struct FileOpProgress {
    QString current;   // the entry being handled
    qint64 bytesDone = 0, bytesTotal = 0;
    int filesDone = 0, filesTotal = 0;
};

// How an operation asks, reports and learns that it should stop. All are called on the thread
// that runs the operation.
struct FileOpHooks {
    OverwriteQuestion ask = nullptr;   // null skips every existing target
    std::function<void(const FileOpProgress&)> progress = nullptr;   // after each block and each entry
    // Polled between blocks: when set, a file being copied is removed (its source kept) and
    // nothing further is touched.
    const std::atomic<bool>* cancel = nullptr;
};

enum class FileOpKind { Copy, Move, Delete };

struct FileOpResult {
    FileOpKind kind = FileOpKind::Copy;
    int done = 0;            // sources handled whole
    int skipped = 0;         // sources left alone, wholly or in part, because the user said so
    bool cancelled = false;  // the user stopped; later sources were not touched
    QStringList failed;      // sources that could not be handled (and so were kept)
    QString error;           // what went wrong with the first of them
    // Files (links among them) under the sources, and how many of them were copied, moved or
    // deleted: a folder stopped half-way counts the files that went.
    int filesTotal = 0, filesDone = 0;

    bool Succeeded() const { return failed.isEmpty(); }
    // The files left where they were (for a copy: not copied).
    int FilesLeft() const { return filesTotal > filesDone ? filesTotal - filesDone : 0; }
};

// Copies each source (file or folder) into `folder` under its own name.
FileOpResult CopyFiles(const QStringList& sources, const QString& folder, const FileOpHooks& hooks);
// Moves each source into `folder` under its own name; a folder that exists there already is
// merged, file by file.
FileOpResult MoveFiles(const QStringList& sources, const QString& folder, const FileOpHooks& hooks);
// Deletes each path: into the user's trash (the freedesktop Trash under $XDG_DATA_HOME, with
// its .trashinfo record, so file managers can restore it; a move there stopped or failed part
// way keeps the record of what went), or for good. Only `progress` and `cancel` of the hooks
// are used.
FileOpResult DeleteFiles(const QStringList& paths, bool toTrash, const FileOpHooks& hooks = {});

// Tests: a pause after each block a copy writes, so that a copy can be watched and stopped.
void SetCopyBlockPauseForTesting(int milliseconds);

// False for a name that is no name of an entry in a folder: empty, "." or "..", or holding
// "/" or NUL (so a name typed by the user never leads out of the folder).
bool IsUsableNewName(const QString& name);
// Renames `path` to `newName` in the same folder. False with `error` set when the name is not
// usable, another entry has that name, or the rename failed; the entry then keeps its name.
// Renaming to the same name does nothing and succeeds.
bool RenameEntry(const QString& path, const QString& newName, QString* error);
