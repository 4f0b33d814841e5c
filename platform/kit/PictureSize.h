#pragma once
// The sizes of picture the kit makes, for callers that ask before they ask for the picture.

#include "platform/wintypes/WinTypes.h"

#include <string>

// The text CxImage::Create fails with for this size and depth, short of memory running out;
// empty when it makes such a picture.
std::string PictureSizeError(DWORD width, DWORD height, DWORD bpp);
