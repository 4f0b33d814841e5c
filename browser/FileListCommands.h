#pragma once
// The commands of the browser's file list on its selection: copy or move to a folder, delete,
// rename, files on the clipboard, wallpaper, browsing a selected folder, selecting, and the
// work that lives in libraries above the browser (printing, e-mail, in-place flips and
// rotations, slide show, properties, frame extraction), reached through the program's
// launchers; a command whose launcher is missing stays disabled.
//
// File operations never lose data (see platform/fileops): a failed copy, move or rename keeps
// its source, an existing target is replaced only when the user says so, and a new name typed
// by the user is a name in the same folder, never a path.

#include "platform/fileops/FileOperation.h"
#include "platform/fileops/dialogs/FileOpQuestions.h"
#include "platform/framework/ListCtrlTypes.h"
#include "platform/framework/core/CmdTarget.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class CFileItem;
class CFileListCtrl;
class QWidget;

// The list's commands besides the frame extraction the list names (33012); print, slide show
// and e-mail also sit on the main window's toolbar.
enum FileListCommandId : UINT {
    ID_SLIDE_SHOW = 32910,
    ID_SEND_EMAIL = 32978,
    ID_SLIDE_SHOW_SETTINGS = 32998,
    ID_FILE_PRINT = 57607,
    ID_FILE_COPY_TO = 32929,
    ID_FILE_MOVE_TO = 32928,
    ID_FILE_CLIP_COPY = 32925,
    ID_FILE_CLIP_CUT = 32924,
    ID_FILE_COPY_IMAGE = 32942,
    ID_FILE_DELETE = 32927,
    ID_FILE_RENAME = 32926,
    ID_FILE_PRINT_SELECTION = 32938,
    ID_FILE_FLIP_HORZ = 32936,
    ID_FILE_FLIP_VERT = 32937,
    ID_FILE_ROTATE_90 = 32932,
    ID_FILE_ROTATE_180 = 32933,
    ID_FILE_ROTATE_270 = 32934,
    ID_WALLPAPER_CENTER = 32939,
    ID_WALLPAPER_TILE = 32940,
    ID_WALLPAPER_RESTORE = 32941,
    ID_WALLPAPER_STRETCH = 32943,
    ID_FOLDER_BROWSE = 32944,
    ID_SELECT_ALL = 32993,
    ID_SELECT_INVERT = 32994,
    ID_SELECT_NONE = 32995,
    ID_FILE_PROPERTIES = 33011,
};

// The transform code (1, -1, 90, 180, -90) and the job title of a flip or rotation command;
// code 0 for other ids.
struct FileTransform {
    int code = 0;
    const char* title = nullptr;
};
FileTransform FileTransformOf(UINT id);

class CFileListCommands : public CCmdTarget {
public:
    // `owner` is the panel: parent of the dialogs and where the list lives.
    CFileListCommands(QWidget* owner, std::function<CFileListCtrl*()> list);

    // The list's label editing: editing may always start; at its end the record is renamed.
    // Both answer 0, so the list keeps the old text until the folder monitor reports the rename.
    LRESULT OnBeginLabelEdit(const NMLVDISPINFO* info);
    LRESULT OnEndLabelEdit(const NMLVDISPINFO* info);

    void OnCopyMoveTo(bool move);
    // The menu's delete: for good while Shift is held, else into the Trash.
    void OnDelete();
    // Asks, then deletes the selected entries into the Trash or for good.
    void DeleteSelection(bool toTrash);
    void OnClipboard(bool cut);
    void OnCopyImage();
    void OnRename();
    void OnPrint();
    void OnTransform(UINT id);
    void OnWallpaper(UINT id);
    void OnBrowse();
    void OnSlideShow(bool settingsFirst);
    void OnSelect(UINT id);
    void OnEmail();
    void OnProperties();
    void OnExtractFrames();

private:
    void AddHandlers();
    // The selected records in list order.
    std::vector<CFileItem*> Selected() const;
    QStringList SelectedPaths() const;
    bool HasSelection() const;

    QWidget* m_owner;
    std::function<CFileListCtrl*()> m_list;
};
