#pragma once
// Command ids of the viewer's menus, toolbar and accelerators, its status panes and the
// timer and strings; the image operations and their messages are in ImageCommands.h.

#include "platform/docking/KitStatusBar.h"
#include "platform/framework/core/WindowMessage.h"
#include "viewer/core/ImageCommands.h"

enum ViewerCommand : UINT {
    ID_VIEWER_BROWSE = 32848,
    ID_VIEWER_EXIT = 32849,
    ID_VIEWER_PREV_IMAGE = 32858,
    ID_VIEWER_NEXT_IMAGE = 32859,
    ID_VIEWER_ZOOM_COMBO = 32860,
    ID_VIEWER_FIRST_IMAGE = 32876,
    ID_VIEWER_LAST_IMAGE = 32877,
    ID_VIEWER_AUTO_PLAY = 32878,
    ID_TOOL_PAN = 32879,
    ID_TOOL_ZOOM_IN = 32881,
    ID_TOOL_ZOOM_OUT = 32882,
    ID_VIEWER_FULL_SCREEN = 32883,
    ID_ZOOM_FIT_WINDOW = 32912,
    ID_ZOOM_ACTUAL_SIZE = 32913,
    ID_ZOOM_FIT_WIDTH = 32914,
    ID_ZOOM_FIT_HEIGHT = 32915,
    ID_TOOL_SELECT = 32950,
    ID_FILE_SAVE_AS = 32845,
    ID_EDIT_UNDO = 57643,
    ID_EDIT_REDO = 57644,
    // Status panes: they stay live while an operation runs, as do the key indicators
    // (ID_INDICATOR_CAPS..ID_INDICATOR_SCRL of the status bar).
    ID_INDICATOR_POSITION = 61206,
    ID_INDICATOR_ZOOM = 61211,
};

// Status bar panes the view writes.
enum ViewerPane : int {
    kPanePosition = 1,
    kPaneFileSize = 2,
    kPaneImageInfo = 3,
    kPaneFileDate = 4,
    kPaneProgress = 5,
    kPaneZoom = 6,
};


// The view's timer of the moving selection outline, and its interval.
constexpr UINT SELECTION_OUTLINE_TIMER = 771;
constexpr UINT kSelectionOutlineMs = 200;

// The view's context menu resource.
constexpr int kContextMenu = 172;

// Strings.
constexpr UINT IDS_VIEWER_TITLE = 156;
constexpr UINT IDS_SAVE_CHANGES = 61212;
constexpr UINT IDS_SAVED_WITH_NOTES = 22401;
