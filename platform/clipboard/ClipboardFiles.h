#pragma once
// File lists on the clipboard and in drag and drop. A list travels as text/uri-list (what
// every Linux program reads), as x-special/gnome-copied-files (so that file managers paste
// what was copied or cut), and with the private format "ImageMorphal DropEffect": a 4-byte
// block holding the 32-bit little-endian value 1 for copy or 2 for move.

#include "platform/wintypes/WinTypes.h"

#include <QString>
#include <QStringList>

class QMimeData;

constexpr DWORD DROPEFFECT_NONE = 0;
constexpr DWORD DROPEFFECT_COPY = 1;
constexpr DWORD DROPEFFECT_MOVE = 2;

// The private format's name and the MIME type it travels under.
inline const QString kDropEffectFormatName = QStringLiteral("ImageMorphal DropEffect");
QString DropEffectMimeType();

// A new mime-data object carrying the list; value 1 (copy) when bCopy is non-zero, else 2.
QMimeData* CreateFileListMimeData(const QStringList& paths, BOOL bCopy);

// Puts the list on the clipboard, replacing what it held. FALSE when there is no clipboard
// (no application object of the graphical kind).
BOOL PutFilesOnClipboard(const QStringList& paths, BOOL bCopy);
// The same from consecutive NUL-terminated paths (UTF-8) ending with an extra NUL; `size` is
// the block's byte count, and nothing past it is read.
BOOL PutFilesOnClipboard(const char* list, int size, BOOL bCopy);

// A file list read back: the local paths in order and the drop effect (DROPEFFECT_NONE when
// the data names none).
struct ClipboardFileList {
    QStringList paths;
    DWORD dropEffect = DROPEFFECT_NONE;
};

// False when the data holds no local file. The private value wins; without it a cut from a
// file manager (x-special/gnome-copied-files) reads as a move.
bool ReadFileList(const QMimeData* data, ClipboardFileList& list);
bool GetFilesFromClipboard(ClipboardFileList& list);
