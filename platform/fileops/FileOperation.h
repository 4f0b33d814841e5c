#pragma once
// Copying, moving, deleting and renaming the files and folders the user picked. Nothing is
// lost on the way:
// - a file is copied under a temporary name beside its target and renamed into place only
//   when the whole copy is written, so a failed copy never leaves half a file or spoils the
//   file it was to replace;
// - an existing target is replaced only when the question says so;
// - a move across file systems removes its source only after the whole copy succeeded, and a
//   failed move leaves the source where it was;
// - symbolic links inside folders are copied as links and never followed; only regular files,
//   folders and links are handled;
// - a rename takes a name, never a path, and never replaces another entry.

#include <QString>
#include <QStringList>

#include <functional>

enum class OverwriteAnswer { Replace, Skip, Cancel };
// Asked for each target that exists already, with the source and the target path.
using OverwriteQuestion = std::function<OverwriteAnswer(const QString& source, const QString& target)>;

struct FileOpResult {
    int done = 0;            // sources handled whole
    int skipped = 0;         // sources left alone after the question said so
    bool cancelled = false;  // the question said stop; later sources were not touched
    QStringList failed;      // sources that could not be handled (and so were kept)
    QString error;           // what went wrong with the first of them

    bool Succeeded() const { return failed.isEmpty(); }
};

// Copies each source (file or folder) into `folder` under its own name. A null question
// skips every existing target.
FileOpResult CopyFiles(const QStringList& sources, const QString& folder, const OverwriteQuestion& ask);
// Moves each source into `folder` under its own name.
FileOpResult MoveFiles(const QStringList& sources, const QString& folder, const OverwriteQuestion& ask);
// Deletes each path: into the user's trash (the freedesktop Trash under $XDG_DATA_HOME, with
// its .trashinfo record, so file managers can restore it), or for good.
FileOpResult DeleteFiles(const QStringList& paths, bool toTrash);

// False for a name that is no name of an entry in a folder: empty, "." or "..", or holding
// "/" or NUL (so a name typed by the user never leads out of the folder).
bool IsUsableNewName(const QString& name);
// Renames `path` to `newName` in the same folder. False with `error` set when the name is not
// usable, another entry has that name, or the rename failed; the entry then keeps its name.
// Renaming to the same name does nothing and succeeds.
bool RenameEntry(const QString& path, const QString& newName, QString* error);
