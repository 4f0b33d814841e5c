#pragma once
// The freedesktop side of the program's file-type associations and folder verbs: a desktop
// entry for opening (and editing) pictures, one for browsing folders and drives, and their
// lines in the user's mimeapps.list, all in the user's applications folder
// ($XDG_DATA_HOME/applications); system folders are never touched.
//
// The registry store is what the program reads back; this side only mirrors it, so each
// write is computed from the whole wanted state and is idempotent. Other programs' entries in
// mimeapps.list are kept: ours go in front of a type's list when we handle it and are taken
// out again when we stop, which leaves the former handler in first place.

#include <QString>
#include <QStringList>

struct DesktopAssocState {
    QString exePath;
    QStringList openMimeTypes;     // types the open and edit verbs handle
    bool folderVerb = false;       // browse-with on folders (inode/directory)
    bool driveVerb = false;        // browse-with on drives (inode/mount-point)
    QString openName;              // the verbs' texts
    QString editName;
    QString browseName;
};

class CDesktopAssoc {
public:
    CDesktopAssoc() = delete;

    static inline const QString kOpenDesktopId = QStringLiteral("lumrixviewer.desktop");
    static inline const QString kBrowseDesktopId = QStringLiteral("lumrixviewer-browse.desktop");
    static inline const QString kFolderMimeType = QStringLiteral("inode/directory");
    static inline const QString kDriveMimeType = QStringLiteral("inode/mount-point");

    // $XDG_DATA_HOME/applications.
    static QString ApplicationsFolder();
    static QString MimeAppsListPath();

    // The MIME type the desktop gives files with this extension (".jpg"); empty when it knows
    // none.
    static QString MimeTypeForExtension(const QString& extension);

    // An Exec line's program part: the path in double quotes with the characters the desktop
    // entry format reserves escaped, so that any path runs as itself.
    static QString QuoteExecArgument(const QString& path);

    // Writes or removes the two desktop entries and updates mimeapps.list to match `state`.
    // False when a file could not be written; what was written stays consistent.
    static bool Write(const DesktopAssocState& state);
};
