#pragma once
// The freedesktop side of the program's file-type associations and folder verbs: desktop
// entries for opening and for editing pictures and one for browsing folders and drives (in
// $XDG_DATA_HOME/applications), their icons in the user's hicolor theme, and their lines in
// the user's mimeapps.list ($XDG_CONFIG_HOME, which desktops read first and write the user's
// own choices to); system folders are never touched.
//
// The registry store is what the program reads back; this side only mirrors it, so each
// write is computed from the whole wanted state and is idempotent. Other programs' entries in
// mimeapps.list are kept: ours go in front of a type's list when we handle it and are taken
// out again when we stop, which leaves the former handler in first place.

#include <QString>
#include <QStringList>

// An icon installed into the user's hicolor theme as <context>/<name>.svg.
struct DesktopIcon {
    QString context;   // "apps", "mimetypes"
    QString name;
    QString source;    // the SVG file to copy, usually a resource path
};

struct DesktopAssocState {
    QString exePath;
    QStringList openMimeTypes;     // types the open and edit verbs handle
    bool folderVerb = false;       // browse-with on folders (inode/directory)
    bool driveVerb = false;        // browse-with on drives (inode/mount-point)
    QString openName;              // the verbs' texts
    QString editName;
    QString browseName;
    QString iconName;              // the entries' Icon= line
    QList<DesktopIcon> icons;      // installed while any entry is
};

class CDesktopAssoc {
public:
    CDesktopAssoc() = delete;

    static inline const QString kOpenDesktopId = QStringLiteral("lumrixviewer.desktop");
    static inline const QString kEditDesktopId = QStringLiteral("lumrixviewer-edit.desktop");
    static inline const QString kBrowseDesktopId = QStringLiteral("lumrixviewer-browse.desktop");
    static inline const QString kFolderMimeType = QStringLiteral("inode/directory");
    static inline const QString kDriveMimeType = QStringLiteral("inode/mount-point");

    // $XDG_DATA_HOME/applications.
    static QString ApplicationsFolder();
    // $XDG_CONFIG_HOME/mimeapps.list.
    static QString MimeAppsListPath();
    // The deprecated copy in the applications folder, which older versions wrote to.
    static QString LegacyMimeAppsListPath();
    // $XDG_DATA_HOME/icons/hicolor/scalable/<context>/<name>.svg.
    static QString IconPath(const DesktopIcon& icon);

    // The desktop id the desktop opens files of `mimeType` with, as `xdg-mime query default`
    // answers; empty when there is none or xdg-mime cannot be run.
    static QString DefaultApplication(const QString& mimeType);

    // The MIME type the desktop gives files with this extension (".jpg"); empty when it knows
    // none.
    static QString MimeTypeForExtension(const QString& extension);

    // An Exec line's program part: the path, in double quotes with the characters the desktop
    // entry format reserves escaped when it holds any, so that any path runs as itself.
    static QString QuoteExecArgument(const QString& path);

    // Writes or removes the desktop entries and icons and updates mimeapps.list to match
    // `state`; our lines are taken out of the deprecated copy.
    // False when a file could not be written; what was written stays consistent.
    static bool Write(const DesktopAssocState& state);
};
