#pragma once

#include "platform/framework/core/Archive.h"
#include "platform/framework/core/Object.h"

#include <QString>

// The user's settings record: slide-show, viewer, preview, thumbnail and start-folder options.
// One lives in the application object; readers take the fields directly and the option pages
// write them directly. Stored whole as the binary value "App Settings"/"Settings", loaded at
// start-up and saved at exit, field by field over what another program stored meanwhile.
class CEnvManager : public CObject {
    DECLARE_SERIAL(CEnvManager)
public:
    static constexpr DWORD kVersion = 0x870;

    CEnvManager();

    // Storing writes every field in the order below. Loading reads the version word first and
    // stops there when it is not this record's own; otherwise it reads the rest in order, so a
    // value cut short leaves the fields after the cut untouched (the archive throws there).
    void Serialize(CArchive& ar) override;

    // Takes every field in which `changed` differs from `base` (`changed` being `base` edited
    // by this program); the other fields keep their values. True when any field differed.
    bool TakeChanges(const CEnvManager& base, const CEnvManager& changed);

    DWORD m_dwVersion = kVersion;
    BOOL m_bFullPathInTitle = 1;
    BOOL m_bSlideTransitions = 1;
    BOOL m_bSlideLoop = 1;
    COLORREF m_crSlideBackground = 0;
    DWORD m_nSlideSeconds = 1;
    BOOL m_bShowProgress = 1;
    BOOL m_bEscapeClosesViewer = 0;
    COLORREF m_crViewerBackground = 0;
    DWORD m_nAutoBrowseSeconds = 2;
    BOOL m_bAnimateFrames = 1;
    BOOL m_bStartInLastFolder = 1;
    QString m_strStartFolder;
    BOOL m_bShellContextMenu = 0;
    BOOL m_bFolderThumbnails = 1;
    BOOL m_bListTooltips = 1;
    BOOL m_bThumbShadow = 1;
    BOOL m_bThumbBorder = 1;
    BOOL m_bThumbPictureFrame = 1;
};

// The record's bytes as stored in "App Settings"/"Settings".
QByteArray StoreSettingsRecord(CEnvManager& env);
// Reads stored bytes into the record; true only when the whole record was read at this
// version. A value cut short, or one whose lengths run past its end, keeps the fields read
// before the fault; one of another version changes nothing.
bool LoadSettingsRecord(CEnvManager& env, QByteArrayView bytes);

// The user's pictures folder as the desktop names it (not created); empty when there is none.
QString GetMyPicturesFolder();
