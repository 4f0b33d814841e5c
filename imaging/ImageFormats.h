#pragma once
// Which files are pictures: the extension lookups, which formats can be saved, and the open
// and save filters of the file dialogs, all read from the kit's format table
// (platform/kit/codecs/ImageFormatTable.h).
//
// Format ids are the kit's (platform/kit/CxImage.h): 0 detect from contents, 1..15 the kit's
// codecs, 16 Photoshop, 17 PhotoCD, -1 "the extension names no format". Paths are compared
// as given; only the extension is lower-cased.

#include "platform/kit/CxImage.h"

#include <QString>
#include <QStringList>

// The text after the last "." of the whole string (path separators do not stop the search);
// empty when there is no ".".
QString GetFileExtension(const QString& text);

// Format id from the lower-cased extension: bmp, gif, jpg/jpeg, png, ico/cur, tif/tiff, tga,
// pcx, wbmp, wmf/emf, psd, pcd; anything else -1. Decides what the browser lists and the type
// a file is loaded in.
int GetImageFormatFromFileName(const QString& path);

// Format id to write a file under this name: GetImageFormatFromFileName plus "ras", "pnm" and
// "pgx" (15, 14, 13), which the save filter offers. Used by Save As and the batch output.
int GetSaveFormatFromFileName(const QString& path);

// False when the name's format (GetImageFormatFromFileName) is -1, ICO/CUR, Photoshop or
// PhotoCD; the viewer's Save falls back to Save As then.
bool CanSaveImageFormat(const QString& path);

// The two file-dialog filters, open first and save second, in the classic form: description
// and pattern list as zero-terminated strings, pairs one after the other, ended by an empty
// string. Index with the constants below.
enum ImageFilterIndex { IMAGE_FILTER_OPEN = 0, IMAGE_FILTER_SAVE = 1 };
extern const char* const g_szImageFilters[2];

// One description/pattern pair of a classic filter.
struct ImageFilterPair {
    QString description;
    QString patterns;   // "*.jpg;*.jpeg"
};
QList<ImageFilterPair> ParseImageFilter(const char* filter);

// The same filter as QFileDialog name filters, one per pair and in the same order, so a row
// index means the same in both: "JPEG Files(*.jpg,*.jpeg) (*.jpg *.jpeg)". The description
// is kept whole and the patterns follow in the parentheses Qt reads; "*.*" becomes "*" so
// that names without a point are listed too.
QStringList ToQtFileDialogFilters(const char* filter);
