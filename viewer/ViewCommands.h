#pragma once
// The image view's file, clipboard, frame, print, mail, scanner and program commands: opening
// and saving pictures, acquiring one from a scanner, closing entries of the viewer's list, putting the picture on the
// clipboard, stepping through the frames of a multi-frame file, printing and mailing the
// file, and the way back to the browser or out of the program.
//
// The frame that hosts the view makes one CViewCommands, which adds its handlers to the
// view's command table.
// Saving never loses data: the kit writes a temporary file and renames it over the target
// only when the write succeeded, and a failed save shows the kit's reason and keeps the
// changes.

#include "platform/wintypes/WinTypes.h"

#include <QString>

class IImageViewFrame;
class CImageEditWnd;

enum ViewCommandId : UINT {
    ID_FILE_OPEN = 57601,
    ID_FILE_CLOSE = 57602,
    ID_FILE_SAVE = 57603,
    ID_VIEWER_ACQUIRE = 32916,
    ID_VIEWER_SEND_MAIL = 32846,
    ID_VIEWER_PRINT = 32847,
    ID_VIEWER_COPY_IMAGE = 32888,
    ID_VIEWER_COPY_TO = 32889,
    ID_WALLPAPER_CENTER = 32939,
    ID_WALLPAPER_TILE = 32940,
    ID_WALLPAPER_RESTORE = 32941,
    ID_WALLPAPER_STRETCH = 32943,
    ID_VIEWER_PREV_FRAME = 33022,
    ID_VIEWER_NEXT_FRAME = 33023,
    ID_VIEWER_LAST_FRAME = 33024,
    ID_VIEWER_FIRST_FRAME = 33026,
    ID_EDIT_COPY = 57634,
};

// Strings of the view's commands.
enum ViewCommandString : UINT {
    IDS_CLIPBOARD_SET_FAILED = 61260,
};

class CViewCommands {
public:
    explicit CViewCommands(CImageEditWnd& view);

    void OnFileOpen();
    void OnFileSave();
    void OnFileSaveAs();
    void OnFileClose();
    void OnBrowse();
    void OnAppExit();
    void OnFirstFrame();
    void OnPrevFrame();
    void OnNextFrame();
    void OnLastFrame();
    void OnCopyImage();
    void OnPrint();
    void OnSendMail();
    void OnEditCopy();
    // Sets the picture shown as the wallpaper in the style, or restores the former one; a
    // failure is shown with its reason.
    void OnWallpaper(int style, BOOL bRestore);
    // Asks about unsaved changes, lets the user choose a scanner and acquires one picture.
    void OnAcquire();

private:
    void AddCommands();
    IImageViewFrame* Frame() const;
    void ShowFrame(int frame);

    CImageEditWnd& m_view;
};
