#pragma once
// How a thumbnail and a folder picture are made. Both run on any thread and write only into
// the image they are given; the list stores the result into its record.

#include "records/FileItem.h"

#include <atomic>

// Pictures whose header claims more pixels than this are not decoded for a thumbnail.
constexpr std::uint64_t kThumbMaxPixels = 1ull << 28;
// Nor are files larger than this: the decoders work on the whole file in memory, and a list of
// huge scans would otherwise hold gigabytes for pictures of 120 x 90.
constexpr std::uint64_t kThumbMaxFileBytes = 256ull << 20;

// Whether a picture of width x height in a file of `bytes` is decoded for a thumbnail or the
// preview: its header gave a size, and neither its pixels nor its file pass the limits above.
bool IsWithinDecodeBudget(int width, int height, std::uint64_t bytes);

// The first of 20, 16, 8, 4 with width / s > boxW or height / s > boxH; 0 when none applies
// (full-size decode).
BYTE ThumbDecodeScale(int width, int height, int boxW, int boxH);

// The thumbnail of the file: `image` is loaded at the decode scale for the whole-picture size
// width x height and shrunk onto a canvas fitting the box when larger. Returns false when no
// picture came out (no size from its header, too large, unreadable, not a regular file or
// cancelled through image.bCancel); `image` is then empty.
bool MakeFileThumbnail(const QString& path, int width, int height, int boxW, int boxH,
                       RGBQUAD canvas, CImageEx& image);

// The folder's picture in `out`: `folderPicture` stretched to the box, with up to four of the
// folder's pictures (in name order) laid over it in a two-by-two grid when `withPictures`;
// through a picture's transparent parts the folder picture shows, or the cell where it is
// transparent itself.
// `stop` (may be null) ends the search early. Boxes too low for the grid get the plain picture.
void MakeFolderThumbnail(const QString& folderPath, const CxImage& folderPicture, int boxW,
                         int boxH, bool withPictures, CImageEx& out,
                         const std::atomic<bool>* stop = nullptr);
