#pragma once
// Small pictures written for the batch tests.

#include "imaging/ImageEx.h"
#include "support/QtPrinters.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <filesystem>
#include <ostream>

class CBatchJob;

namespace batchtest {

// A width x height picture of `bpp` bits (24 or 8 with a grey palette) with a gradient, saved
// in `format`; returns its path as a QString.
QString MakePicture(const std::filesystem::path& path, int width, int height, int format, int bpp = 24);

// A square BMP of `side` pixels of 1 or 24 bits whose bits are a hole, so it costs no disk.
QString SparseBmp(const std::filesystem::path& path, std::uint32_t side, std::uint32_t bpp);

// The picture at `path`, loaded by its extension; invalid when it cannot be read.
CImageEx LoadPicture(const QString& path);

// The names of the files in a folder, sorted.
QStringList FilesIn(const std::filesystem::path& folder);

// Makes the job write BMP files into `folder` (made here), each resized to `width` pixels wide.
void WriteBmpResizedTo(CBatchJob& job, const std::filesystem::path& folder, int width);

} // namespace batchtest
