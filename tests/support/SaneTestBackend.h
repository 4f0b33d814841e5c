#pragma once
// SANE's test backend as the tests' scanner. Every test process has its own SANE configuration
// folder (SANE_CONFIG_DIR, set by the test main) whose dll.conf names only the test backend;
// its test.conf gives the device's defaults, which the backend reads when SANE is initialised.
// scanimage, run with the same configuration, scans what the program should get.

#include "support/Tools.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace lxtest {

inline const char* kSaneTestDevice = "test:0";

// Writes the test backend's defaults: the colour test picture at 8 bits, then `lines`
// ("depth 16", ...). The backend keeps a default the file leaves out from the file before, so
// the depth is always written.
inline void WriteSaneTestConfig(const std::vector<std::string>& lines)
{
    std::ofstream conf(std::filesystem::path(std::getenv("SANE_CONFIG_DIR")) / "test.conf");
    conf << "test-picture \"Color pattern\"\ndepth 8\n";
    for (const std::string& line : lines)
        conf << line << '\n';
}

// A picture as scanimage writes it (PNM): width, height, samples per pixel, bits per sample
// and the samples as stored (16-bit samples big-endian, line art packed with 1 = black).
struct PnmPicture {
    int width = 0, height = 0, channels = 0, depth = 0;
    std::vector<unsigned char> data;
    std::size_t RowBytes() const { return depth == 1 ? (width + 7) / 8 : std::size_t(width) * channels * (depth / 8); }
    // Sample `c` of pixel (x, y) scaled to 8 bits (line art: 0 or 255 intensity).
    int Sample(int x, int y, int c) const
    {
        const unsigned char* row = data.data() + std::size_t(y) * RowBytes();
        if (depth == 1)
            return (row[x / 8] >> (7 - x % 8)) & 1 ? 0 : 255;
        if (depth == 16)
            return row[(std::size_t(x) * channels + c) * 2];
        return row[std::size_t(x) * channels + c];
    }
};

// The next header field of a PNM file, past white space and comment lines.
inline std::string PnmField(std::istream& in)
{
    std::string field;
    while (in >> field && field[0] == '#') {
        std::string comment;
        std::getline(in, comment);
    }
    return field;
}

inline bool ReadPnm(const std::filesystem::path& path, PnmPicture& pnm)
{
    std::ifstream in(path, std::ios::binary);
    const std::string magic = PnmField(in);
    pnm.width = std::atoi(PnmField(in).c_str());
    pnm.height = std::atoi(PnmField(in).c_str());
    const int maxval = magic == "P4" ? 1 : std::atoi(PnmField(in).c_str());
    in.get();
    pnm.channels = magic == "P6" ? 3 : 1;
    pnm.depth = magic == "P4" ? 1 : (maxval > 255 ? 16 : 8);
    pnm.data.resize(pnm.RowBytes() * std::size_t(pnm.height));
    in.read(reinterpret_cast<char*>(pnm.data.data()), std::streamsize(pnm.data.size()));
    return in && (magic == "P4" || magic == "P5" || magic == "P6");
}

// Pixels of `got` (a picture of the kit, rows bottom-up) that differ from scanimage's `want`;
// -1 when the sizes differ.
template <class Picture>
int DifferingPixels(const Picture& got, const PnmPicture& want)
{
    if (int(got.GetWidth()) != want.width || int(got.GetHeight()) != want.height)
        return -1;
    int wrong = 0;
    const int last = want.channels - 1;
    for (int y = 0; y < want.height; ++y)
        for (int x = 0; x < want.width; ++x) {
            const auto p = got.GetPixelColor(x, want.height - 1 - y);
            if (p.rgbRed != want.Sample(x, y, 0) || p.rgbGreen != want.Sample(x, y, last > 0 ? 1 : 0) ||
                p.rgbBlue != want.Sample(x, y, last))
                ++wrong;
        }
    return wrong;
}

// Scans with scanimage from the test device with `options` ("--mode Gray --resolution 50").
inline testing::AssertionResult ScanWithScanimage(const std::string& options, const std::filesystem::path& out,
                                                  PnmPicture& pnm)
{
    if (auto installed = ToolInstalled("scanimage", "sane-utils"); !installed)
        return installed;
    const std::string command = std::string("scanimage -d ") + kSaneTestDevice + " --format=pnm " + options + " > '" +
                                out.string() + "'";
    if (auto ran = RunsCleanly(command); !ran)
        return ran;
    if (!ReadPnm(out, pnm))
        return testing::AssertionFailure() << "scanimage wrote no PNM picture: " << out;
    return testing::AssertionSuccess();
}

}   // namespace lxtest
