#include "platform/dirwatch/FileListNotifier.h"

void CFileListNotifier::SetWindow(HWND target)
{
    m_hwndTarget = target;
}

void CFileListNotifier::Send(UINT message, const QString& path, const QString* newPath)
{
    if (!IsWindow(m_hwndTarget))
        return;
    SendMessage(m_hwndTarget, message, reinterpret_cast<WPARAM>(&path), reinterpret_cast<LPARAM>(newPath));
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
    Send(WM_FOLDER_FILE_RENAMED, oldPath, &newPath);
}

void CFileListNotifier::OnFileModified(const QString& path)
{
    Send(WM_FOLDER_FILE_MODIFIED, path);
}
