/*
 * Names the string-table ids that the scanner's dialogs load through LoadStringRes; each
 * enumerator's value is the id itself, so renumbering one changes which text it loads.
 */
#pragma once
// String ids of the scanner's dialogs and messages (res/strings/scanner.tsv).

#include "platform/wintypes/WinTypes.h"

enum ScannerString : UINT {
    IDS_SELECT_SOURCE_TITLE = 22600,
    IDS_LISTING_SOURCES = 22601,
    IDS_NO_SOURCES = 22602,
    IDS_SCAN = 22603,
    IDS_SCAN_MODE = 22604,
    IDS_SCAN_RESOLUTION = 22605,
    IDS_SCAN_SOURCE = 22606,
    IDS_SCAN_LEFT = 22607,
    IDS_SCAN_TOP = 22608,
    IDS_SCAN_WIDTH = 22609,
    IDS_SCAN_HEIGHT = 22610,
    IDS_SCANNING_PAGE = 22611,
    IDS_SCAN_CANCEL = 22612,
    IDS_SCAN_FAILED = 22613,
    IDS_SOURCE_OPEN_FAILED = 22614,
    IDS_SCAN_DEVICE = 22616,
    IDS_SCAN_EMPTY_PAGE = 22617,
    IDS_SCAN_NO_MEMORY = 22618,
};
