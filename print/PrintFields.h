// Text fields of print captions, headers and footers: file fields filled per picture, page
// fields filled per printed page.
#pragma once

#include "platform/kit/CxImage.h"

#include <QString>

// Replaces "<FileName>", "<FileTitle>", "<FileDate>", "<ImageBpp>", "<ImageWidth>",
// "<ImageHeight>" and "<ImageType>" everywhere in text, in that order. "<FileDate>" stays as it
// is when the file's status cannot be read.
QString ExpandFileFields(const QString& text, const QString& path, const CxImage& image);

// Replaces "<PageNumber>" and "<PageCount>" everywhere in text.
QString ExpandPageFields(const QString& text, int pageNumber, int pageCount);
