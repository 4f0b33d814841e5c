#pragma once
// How the browser's file list follows the folder-change messages of its notifier. The panel
// answers each message by calling FollowFolderChange with its list behind the FolderFileList
// interface; everything the list does about a change is decided here, without a display:
//
// - a change of a file outside the folder the list shows (a late report of a folder that was
//   shown before) is dropped;
// - an add for a path that is listed already reads that item again instead of adding a second;
// - a removal deletes the item and frees its record;
// - a rename onto a listed name keeps that item in its place and drops the item of the old
//   name; a rename onto a new name moves the item to it. Either way the item under the new name
//   is read again as a new file is, since its record may have been made while the file was
//   still being written (a temporary file written and then renamed over a picture);
// - a rename of a file that is not listed adds it under its new name;
// - a modification is only queued; the list refreshes queued files when it regains the focus.
//   A queued file that is renamed stays queued under its new name.
//
// Paths are compared exactly: a.jpg and A.jpg are two files.

#include "platform/wintypes/WinTypes.h"

#include <QString>

// Messages that CFileListNotifier sends to the file-list panel: wParam is the full path (the
// old one of a rename), lParam 0 or the new path of a rename; see FileListNotifier.h.
constexpr UINT WM_FOLDER_FILE_ADDED = 0x9FF;
constexpr UINT WM_FOLDER_FILE_MODIFIED = 0xA00;
constexpr UINT WM_FOLDER_FILE_REMOVED = 0xA01;
constexpr UINT WM_FOLDER_FILE_RENAMED = 0xA02;
// The list no longer hears of the folder's changes: wParam is the folder, lParam the error.
constexpr UINT WM_FOLDER_WATCH_LOST = 0xA03;

class FolderFileList {
public:
    virtual ~FolderFileList() = default;

    // The folder the list shows; empty when none.
    virtual QString ListedFolder() const = 0;
    // The first item whose path is exactly `path`; -1 when there is none.
    virtual int FindFile(const QString& path) const = 0;
    // Adds an item at the end; its index, or -1 when the path's status cannot be read.
    virtual int AddFile(const QString& path) = 0;
    // Reads the listed file again as a new one is read: its type from its name, its facts and
    // its thumbnail, shown whatever they turn out to be.
    virtual void RereadFile(const QString& path) = 0;
    // Deletes the item and frees its record.
    virtual void RemoveItem(int item) = 0;
    // Gives the item the new path and the new path's display name, in the list and wherever
    // else the old path is kept (the image basket).
    virtual void RenameItem(int item, const QString& newPath) = 0;
    // Keeps a modified file for refreshing later (once, and only when it is a picture).
    virtual void QueueModified(const QString& path) = 0;
    // A file queued as modified under `oldPath` is queued as `newPath` instead.
    virtual void RenameQueued(const QString& oldPath, const QString& newPath) = 0;
};

// Applies one folder-change message (WM_FOLDER_FILE_ADDED, _MODIFIED, _REMOVED or _RENAMED,
// with `newPath` for a rename). Returns the item that was added, read again or renamed, or -1.
int FollowFolderChange(FolderFileList& list, UINT message, const QString& path, const QString& newPath = {});
