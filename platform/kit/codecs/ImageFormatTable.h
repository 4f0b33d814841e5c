#pragma once
// The one table of picture formats: for each format id its codec, where detection tries it,
// the extensions that name it, and how the file dialogs and the batch conversion offer it.
// The codec registry, the loader, the extension lookups, the dialogs' filters and the
// conversion wizard all read it, so a new format is a codec and one row.

#include "platform/kit/codecs/ImageCodec.h"

#include <array>
#include <memory>
#include <span>
#include <string_view>

struct ImageFormatRow {
    DWORD type;
    // Place in detection order: a file of unknown type is tried with rank 1 first.
    int detectionRank;
    // The kit's own codec; null where the program registers the codec at start (metafiles,
    // Photoshop, PhotoCD).
    std::unique_ptr<ImageCodec> (*makeCodec)();
    // Lower-case extensions that name the format; the first is the one a new file gets.
    std::array<const char*, 2> extensions;
    // The browser lists files of these extensions and loads them in this format; when false
    // the names only choose the format Save As writes.
    bool listed;
    // Descriptions in the file dialogs' filters: one for all extensions, or one for each
    // (icons and cursors are offered apart). None: the dialogs do not name the format.
    std::array<const char*, 2> dialogNames;
    // The text of the batch conversion's format list. Null: neither Save As nor the
    // conversion offers the format.
    const char* conversionName;
    // The bytes every file of the format starts with, where they are distinctive: a file that
    // starts so and that the codec still refuses is damaged, and detection says why.
    std::array<std::string_view, 2> signatures{};
};

// Every format, in the order the dialogs list them: the formats Save As writes first, then
// those only read.
std::span<const ImageFormatRow> ImageFormatRows();
const ImageFormatRow* FindImageFormatRow(DWORD type);
// True when the bytes start with one of the signatures of the format's row.
bool StartsWithSignature(DWORD type, const BYTE* data, std::size_t size);
