#pragma once
// Windows metafiles (format 10): placeable and plain WMF and EMF files are played into a
// 24-bit picture at the size their header gives (at most kMaxMetafileSide pixels a side and
// kMaxMetafilePixels in all; larger pictures are scaled down to fit). Written as one
// stretched-bitmap record: an EMF file, or a placeable WMF file when the target's name ends
// in ".wmf".
//
// The codec draws with QPainter, so it lives outside the kit's built-in table and joins the
// registry through RegisterMetafileCodec(). The program's image class calls it (with its own
// decoders, imaging/ProgramDecoders.h); a program without that class calls it once at start.
// Text in metafiles needs the font database of a GUI application; without one it is left out.

#include "platform/kit/codecs/ImageCodec.h"

constexpr DWORD kMaxMetafileSide = 16384;
constexpr std::uint64_t kMaxMetafilePixels = std::uint64_t(1) << 24;

// Adds the metafile codec to the kit's registry; later calls do nothing.
void RegisterMetafileCodec();
