/*
 * Applies folder-change messages to a file list through the FolderFileList interface. Changes
 * outside the listed folder are ignored, and adds and renames go through helpers that avoid
 * duplicate items. Each path that ends up listed is read again.
 */
#include "platform/dirwatch/FolderListFollower.h"

namespace {

// The folder part of a path: everything before its last "/" ("/" for a file in the root).
QString ParentOf(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    // For example, "/pics/a.jpg" gives "/pics", while "/a.jpg" and a path without '/' both give
    // "/".
    return slash <= 0 ? QStringLiteral("/") : path.left(slash);
}

QString WithoutTrailingSlash(QString folder)
{
    // A lone "/" is kept so that the root still equals the result of ParentOf.
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    return folder;
}

int AddOrReread(FolderFileList& list, const QString& path)
{
    const int item = list.FindFile(path);
    if (item < 0)
        return list.AddFile(path);
    list.RereadFile(path);
    return item;
}

int FollowRename(FolderFileList& list, const QString& path, const QString& newPath)
{
    // The queued entry is renamed first, whatever then happens to the listed item.
    list.RenameQueued(path, newPath);
    const int item = list.FindFile(path);
    if (item < 0)
        return AddOrReread(list, newPath);
    if (list.FindFile(newPath) < 0)
        list.RenameItem(item, newPath);
    else if (newPath != path)
        list.RemoveItem(item);
    list.RereadFile(newPath);
    // The index is looked up afresh after the rename or removal instead of reusing item.
    return list.FindFile(newPath);
}

} // namespace

int FollowFolderChange(FolderFileList& list, UINT message, const QString& path, const QString& newPath)
{
    if (ParentOf(path) != WithoutTrailingSlash(list.ListedFolder()))
        return -1;
    switch (message) {
    case WM_FOLDER_FILE_ADDED:
        return AddOrReread(list, path);
    case WM_FOLDER_FILE_MODIFIED:
        list.QueueModified(path);
        return -1;
    case WM_FOLDER_FILE_REMOVED:
        if (const int item = list.FindFile(path); item >= 0)
            list.RemoveItem(item);
        return -1;
    case WM_FOLDER_FILE_RENAMED:
        return FollowRename(list, path, newPath);
    default:
        return -1;
    }
}
