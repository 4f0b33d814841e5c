#pragma once
// A TIFF's directories may lie anywhere in the file, often after the pixel data. For a
// dimension probe of a large TIFF the chain of directories is followed and only the header,
// each directory and the values its entries point to are copied, so that the TIFF decoder can
// answer from the copy without the file being read whole.

#include "platform/kit/FileReader.h"
#include "platform/kit/SparseFileCopy.h"

// True when `head` starts like a classic or a big TIFF.
bool IsTiffHeader(const BYTE* head, std::size_t size);

// Copies the header and the directory chain of the TIFF `file` into `copy`, following at most
// kMaxTiffDirectories directories and reading at most kMaxTiffDirectoryBytes in all; a chain
// that loops, leaves the file or passes the caps simply ends there. False only when reading
// failed or was cancelled (the reason is in file.Error()).
bool CopyTiffDirectories(FileReader& file, SparseFileCopy& copy);

constexpr int kMaxTiffDirectories = 4096;
constexpr std::size_t kMaxTiffDirectoryBytes = std::size_t(8) << 20;
