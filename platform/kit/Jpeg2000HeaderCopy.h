#pragma once
// A JPEG 2000 file's headers may run past a probe's first megabyte: a JP2 with megabytes of
// metadata before its code stream, or a code stream with long comments. For a dimension probe
// of a large file the boxes up to the code stream and the code stream's main header are
// copied, the bodies of metadata boxes and comments left out, so that the decoder answers from
// the copy without the file being read whole.

#include "platform/kit/FileReader.h"
#include "platform/kit/SparseFileCopy.h"

// Copies the JP2 boxes of `file` up to its code stream (the whole of the signature, file-type
// and header boxes, the box headers of the rest) and the code stream's main header up to its
// first tile-part header into `copy`, reading at most kMaxJpeg2000HeaderBytes in all; a walk
// that leaves the file, meets damage or passes the cap simply ends there. False only when
// reading failed or was cancelled (the reason is in file.Error()).
bool CopyJpeg2000Header(FileReader& file, SparseFileCopy& copy);

constexpr std::size_t kMaxJpeg2000HeaderBytes = std::size_t(8) << 20;
