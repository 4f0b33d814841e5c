#include "imaging/ImageFormats.h"

#include <cstring>

namespace {

struct ExtensionFormat {
    const char* extension;
    int format;
};

// What the browser lists and the loader is told.
constexpr ExtensionFormat kLoadExtensions[] = {
    {"bmp", CXIMAGE_FORMAT_BMP}, {"jpg", CXIMAGE_FORMAT_JPG},  {"jpeg", CXIMAGE_FORMAT_JPG},
    {"gif", CXIMAGE_FORMAT_GIF}, {"png", CXIMAGE_FORMAT_PNG},  {"ico", CXIMAGE_FORMAT_ICO},
    {"cur", CXIMAGE_FORMAT_ICO}, {"tiff", CXIMAGE_FORMAT_TIF}, {"tif", CXIMAGE_FORMAT_TIF},
    {"tga", CXIMAGE_FORMAT_TGA}, {"pcx", CXIMAGE_FORMAT_PCX},  {"wbmp", CXIMAGE_FORMAT_WBMP},
    {"wmf", CXIMAGE_FORMAT_WMF}, {"emf", CXIMAGE_FORMAT_WMF},  {"psd", CXIMAGE_FORMAT_PSD},
    {"pcd", CXIMAGE_FORMAT_PCD},
};

// The save filter offers these too; without them Save As would have no format to write.
constexpr ExtensionFormat kSaveOnlyExtensions[] = {
    {"ras", CXIMAGE_FORMAT_RAS}, {"pnm", CXIMAGE_FORMAT_PNM}, {"pgx", CXIMAGE_FORMAT_PGX},
};

template <std::size_t N>
int Lookup(const ExtensionFormat (&table)[N], const QString& extension)
{
    for (const auto& row : table) {
        if (extension == QLatin1String(row.extension))
            return row.format;
    }
    return -1;
}

// The formats Save As writes, as both dialogs list them; the open filter adds the read-only
// ones after them.
#define LX_WRITABLE_FORMAT_FILTERS                                                                  \
    "Windows Bitmap Files(*.bmp)\0*.bmp\0"                                                         \
    "JPEG Files(*.jpg,*.jpeg)\0*.jpg;*.jpeg\0"                                                     \
    "Graphics Interchange Format(*.gif)\0*.gif\0"                                                  \
    "Portable NetWork Graphics(*.png)\0*.png\0"                                                    \
    "Tag Image File Format(*.tif,*.tiff)\0*.tif;*.tiff\0"                                          \
    "Targa Files(*.tga)\0*.tga\0"                                                                  \
    "ZSoft Publisher's Paintbrush(*.pcx)\0*.pcx\0"                                                 \
    "Wireless Bitmap(*.wbmp)\0*.wbmp\0"                                                            \
    "Windows (Enhanced)Metafile Format(*.wmf,*.emf)\0*.wmf;*.emf\0"                                \
    "RAS File(*.ras)\0*.ras\0"                                                                     \
    "PNM File(*.pnm)\0*.pnm\0"                                                                     \
    "PGX File(*.pgx)\0*.pgx\0"

const char kOpenFilter[] =
    "All Support Image Files\0"
    "*.bmp;*.jpg;*.jpeg;*.gif;*.png;*.tif;*.tiff;*.tga;*.pcx;*.wbmp;*.wmf;*.emf;*.j2k;*.jp2;*.jbg;"
    "*.psd;*.pcd;*.ico;*.cur\0"
    LX_WRITABLE_FORMAT_FILTERS
    "Photoshop Image(*.psd)\0*.psd\0"
    "Kodak PhotoCD Image(*.pcd)\0*.pcd\0"
    "Icon File(*.ico)\0*.ico\0"
    "Cursor File(*.cur)\0*.cur\0"
    "All Files(*.*)\0*.*\0";

const char kSaveFilter[] = LX_WRITABLE_FORMAT_FILTERS;

#undef LX_WRITABLE_FORMAT_FILTERS

} // namespace

const char* const g_szImageFilters[2] = {kOpenFilter, kSaveFilter};

QString GetFileExtension(const QString& text)
{
    const qsizetype dot = text.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : text.mid(dot + 1);
}

int GetImageFormatFromFileName(const QString& path)
{
    return Lookup(kLoadExtensions, GetFileExtension(path).toLower());
}

int GetSaveFormatFromFileName(const QString& path)
{
    const int format = GetImageFormatFromFileName(path);
    return format >= 0 ? format : Lookup(kSaveOnlyExtensions, GetFileExtension(path).toLower());
}

bool CanSaveImageFormat(const QString& path)
{
    switch (GetImageFormatFromFileName(path)) {
    case -1:
    case CXIMAGE_FORMAT_ICO:
    case CXIMAGE_FORMAT_PSD:
    case CXIMAGE_FORMAT_PCD:
        return false;
    default:
        return true;
    }
}

QList<ImageFilterPair> ParseImageFilter(const char* filter)
{
    QList<ImageFilterPair> pairs;
    while (*filter) {
        const char* patterns = filter + std::strlen(filter) + 1;
        pairs.append({QString::fromLatin1(filter), QString::fromLatin1(patterns)});
        filter = patterns + std::strlen(patterns) + 1;
    }
    return pairs;
}

QStringList ToQtFileDialogFilters(const char* filter)
{
    QStringList filters;
    for (const auto& pair : ParseImageFilter(filter)) {
        QStringList patterns = pair.patterns.split(QLatin1Char(';'));
        // "*.*" would hide every file without a point on this platform.
        for (QString& pattern : patterns) {
            if (pattern == QLatin1String("*.*"))
                pattern = QStringLiteral("*");
        }
        filters.append(pair.description + QLatin1String(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')'));
    }
    return filters;
}
