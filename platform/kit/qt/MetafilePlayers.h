#pragma once
// Record players of the two metafile kinds: each walks the records after the file's header,
// checks every record against its stated size and the file, and turns the drawing records it
// knows into canvas calls. Unknown records are passed over.

#include "platform/kit/codecs/ImageCodec.h"
#include "platform/kit/qt/MetafileCanvas.h"

#include <functional>

// Plays WMF records from the reader's position. `cancelled` is asked between records.
// False when a record is malformed, the records end without the end record, or playback was
// cancelled.
bool PlayWmf(ByteReader& in, MetafileCanvas& canvas, const std::function<bool()>& cancelled);
// Plays EMF records from the reader's position (the header record included).
bool PlayEmf(ByteReader& in, MetafileCanvas& canvas, const std::function<bool()>& cancelled);

// The device-independent bitmap of a record: its header at `header` and its pixels at `bits`,
// both offsets into `record`. Null when the bitmap is damaged.
QImage MetafileDib(const ByteReader& record, std::size_t header, std::size_t bits);

// A bitmap record's source rectangle (x, y counted from the bottom row, as bottom-up bitmaps
// count) in the top-down rows of the decoded picture.
inline QRectF MetafileSourceRect(const QImage& image, double x, double y, double w, double h)
{
    return QRectF(x, image.height() - y - h, w, h);
}

// Records a player walks through at most, so that a hostile file cannot keep it busy.
constexpr std::size_t kMaxMetafileRecords = 1000000;
