/*
 * Turns the settings record into bytes through the archive and reads it back, and merges this
 * program's edits into a record reloaded from the store. Serialize fixes the one field order that
 * StoreSettingsRecord and LoadSettingsRecord share. TakeChanges copies only the fields that were
 * edited against a base, so values another program stored in the meantime survive the save at
 * exit.
 */
#include "appcore/EnvManager.h"

#include <QStandardPaths>
#include <QtEndian>

IMPLEMENT_SERIAL(CEnvManager, 1)

QString GetMyPicturesFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
}

// The start folder defaults to the pictures folder, which is empty when the desktop names none.
CEnvManager::CEnvManager() : m_strStartFolder(GetMyPicturesFolder())
{
}

void CEnvManager::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << m_dwVersion << m_bFullPathInTitle << m_bSlideTransitions << m_bSlideLoop
           << m_crSlideBackground << m_nSlideSeconds << m_bShowProgress << m_bEscapeClosesViewer
           << m_crViewerBackground << m_nAutoBrowseSeconds << m_bAnimateFrames
           << m_bStartInLastFolder << m_strStartFolder << m_bShellContextMenu
           << m_bFolderThumbnails << m_bListTooltips << m_bThumbShadow << m_bThumbBorder
           << m_bThumbPictureFrame;
        return;
    }
    // The version goes into a local rather than m_dwVersion, so a record of another version leaves
    // the member at kVersion and every other field at its current value.
    DWORD version = 0;
    ar >> version;
    if (version != m_dwVersion)
        return;
    ar >> m_bFullPathInTitle >> m_bSlideTransitions >> m_bSlideLoop >> m_crSlideBackground
       >> m_nSlideSeconds >> m_bShowProgress >> m_bEscapeClosesViewer >> m_crViewerBackground
       >> m_nAutoBrowseSeconds >> m_bAnimateFrames >> m_bStartInLastFolder >> m_strStartFolder
       >> m_bShellContextMenu >> m_bFolderThumbnails >> m_bListTooltips >> m_bThumbShadow
       >> m_bThumbBorder >> m_bThumbPictureFrame;
}

bool CEnvManager::TakeChanges(const CEnvManager& base, const CEnvManager& changed)
{
    bool any = false;
    // One lambda serves every field type, since auto deduces each pointer-to-member and each type
    // is compared with its own ==. Example: base m_nSlideSeconds 1 and changed 3 gives this record
    // 3, while a field equal in both keeps this record's value even where it differs from both.
    auto take = [&](auto CEnvManager::*field) {
        if (changed.*field == base.*field)
            return;
        this->*field = changed.*field;
        any = true;
    };
    take(&CEnvManager::m_bFullPathInTitle);
    take(&CEnvManager::m_bSlideTransitions);
    take(&CEnvManager::m_bSlideLoop);
    take(&CEnvManager::m_crSlideBackground);
    take(&CEnvManager::m_nSlideSeconds);
    take(&CEnvManager::m_bShowProgress);
    take(&CEnvManager::m_bEscapeClosesViewer);
    take(&CEnvManager::m_crViewerBackground);
    take(&CEnvManager::m_nAutoBrowseSeconds);
    take(&CEnvManager::m_bAnimateFrames);
    take(&CEnvManager::m_bStartInLastFolder);
    take(&CEnvManager::m_strStartFolder);
    take(&CEnvManager::m_bShellContextMenu);
    take(&CEnvManager::m_bFolderThumbnails);
    take(&CEnvManager::m_bListTooltips);
    take(&CEnvManager::m_bThumbShadow);
    take(&CEnvManager::m_bThumbBorder);
    take(&CEnvManager::m_bThumbPictureFrame);
    return any;
}

QByteArray StoreSettingsRecord(CEnvManager& env)
{
    QByteArray bytes;
    CArchive ar = CArchive::ForStoring(bytes);
    env.Serialize(ar);
    return bytes;
}

bool LoadSettingsRecord(CEnvManager& env, QByteArrayView bytes)
{
    CArchive ar = CArchive::ForLoading(bytes);
    try {
        env.Serialize(ar);
    } catch (const CArchiveException&) {
        return false;
    }
    // Serialize stops quietly after another version's word: nothing past it was read.
    return qFromLittleEndian<DWORD>(bytes.data()) == env.m_dwVersion;
}
