/*
 * Helpers shared by the kit tests: they build test pictures in CxImage, flatten an image into
 * top-down 8-bit RGBA and compare it channel by channel. They also run ImageMagick's convert or
 * Python's PIL through the shell to read or write files as a second opinion. Exchange with the
 * external tools goes through headerless RGBA files in a fresh TempDir. A failed tool run yields
 * an empty vector, which CompareRgba then reports as a byte-count mismatch.
 */
#include "KitTestSupport.h"

#include "support/TempDir.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace kittest {

CxImage MakePattern(DWORD width, DWORD height, DWORD bpp, bool gray)
{
    CxImage image;
    image.Create(width, height, bpp);
    // Palette images take the indexed branch below; a colour count of 0 means truecolour, written
    // as direct RGB values.
    const DWORD colors = image.GetNumColors();
    // A grey request keeps whatever palette Create set up; otherwise each entry gets a colour
    // spread by multiplying the index, wrapped into a byte.
    if (!gray)
        for (DWORD i = 0; i < colors; ++i)
            image.SetPaletteColor(BYTE(i), BYTE(i * 37 + 11), BYTE(255 - i * 13), BYTE(i * 91 + 5));
    for (DWORD y = 0; y < height; ++y)
        for (DWORD x = 0; x < width; ++x) {
            if (colors)
                image.SetPixelIndex(long(x), long(y), BYTE((x * 7 + y * 3 + (x * y) % 5) % colors));
            else
                image.SetPixelColor(long(x), long(y), RGBQUAD{BYTE(x * 5 + y), BYTE(y * 7), BYTE((x ^ y) * 3), 0});
        }
    return image;
}

CxImage MakePattern(PictureKind kind, DWORD width, DWORD height)
{
    // Grey and any kind not listed fall through to 8 bits.
    const DWORD bpp = kind == PictureKind::Bilevel     ? 1
                      : kind == PictureKind::Palette16 ? 4
                      : kind == PictureKind::Rgb || kind == PictureKind::Rgba ? 24
                                                                              : 8;
    CxImage image = MakePattern(width, height, bpp, kind == PictureKind::Grey);
    if (kind == PictureKind::Bilevel) {
        // Bilevel gets a fixed black-then-white palette in place of the generated colours.
        image.SetPaletteColor(0, 0, 0, 0);
        image.SetPaletteColor(1, 255, 255, 255);
    }
    return kind == PictureKind::Rgba ? WithAlpha(image) : image;
}

CxImage WithAlpha(CxImage image)
{
    image.AlphaCreate();
    for (DWORD y = 0; y < image.GetHeight(); ++y)
        for (DWORD x = 0; x < image.GetWidth(); ++x)
            image.AlphaSet(long(x), long(y), BYTE(x * 70 + y * 30));
    return image;
}

std::string ComparePixels(const CxImage& a, const CxImage& b, int tolerance)
{
    if (a.GetWidth() != b.GetWidth() || a.GetHeight() != b.GetHeight()) {
        std::ostringstream s;
        s << "size " << a.GetWidth() << "x" << a.GetHeight() << " vs " << b.GetWidth() << "x" << b.GetHeight();
        return s.str();
    }
    // The size check comes first, so a mismatch is reported as dimensions rather than as a byte
    // count.
    return CompareRgba(a, ToRgba(b), tolerance);
}

std::vector<BYTE> ToRgba(const CxImage& image)
{
    std::vector<BYTE> out;
    out.reserve(std::size_t(image.GetWidth()) * image.GetHeight() * 4);
    // Rows run from GetHeight() - 1 down to 0, giving the top-to-bottom order that ImageMagick's
    // raw rgba format uses; images without an alpha channel get 255.
    for (long y = long(image.GetHeight()) - 1; y >= 0; --y)
        for (long x = 0; x < long(image.GetWidth()); ++x) {
            const RGBQUAD c = image.GetPixelColor(x, y, true);
            out.insert(out.end(), {c.rgbRed, c.rgbGreen, c.rgbBlue, image.AlphaIsValid() ? c.rgbReserved : BYTE(255)});
        }
    return out;
}

std::string CompareRgba(const CxImage& image, const std::vector<BYTE>& rgba, int tolerance, bool alpha)
{
    const std::vector<BYTE> mine = ToRgba(image);
    if (mine.size() != rgba.size())
        return "byte count " + std::to_string(mine.size()) + " vs " + std::to_string(rgba.size());
    // Without alpha, every fourth byte is skipped; i | 3 is the alpha byte of the pixel holding
    // byte i, since pixels start at multiples of 4. The first channel beyond tolerance ends the
    // scan with a description, and an empty string means a match.
    for (std::size_t i = 0; i < mine.size(); ++i) {
        if (!alpha && i % 4 == 3)
            continue;
        // The colour under a fully transparent pixel does not show.
        if (alpha && mine[i | 3] == 0 && rgba[i | 3] == 0)
            continue;
        if (std::abs(int(mine[i]) - int(rgba[i])) > tolerance) {
            const std::size_t pixel = i / 4;
            std::ostringstream s;
            s << "pixel (" << pixel % image.GetWidth() << ", row " << pixel / image.GetWidth() << " from top) channel "
              << i % 4 << ": " << int(mine[i]) << " vs " << int(rgba[i]);
            return s.str();
        }
    }
    return {};
}

bool Convert(const std::vector<std::string>& args)
{
    std::string command = "convert";
    for (const auto& a : args)
        command += " '" + a + "'";
    command += " 2>/dev/null";
    return std::system(command.c_str()) == 0;
}

std::vector<BYTE> ReadBytes(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    // A file that cannot be opened yields an empty vector.
    return std::vector<BYTE>(std::istreambuf_iterator<char>(in), {});
}

std::vector<BYTE> ReadWithConvert(const std::filesystem::path& file, DWORD width, DWORD height, int frame)
{
    lxtest::TempDir dir;
    // The [frame] suffix picks one frame of a multi-frame file; -depth 8 with the rgba: prefix
    // writes bare 8-bit RGBA.
    const auto raw = dir / "out.rgba";
    // -auto-orient: ImageMagick keeps a Targa file's row order as a tag unless asked to apply it.
    if (!Convert({file.string() + "[" + std::to_string(frame) + "]", "-auto-orient", "-depth", "8", "rgba:" + raw.string()}))
        return {};
    auto bytes = ReadBytes(raw);
    // A byte count that does not match width × height × 4 also gives an empty vector.
    if (bytes.size() != std::size_t(width) * height * 4)
        return {};
    return bytes;
}

std::vector<BYTE> ReadWithPillow(const std::filesystem::path& file, DWORD width, DWORD height)
{
    lxtest::TempDir dir;
    const auto raw = dir / "out.rgba";
    // The Python one-liner converts to RGBA and writes the raw bytes to its second argument.
    const std::string command = "/usr/bin/python3 -c 'import sys; from PIL import Image; "
                                "open(sys.argv[2], \"wb\").write(Image.open(sys.argv[1]).convert(\"RGBA\").tobytes())' '"
                                + file.string() + "' '" + raw.string() + "' 2>/dev/null";
    if (std::system(command.c_str()) != 0)
        return {};
    auto bytes = ReadBytes(raw);
    if (bytes.size() != std::size_t(width) * height * 4)
        return {};
    return bytes;
}

bool WriteWithConvert(const CxImage& image, const std::filesystem::path& file, const std::vector<std::string>& extra)
{
    lxtest::TempDir dir;
    const auto raw = dir / "in.rgba";
    const auto rgba = ToRgba(image);
    lxtest::WriteFile(raw, std::string(rgba.begin(), rgba.end()));
    // -size and -depth must precede the raw input because the file has no header; the extra
    // options come after it and before the output name, so they apply to the write.
    std::vector<std::string> args = {"-size", std::to_string(image.GetWidth()) + "x" + std::to_string(image.GetHeight()),
                                     "-depth", "8", "rgba:" + raw.string()};
    args.insert(args.end(), extra.begin(), extra.end());
    args.push_back(file.string());
    return Convert(args);
}

} // namespace kittest
