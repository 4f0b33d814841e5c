/*
 * Reads EXIF metadata with libexif, either from a block in memory or from the first 128 KiB of a
 * file, into an `ExifInfo`. `Reader` finds each tag in whichever IFD holds it and turns ASCII
 * entries into trimmed strings and the first component of numeric entries into doubles. Tags that
 * are absent leave their field at the value of a freshly built `ExifInfo`, since numeric lookups
 * default to 0. When the pixel dimension tags are missing or not positive, the data is decoded as
 * a JPEG to get the width and height.
 */
#include "platform/kit/ExifInfo.h"

#include "platform/kit/CxImage.h"
#include "platform/kit/FileReader.h"

#include <cmath>
#include <memory>
#include <vector>

#include <libexif/exif-data.h>

namespace {

struct ExifDataFree {
    // Releases the reference that `exif_data_new` returned.
    void operator()(ExifData* d) const { exif_data_unref(d); }
};

class Reader {
public:
    explicit Reader(ExifData* data) : m_data(data), m_order(exif_data_get_byte_order(data)) {}

    ExifEntry* Find(ExifTag tag) const
    {
        // IFDs are searched in index order; the first one holding the tag wins.
        for (int ifd = 0; ifd < EXIF_IFD_COUNT; ++ifd)
            if (ExifEntry* e = exif_content_get_entry(m_data->ifd[ifd], tag))
                return e;
        return nullptr;
    }
    std::string Text(ExifTag tag) const
    {
        ExifEntry* e = Find(tag);
        // A missing tag or a non-ASCII entry gives an empty string. The text ends at the first NUL
        // and loses its trailing spaces.
        if (!e || e->format != EXIF_FORMAT_ASCII || !e->data)
            return {};
        std::string s(reinterpret_cast<const char*>(e->data), e->size);
        s.resize(s.find('\0') == std::string::npos ? s.size() : s.find('\0'));
        while (!s.empty() && s.back() == ' ')
            s.pop_back();
        return s;
    }
    // Any numeric entry as a double; `fallback` when absent or empty.
    double Number(ExifTag tag, double fallback = 0) const
    {
        ExifEntry* e = Find(tag);
        if (!e || !e->data || e->components == 0)
            return fallback;
        const std::size_t unit = exif_format_get_size(e->format);
        // Checks that at least one whole component lies in `data` before reading it. Later
        // components are ignored.
        if (unit == 0 || e->size < unit)
            return fallback;
        switch (e->format) {
        case EXIF_FORMAT_BYTE:
            return e->data[0];
        case EXIF_FORMAT_SHORT:
            return exif_get_short(e->data, m_order);
        case EXIF_FORMAT_SSHORT:
            return exif_get_sshort(e->data, m_order);
        case EXIF_FORMAT_LONG:
            return exif_get_long(e->data, m_order);
        case EXIF_FORMAT_SLONG:
            return exif_get_slong(e->data, m_order);
        case EXIF_FORMAT_RATIONAL: {
            const ExifRational r = exif_get_rational(e->data, m_order);
            // An all-ones numerator is the "infinity" of distances.
            if (r.numerator == 0xFFFFFFFFu)
                return -1;
            return r.denominator ? double(r.numerator) / r.denominator : fallback;
        }
        case EXIF_FORMAT_SRATIONAL: {
            const ExifSRational r = exif_get_srational(e->data, m_order);
            return r.denominator ? double(r.numerator) / r.denominator : fallback;
        }
        default:
            return fallback;
        }
    }

private:
    ExifData* m_data;
    ExifByteOrder m_order;
};

// Millimetres per unit of the focal-plane resolution tag.
double FocalPlaneUnit(int unit)
{
    switch (unit) {
    case 3: return 10.0;
    case 4: return 1.0;
    case 5: return 0.001;
    default: return 25.4;
    }
}

} // namespace

bool ReadExifInfo(const BYTE* data, std::size_t size, ExifInfo& info)
{
    // libexif takes the size as an unsigned int, so larger blocks are refused.
    if (!data || size < 4 || size > 0xFFFFFFFFu)
        return false;
    std::unique_ptr<ExifData, ExifDataFree> exif(exif_data_new());
    if (!exif)
        return false;
    // Report what the file holds; never fill in the values the standard would require.
    exif_data_unset_option(exif.get(), EXIF_DATA_OPTION_FOLLOW_SPECIFICATION);
    // The load result is not checked. Success means that at least one IFD ended up with entries.
    exif_data_load_data(exif.get(), data, static_cast<unsigned int>(size));
    bool any = false;
    for (int ifd = 0; ifd < EXIF_IFD_COUNT; ++ifd)
        any |= exif->ifd[ifd] && exif->ifd[ifd]->count > 0;
    if (!any)
        return false;

    const Reader r(exif.get());
    // Resetting first means that tags the file lacks leave their defaults rather than earlier
    // values.
    info = ExifInfo{};
    info.cameraMake = r.Text(EXIF_TAG_MAKE);
    info.cameraModel = r.Text(EXIF_TAG_MODEL);
    info.dateTime = r.Text(EXIF_TAG_DATE_TIME_ORIGINAL);
    if (info.dateTime.empty())
        info.dateTime = r.Text(EXIF_TAG_DATE_TIME);
    info.width = int(r.Number(EXIF_TAG_PIXEL_X_DIMENSION));
    info.height = int(r.Number(EXIF_TAG_PIXEL_Y_DIMENSION));
    if (info.width <= 0 || info.height <= 0) {
        CxImage probe;
        probe.SetEscape(1);
        if (probe.Decode(data, size, CXIMAGE_FORMAT_JPG)) {
            info.width = int(probe.GetWidth());
            info.height = int(probe.GetHeight());
        }
    }
    const int unit = int(r.Number(EXIF_TAG_RESOLUTION_UNIT));
    // Unit 2 gives 1, unit 3 gives 1/2.54, and anything else gives 0.
    info.resolutionUnit = unit == 2 ? 1.0f : unit == 3 ? float(1 / 2.54) : 0.0f;
    info.xResolution = float(r.Number(EXIF_TAG_X_RESOLUTION));
    info.yResolution = float(r.Number(EXIF_TAG_Y_RESOLUTION));
    info.orientation = int(r.Number(EXIF_TAG_ORIENTATION));
    // Only bit 0 of the flash tag, which says whether the flash fired, is kept.
    info.flashUsed = int(r.Number(EXIF_TAG_FLASH)) & 1;
    info.focalLength = float(r.Number(EXIF_TAG_FOCAL_LENGTH));
    const double planeX = r.Number(EXIF_TAG_FOCAL_PLANE_X_RESOLUTION);
    // Pixel width times millimetres per unit, divided by focal-plane pixels per unit, gives the
    // sensor width in millimetres. For example, 3000 px with unit 2 and 3000 per inch gives 25.4
    // mm.
    if (planeX > 0 && info.width > 0)
        info.ccdWidth = float(info.width * FocalPlaneUnit(int(r.Number(EXIF_TAG_FOCAL_PLANE_RESOLUTION_UNIT))) / planeX);
    info.exposureTime = float(r.Number(EXIF_TAG_EXPOSURE_TIME));
    info.brightness = float(r.Number(EXIF_TAG_BRIGHTNESS_VALUE));
    info.apertureFNumber = float(r.Number(EXIF_TAG_FNUMBER));
    if (info.apertureFNumber <= 0) {
        // The APEX aperture value Av gives the f-number 2^(Av/2). For example, Av 4 gives f/4.
        const double apex = r.Number(EXIF_TAG_APERTURE_VALUE);
        if (apex > 0)
            info.apertureFNumber = float(std::pow(2.0, apex / 2));
    }
    // Becomes −1 when the rational's numerator is all ones (infinity).
    info.distance = float(r.Number(EXIF_TAG_SUBJECT_DISTANCE));
    info.isoEquivalent = int(r.Number(EXIF_TAG_ISO_SPEED_RATINGS));
    info.whiteBalance = int(r.Number(EXIF_TAG_LIGHT_SOURCE));
    info.meteringMode = int(r.Number(EXIF_TAG_METERING_MODE));
    info.exposureProgram = int(r.Number(EXIF_TAG_EXPOSURE_PROGRAM));
    return true;
}

bool ReadExifInfo(const std::filesystem::path& path, ExifInfo& info)
{
    // The EXIF block sits in the first 64 KiB segment after the start of image.
    FileReader file;
    std::vector<BYTE> head;
    if (!file.Open(path) || !file.ReadPrefix(128 * 1024, head) || !ReadExifInfo(head.data(), head.size(), info))
        return false;
    // The prefix may hold only part of the image. If decoding it gave no size, the whole file is
    // loaded as a JPEG.
    if (info.width <= 0 || info.height <= 0) {
        CxImage probe;
        probe.SetEscape(1);
        if (probe.Load(path, CXIMAGE_FORMAT_JPG)) {
            info.width = int(probe.GetWidth());
            info.height = int(probe.GetHeight());
        }
    }
    return true;
}
