#pragma once
// The process's two file-icon image lists, 32 and 16 pixels square, standing for the system's
// large and small icon lists: index i is icon i of the shell icon registry in both.

#include "platform/gdi/ImageList.h"

CImageList& SystemImageList(bool large);
// Adds the icons the registry gained since the last call; on the user-interface thread.
void SyncSystemImageLists();
