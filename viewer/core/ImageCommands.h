#pragma once
// The commands that run an image operation on the picture, and the messages between the
// operation's worker, the image view and the effect dialogs.

#include "platform/framework/core/WindowMessage.h"

enum ImageCommand : UINT {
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
    ID_IMAGE_ROTATE_FREE = 32892,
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
};

// Worker -> view: rows done (low 32 bits of wParam; the run's number in the high 32 bits, so
// reports of an earlier run are dropped), rows total in lParam. A percentage of 100 ends it.
constexpr UINT WM_OPERATION_PROGRESS = 0x901;
// View -> effect dialog: an operation finished (100, 0).
constexpr UINT WM_OPERATION_DONE = 0x900;
// Save worker -> view: rows written, packed as WM_OPERATION_PROGRESS packs them, with the
// save's number in place of the run's.
constexpr UINT WM_PICTURE_SAVE_PROGRESS = 0x904;
