/*
 * Forwards each folder change as a message to one target window through Send, which skips sending
 * while that window does not exist. Paths travel as addresses of the caller's strings.
 */
#include "platform/dirwatch/FileListNotifier.h"

void CFileListNotifier::SetWindow(HWND target)
{
    m_hwndTarget = target;
}

void CFileListNotifier::Send(UINT message, const QString& path, LPARAM lParam)
{
    if (!IsWindow(m_hwndTarget))
        return;
    // SendMessage waits until the window has handled the message, so the string addresses are
    // still valid while it reads them.
    SendMessage(m_hwndTarget, message, reinterpret_cast<WPARAM>(&path), lParam);
}

void CFileListNotifier::OnFileAdded(const QString& path)
{
    Send(WM_FOLDER_FILE_ADDED, path);
}

void CFileListNotifier::OnFileRemoved(const QString& path)
{
    Send(WM_FOLDER_FILE_REMOVED, path);
}

void CFileListNotifier::OnFileNameChanged(const QString& oldPath, const QString& newPath)
{
    Send(WM_FOLDER_FILE_RENAMED, oldPath, reinterpret_cast<LPARAM>(&newPath));
}

void CFileListNotifier::OnFileModified(const QString& path)
{
    Send(WM_FOLDER_FILE_MODIFIED, path);
}

void CFileListNotifier::OnReadDirectoryChangesError(DWORD error, const QString& folder)
{
    Send(WM_FOLDER_WATCH_LOST, folder, static_cast<LPARAM>(error));
}
