#pragma once
// Helpers shared by the codec tests: test pictures, pixel comparison and the independent
// decoders and encoder (ImageMagick's convert, Pillow).

#include "platform/kit/CxImage.h"

#include <filesystem>
#include <string>
#include <vector>

namespace kittest {

// A picture with a different colour in most pixels; paletted depths get a colourful palette,
// or a grey ramp when `gray` is set.
CxImage MakePattern(DWORD width, DWORD height, DWORD bpp, bool gray = false);

// The pattern at a kind's depth: black and white for Bilevel, a grey ramp for Grey, an alpha
// ramp on top of true colour for Rgba.
enum class PictureKind { Bilevel, Palette16, Palette256, Grey, Rgb, Rgba };
CxImage MakePattern(PictureKind kind, DWORD width = 7, DWORD height = 5);
// The picture with that alpha ramp added.
CxImage WithAlpha(CxImage image);

// Empty when both pictures have the same size and, within `tolerance` per channel, the same
// colours; else a description of the first difference.
std::string ComparePixels(const CxImage& a, const CxImage& b, int tolerance = 0);

// Raw top-down RGBA bytes, as convert reads and writes them with "rgba:".
std::vector<BYTE> ToRgba(const CxImage& image);
// With `alpha`, alpha is compared too, and colours only where a pixel is not fully transparent.
std::string CompareRgba(const CxImage& image, const std::vector<BYTE>& rgba, int tolerance = 0, bool alpha = false);

// Runs convert with the arguments (each quoted); true when it succeeds.
bool Convert(const std::vector<std::string>& args);
// Decodes a file (one of its frames) with convert to top-down RGBA bytes; empty on failure. The
// file may be given as "format:path" when its name does not tell the format.
std::vector<BYTE> ReadWithConvert(const std::filesystem::path& file, DWORD width, DWORD height, int frame = 0);
// The same through Pillow (Debian's python3-pil), for the kinds ImageMagick misreads.
std::vector<BYTE> ReadWithPillow(const std::filesystem::path& file, DWORD width, DWORD height);
// Writes the picture through convert (from raw RGBA) into `file`; extra arguments go before
// the output name.
bool WriteWithConvert(const CxImage& image, const std::filesystem::path& file, const std::vector<std::string>& extra);

std::vector<BYTE> ReadBytes(const std::filesystem::path& file);

} // namespace kittest
