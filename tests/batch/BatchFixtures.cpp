/*
 * Fixtures for the batch tests: a BMP of any size written as a header with the rest left sparse,
 * small pictures with a gradient made and saved through CImageEx, loading by extension, listing a
 * folder's files, and setting up a batch job that writes BMPs resized to a given width.
 */
#include "BatchFixtures.h"

#include "batch/BatchJob.h"

#include "support/LargeFiles.h"

#include <gtest/gtest.h>

#include <QDir>

#include <vector>

namespace batchtest {

QString SparseBmp(const std::filesystem::path& path, std::uint32_t side, std::uint32_t bpp)
{
    // Only 1 bpp gets a palette, of two colours; pixels start after the 14-byte file header, the
    // 40-byte info header and four bytes per colour.
    const std::uint32_t colours = bpp == 1 ? 2 : 0, offBits = 14 + 40 + 4 * colours;
    // Rows pad to four bytes: 100 pixels at 1 bpp give (100 + 31) / 32 * 4 = 16 bytes a row, 1600
    // bytes in all for side 100.
    const std::uint64_t bits = std::uint64_t((side * bpp + 31) / 32 * 4) * side;
    std::vector<unsigned char> h{'B', 'M'};
    // Each value is written little-endian in the header's field order, each with its byte width.
    for (const auto& [value, bytes] : std::initializer_list<std::pair<std::uint64_t, int>>{
             {offBits + bits, 4}, {0, 4}, {offBits, 4}, {40, 4}, {side, 4}, {side, 4}, {1, 2}, {bpp, 2},
             {0, 4}, {bits, 4}, {0, 4}, {0, 4}, {colours, 4}, {0, 4}})
        lxtest::PutLE(h, value, bytes);
    if (bpp == 1)
        for (const std::uint64_t colour : {0x000000, 0xFFFFFF})
            lxtest::PutLE(h, colour, 4);
    std::filesystem::create_directories(path.parent_path());
    EXPECT_TRUE(lxtest::WriteAt(path, 0, h));
    // Growing the file to its full size writes no pixel bytes, so even a huge picture costs only
    // the header on disk.
    std::filesystem::resize_file(path, offBits + bits);
    return QString::fromStdString(path.string());
}

QString MakePicture(const std::filesystem::path& path, int width, int height, int format, int bpp)
{
    std::filesystem::create_directories(path.parent_path());
    CImageEx image;
    image.Create(static_cast<DWORD>(width), static_cast<DWORD>(height), static_cast<DWORD>(bpp), static_cast<DWORD>(format));
    if (bpp <= 8)
        image.SetGrayPalette();
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Runs from 0 in the first column to 255 in the last; max(1, ...) keeps a
            // one-pixel-wide picture from dividing by zero.
            const auto v = static_cast<BYTE>((x * 255) / std::max(1, width - 1));
            if (bpp <= 8)
                image.SetPixelIndex(x, y, v);
            else
                image.SetPixelColor(x, y, RGBQUAD{v, static_cast<BYTE>(y % 256), static_cast<BYTE>(255 - v), 0});
        }
    image.Save(path, static_cast<DWORD>(format));
    return QString::fromStdString(path.string());
}

CImageEx LoadPicture(const QString& path)
{
    CImageEx image;
    image.LoadByExtension(path);
    return image;
}

QStringList FilesIn(const std::filesystem::path& folder)
{
    // Hidden files count too, sorted by name, so the tests see every file a job writes.
    return QDir(QString::fromStdString(folder.string())).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

// Sets the job's format, extension and output folder, then turns on resizing by width to the given
// value.
void WriteBmpResizedTo(CBatchJob& job, const std::filesystem::path& folder, int width)
{
    std::filesystem::create_directories(folder);
    job.m_nFormat = CXIMAGE_FORMAT_BMP;
    job.m_strExtension = QStringLiteral(".bmp");
    job.m_strFolder = QString::fromStdString(folder.string());
    job.m_bResize = 1;
    job.m_bByWidth = 1;
    job.m_nWidth = width;
    job.m_nHeight = 1;
}

} // namespace batchtest
