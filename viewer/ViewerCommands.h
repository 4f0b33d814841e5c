#pragma once
// Command ids of the viewer's menus, toolbar and accelerators, its status panes and the
// messages between the image view, its worker and the effect dialogs.

#include "platform/docking/KitStatusBar.h"
#include "platform/framework/core/WindowMessage.h"

enum ViewerCommand : UINT {
    ID_VIEWER_BROWSE = 32848,
    ID_VIEWER_EXIT = 32849,
    ID_VIEWER_PREV_IMAGE = 32858,
    ID_VIEWER_NEXT_IMAGE = 32859,
    ID_VIEWER_ZOOM_COMBO = 32860,
    ID_IMAGE_BINARY = 32861,
    ID_IMAGE_GRAY = 32862,
    ID_IMAGE_INDEXED = 32863,
    ID_IMAGE_TRUECOLOR = 32864,
    ID_IMAGE_MIRROR = 32865,
    ID_IMAGE_FLIP = 32866,
    ID_IMAGE_ROTATE_RIGHT = 32867,
    ID_IMAGE_ROTATE_LEFT = 32868,
    ID_IMAGE_AUTO_LEVELS = 32870,
    ID_IMAGE_LEVELS = 32871,
    ID_IMAGE_LIGHT = 32872,
    ID_IMAGE_COLOR_BALANCE = 32873,
    ID_IMAGE_HSL = 32874,
    ID_IMAGE_GAMMA = 32875,
    ID_VIEWER_FIRST_IMAGE = 32876,
    ID_VIEWER_LAST_IMAGE = 32877,
    ID_VIEWER_AUTO_PLAY = 32878,
    ID_TOOL_PAN = 32879,
    ID_TOOL_ZOOM_IN = 32881,
    ID_TOOL_ZOOM_OUT = 32882,
    ID_VIEWER_FULL_SCREEN = 32883,
    ID_IMAGE_ROTATE_FREE = 32892,
    ID_ZOOM_FIT_WINDOW = 32912,
    ID_ZOOM_ACTUAL_SIZE = 32913,
    ID_ZOOM_FIT_WIDTH = 32914,
    ID_ZOOM_FIT_HEIGHT = 32915,
    ID_TOOL_SELECT = 32950,
    ID_TOOL_CROP = 32951,
    ID_IMAGE_NOISE = 32952,
    ID_IMAGE_OIL_PAINT = 32953,
    ID_IMAGE_JITTER = 32954,
    ID_IMAGE_ERODE = 32955,
    ID_IMAGE_DILATE = 32956,
    ID_IMAGE_MOSAIC = 32957,
    ID_IMAGE_THRESHOLD = 32958,
    ID_IMAGE_SKEW = 32959,
    ID_IMAGE_PINCH = 32961,
    ID_IMAGE_BULGE = 32962,
    ID_IMAGE_SWIRL = 32963,
    ID_IMAGE_CYLINDER = 32964,
    ID_IMAGE_BATHROOM = 32965,
    ID_IMAGE_GAUSSIAN_BLUR = 32967,
    ID_IMAGE_MOTION_BLUR = 32968,
    ID_IMAGE_EMBOSS = 32969,
    ID_IMAGE_RADIAL_BLUR = 33035,
    ID_IMAGE_OLD_PHOTO = 33036,
    ID_IMAGE_RESIZE = 33038,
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

// Worker -> view: rows done (low 32 bits of wParam; the run's number in the high 32 bits, so
// reports of an earlier run are dropped), rows total in lParam. A percentage of 100 ends it.
constexpr UINT WM_OPERATION_PROGRESS = 0x901;
// View -> effect dialog: an operation finished (100, 0).
constexpr UINT WM_OPERATION_DONE = 0x900;

// The view's timer of the moving selection outline, and its interval.
constexpr UINT SELECTION_OUTLINE_TIMER = 771;
constexpr UINT kSelectionOutlineMs = 200;

// The view's context menu resource.
constexpr int kContextMenu = 172;

// Strings.
constexpr UINT IDS_VIEWER_TITLE = 156;
constexpr UINT IDS_SAVE_CHANGES = 61212;
