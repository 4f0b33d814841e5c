#pragma once
// What the lists ask of the desktop shell: a file's type name, display name and icon, and the
// special folders. Type names come from the MIME database, matched by the name's extension
// only so that no file is opened; icons are kept in one registry per process that stands for
// the system's small (16) and large (32) icon lists: an index means the same in both.

#include <QPixmap>
#include <QString>

// The MIME database's description of the name's type; folders (by the file system) get the
// folder type's description.
QString GetShellTypeName(const QString& path);
// The name shown for a path: its last component, or the path itself for the root.
QString GetShellDisplayName(const QString& path);
// Index of the path's icon in the process's icon registry (registered on first use).
int GetShellIconIndex(const QString& path);

// The icon registry. Any thread may register and look up; pixmaps are made on demand by the
// user-interface thread, from the icon theme or, lacking that, from drawn fallbacks.
class CShellIconRegistry {
public:
    static constexpr int kSmall = 16;
    static constexpr int kLarge = 32;

    static CShellIconRegistry& Instance();
    // Index of the icon with this theme name, registering it when new.
    int IndexOf(const QString& iconName, bool folder);
    int GetCount() const;
    // The icon at `size` pixels square; an unknown index gives the generic file icon.
    QPixmap GetIcon(int index, int size) const;
};

// Special folders of the classic shell ids the program uses.
enum ShellFolder {
    CSIDL_DESKTOP = 0x0000,
    CSIDL_PERSONAL = 0x0005,
    CSIDL_MYPICTURES = 0x0027,
    CSIDL_WINDOWS = 0x0024,
    CSIDL_APPDATA = 0x001A,
};
// The folder standing for the id (pictures, documents, desktop, the application's data
// folder for the Windows folder and the application data); empty for other ids.
QString GetSpecialFolderPath(int csidl);
