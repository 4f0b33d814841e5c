#pragma once
// What the program offers towards the desktop shell besides the application object's own
// members (declared in ViewerApp.h, defined in ShellIntegration.cpp): the file-type table, the
// row-wise association helpers and the registry writer with its error box. File lists on the
// clipboard come from platform/clipboard.

#include "platform/clipboard/ClipboardFiles.h"
#include "platform/registry/RegistryStore.h"
#include "platform/wintypes/WinTypes.h"

#include <QIcon>
#include <QString>
#include <QStringList>

// One row of the file-type table.
struct FileAssocEntry {
    int nIconIndex;        // position among the program's group icons; set when the page opens
    UINT nIconId;          // the row's group icon
    const char* szName;    // "Format" column
    const char* szDescription;
    const char* szExtensions;   // comma-separated, without dots
};

constexpr int kFileAssocEntryCount = 15;
extern FileAssocEntry g_fileAssocEntries[kFileAssocEntryCount];

// The ProgID of an extension given with its dot: "LumrixViewer 2.0.jpg".
QString FileTypeProgId(const QString& extension);
// The row's extensions, split at commas, trimmed, each with a dot in front.
QStringList FileAssocEntryExtensions(int row);

// The row's icon in the desktop's icon theme ("lumrixviewer-jpeg"), which the program installs
// with its associations.
QString FileTypeIconName(const FileAssocEntry& entry);
// The themed icon that a ProgID's icon index ("EXE,19") stands for; empty for an index that is
// no file type's.
QString FileTypeIconNameAt(int iconIndex);
// That icon as the program draws it.
QIcon FileTypeIcon(int iconIndex);

// Sets every row's icon index from its icon id's place among the program's group icons.
void FindFileAssocIconIndexes();
// TRUE only when every extension of the row is registered.
BOOL IsFileAssocEntryRegistered(int row);
// TRUE when the row is registered and the desktop also opens each of its types with the
// program, as `xdg-mime query default` tells; the user may have chosen another program since.
BOOL IsFileAssocEntryInEffect(int row);
// Registers (with the row's description and icon index) or unregisters every extension of
// the row.
void ApplyFileAssocEntry(int row, BOOL bRegister);
// Unregisters all fifteen rows in table order.
void UnregisterAllFileTypes();

// Writes a string value without its terminating NUL, creating the key when needed; a failure
// shows ShowRegistryError with "SetRegString". False on failure.
bool WriteRegString(RegHive root, const QString& key, const QString& name, const QString& text);
// A box captioned "Utility Class Error in <routine> (<code>)" with the system's text for the
// thread's last error (errno); nothing when that is zero.
void ShowRegistryError(const QString& routine);
