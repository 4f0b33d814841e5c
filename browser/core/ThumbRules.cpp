#include "browser/core/ThumbRules.h"

#include "imaging/ImageFormats.h"

#include <QDir>
#include <QFileInfo>

#include <optional>

#include <sys/stat.h>

namespace {

// The size of a regular file; nothing for anything else (a pipe or device is never opened).
std::optional<std::uint64_t> RegularFileSize(const QByteArray& native)
{
    struct stat st{};
    if (::stat(native.constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    return std::uint64_t(st.st_size);
}

// How opaque the picture is at (x, y), y counted from the bottom: its alpha where it has one, 0
// on its transparent palette entry, else fully.
int OpacityAt(const CxImage& picture, long x, long y)
{
    if (picture.AlphaIsValid())
        return picture.AlphaGet(x, y);
    const long trans = picture.GetTransIndex();
    return trans >= 0 && picture.GetBpp() <= 8 && picture.GetPixelIndex(x, y) == trans ? 0 : 255;
}

// Lays `picture` over `out` with its top-left corner at (left, top), counted from the top of
// `out`. Where the picture is transparent, `out` shows through, and where `out` is transparent
// too, so is the result: the list draws it over the cell's background.
void LayOver(CImageEx& out, const CxImage& picture, int left, int top)
{
    const long w = static_cast<long>(picture.GetWidth());
    const long h = static_cast<long>(picture.GetHeight());
    const long outH = static_cast<long>(out.GetHeight());
    for (long y = 0; y < h; ++y) {
        const long oy = outH - 1 - (top + y);
        for (long x = 0; x < w; ++x) {
            const long ox = left + x;
            if (!out.IsInside(ox, oy))
                continue;
            const int a = OpacityAt(picture, x, h - 1 - y);
            const int under = out.AlphaIsValid() ? out.AlphaGet(ox, oy) : 255;
            const int beneath = under * (255 - a) / 255;   // what shows of `out` through the picture
            const int total = a + beneath;
            if (total == 0)
                continue;
            const RGBQUAD o = picture.GetPixelColor(x, h - 1 - y, false);
            const RGBQUAD u = out.GetPixelColor(ox, oy, false);
            const auto mix = [&](BYTE over, BYTE below) { return static_cast<BYTE>((over * a + below * beneath) / total); };
            out.SetPixelColor(ox, oy, RGBQUAD{mix(o.rgbBlue, u.rgbBlue), mix(o.rgbGreen, u.rgbGreen),
                                              mix(o.rgbRed, u.rgbRed), static_cast<BYTE>(total)}, true);
        }
    }
}

} // namespace

bool IsWithinDecodeBudget(int width, int height, std::uint64_t bytes)
{
    return width > 0 && height > 0 && std::uint64_t(width) * std::uint64_t(height) <= kThumbMaxPixels
           && bytes <= kThumbMaxFileBytes;
}

BYTE ThumbDecodeScale(int width, int height, int boxW, int boxH)
{
    for (int s : {20, 16, 8, 4})
        if (width / s > boxW || height / s > boxH)
            return static_cast<BYTE>(s);
    return 0;
}

bool MakeFileThumbnail(const QString& path, int width, int height, int boxW, int boxH,
                       RGBQUAD canvas, CImageEx& image)
{
    const QByteArray native = path.toLocal8Bit();
    // A file whose header gave no picture is not read whole in the hope of one.
    const std::optional<std::uint64_t> bytes = RegularFileSize(native);
    if (!bytes || !IsWithinDecodeBudget(width, height, *bytes)) {
        image.Destroy();
        return false;
    }
    image.SetEscape(0);
    image.SetJpegScale(ThumbDecodeScale(width, height, boxW, boxH));
    const int format = GetImageFormatFromFileName(path);
    if (!LoadPictureFile(native, format < 0 ? 0 : DWORD(format), image) || !image.IsValid()) {
        image.Destroy();
        return false;
    }
    const long dw = static_cast<long>(image.GetWidth());
    const long dh = static_cast<long>(image.GetHeight());
    if (dw > boxW || dh > boxH) {
        const double r = std::max(double(dw) / boxW, double(dh) / boxH);
        const long nw = std::max(1L, static_cast<long>(dw / r));
        const long nh = std::max(1L, static_cast<long>(dh / r));
        if (!image.Thumbnail(nw, nh, canvas)) {
            image.Destroy();
            return false;
        }
    }
    if (image.bCancel.load()) {
        image.Destroy();
        return false;
    }
    return image.IsValid();
}

void MakeFolderThumbnail(const QString& folderPath, const CxImage& folderPicture, int boxW,
                         int boxH, bool withPictures, CImageEx& out, const std::atomic<bool>* stop)
{
    out.Destroy();
    if (folderPicture.IsValid()) {
        out.Copy(folderPicture, true, true, true);
        out.Resample(boxW, boxH, kResampleBilinear);
    } else {
        out.Create(DWORD(std::max(1, boxW)), DWORD(std::max(1, boxH)), 24);
    }
    const int cw = (boxW - 30) / 2;
    const int ch = (boxH - 40) / 2;
    if (!withPictures || cw <= 0 || ch <= 0)
        return;

    const QFileInfoList entries = QDir(folderPath).entryInfoList(
        QDir::Files | QDir::NoDotAndDotDot | QDir::System, QDir::Name);
    int k = 0;
    for (const QFileInfo& entry : entries) {
        if (k >= 4 || (stop && stop->load()))
            break;
        const QString path = entry.filePath();
        const std::optional<std::uint64_t> bytes = RegularFileSize(path.toLocal8Bit());
        if (GetImageFormatFromFileName(path) < 0 || !bytes || *bytes > kThumbMaxFileBytes)
            continue;
        CImageEx picture;
        picture.SetEscape(1);
        // A file whose header gives no picture is not read whole in the hope of one.
        if (!picture.LoadByExtension(path))
            continue;
        const int w = static_cast<int>(picture.GetWidth());
        const int h = static_cast<int>(picture.GetHeight());
        if (!IsWithinDecodeBudget(w, h, *bytes))
            continue;
        picture.SetJpegScale(ThumbDecodeScale(w, h, cw, ch));
        picture.SetEscape(0);
        if (!picture.LoadByExtension(path) || !picture.IsValid())
            continue;
        const double dw = picture.GetWidth();
        const double dh = picture.GetHeight();
        const double a = dw / dh;
        const double r = std::max(dw / cw, dh / ch);
        long nw = static_cast<long>(dw);
        long nh = static_cast<long>(dh);
        if (r > 1) {
            if (dw > dh) {
                nw = cw;
                nh = static_cast<long>(cw / a);
            } else {
                nw = static_cast<long>(ch * a);
                nh = ch;
            }
        }
        nw = std::max(1L, nw);
        nh = std::max(1L, nh);
        if (nw != long(dw) || nh != long(dh))
            picture.Resample(nw, nh, kResampleNearest);
        const int x = (cw + 10) * (k % 2) + (cw - int(nw)) / 2 + 10;
        const int y = (ch + 10) * (k / 2) + (ch - int(nh)) / 2 + 20;
        LayOver(out, picture, x, y);
        ++k;
    }
}
