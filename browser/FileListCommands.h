#pragma once
// The commands of the browser's file list on its selection: copy or move to a folder, delete,
// rename, files on the clipboard, wallpaper, browsing a selected folder, selecting, and the
// work that lives in libraries above the browser (printing, e-mail, in-place flips and
// rotations, slide show, properties, frame extraction), which the program plugs in as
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
#include <map>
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

// Work started from the file list that lives in libraries above the browser. The program
// plugs these in at start-up; null leaves the command disabled.
struct FileListLaunchers {
    // The print dialog on the records, then the run; returns when it has ended.
    void (*printImages)(const std::vector<CFileItem*>& items, QWidget* parent) = nullptr;
    // The send-pictures wizard on pictures by their full paths.
    void (*openEmailWizard)(const QStringList& paths, QWidget* parent) = nullptr;
    // The in-place transform job of `code` on the files, run modally in the batch progress
    // dialog as the application's current job.
    void (*transformFiles)(int code, const QString& title, const QStringList& paths, QWidget* parent) = nullptr;
    // The slide show over the list's records (kept by pointer).
    void (*slideShow)(const std::vector<CFileItem*>* items) = nullptr;
    // The slide-show settings dialog; true when it ended with its play button.
    bool (*slideShowSettings)(QWidget* parent) = nullptr;
    // The properties dialog of one record.
    void (*showProperties)(CFileItem* item, QWidget* parent) = nullptr;
    // The frame-extraction wizard on one file.
    void (*extractFrames)(const QString& path, QWidget* parent) = nullptr;
    // The picture of a file on the clipboard as a device-independent bitmap; false when the
    // clipboard refused it.
    bool (*copyPicture)(const QString& path) = nullptr;
    // The batch wizards of the image basket's Process menu by their command, on pictures by
    // their full paths; each runs modally and leaves no current job behind.
    using BatchWizard = void (*)(const QStringList& paths, QWidget* parent);
    std::map<UINT, BatchWizard> batchWizards;

    BatchWizard FindBatchWizard(UINT command) const
    {
        const auto found = batchWizards.find(command);
        return found == batchWizards.end() ? nullptr : found->second;
    }
};
extern FileListLaunchers g_fileListLaunchers;


class CFileListCommands : public CCmdTarget {
public:
    // `owner` is the panel: parent of the dialogs and where the list lives.
    CFileListCommands(QWidget* owner, std::function<CFileListCtrl*()> list);

    // The list's label editing: editing may always start; at its end the record is renamed.
    // Both answer 0, so the list keeps the old text until the folder monitor reports the rename.
    LRESULT OnBeginLabelEdit(const NMLVDISPINFO* info);
    LRESULT OnEndLabelEdit(const NMLVDISPINFO* info);

    void OnCopyMoveTo(bool move);
    void OnDelete();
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
