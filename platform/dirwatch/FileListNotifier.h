#pragma once
// The file-list panel's handler of folder changes: it turns each delivered change into one of
// the messages below, sent to the panel's window. The panel answers them by calling
// FollowFolderChange (FolderListFollower.h) with its list.
//
//   message                   wParam                         lParam
//   WM_FOLDER_FILE_ADDED      full path                      0
//   WM_FOLDER_FILE_MODIFIED   full path                      0
//   WM_FOLDER_FILE_REMOVED    full path                      0
//   WM_FOLDER_FILE_RENAMED    old full path                  new full path
//   WM_FOLDER_WATCH_LOST      the folder                     the error that ended its watch
//
// A path travels as the address of a QString (read it with FolderMessageText), valid only
// during the call: the messages are sent, on the user-interface thread.

#include "platform/dirwatch/FolderChangeHandler.h"
#include "platform/dirwatch/FolderListFollower.h"
#include "platform/framework/core/WindowMessage.h"

// The text a folder-change message carries in wParam or lParam; empty for 0.
inline QString FolderMessageText(quintptr param)
{
    return param ? *reinterpret_cast<const QString*>(param) : QString();
}

class CFileListNotifier : public CFolderChangeHandler {
public:
    // The window that receives the messages; nothing is sent while it does not exist.
    void SetWindow(HWND target);

    void OnFileAdded(const QString& path) override;
    void OnFileRemoved(const QString& path) override;
    void OnFileNameChanged(const QString& oldPath, const QString& newPath) override;
    void OnFileModified(const QString& path) override;
    // The folder went, or its file system was unmounted.
    void OnReadDirectoryChangesError(DWORD error, const QString& folder) override;

private:
    void Send(UINT message, const QString& path, LPARAM lParam = 0);

    HWND m_hwndTarget = nullptr;
};
