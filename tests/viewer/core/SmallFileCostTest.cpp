// What a small file may cost: a file of a few hundred bytes that declares tiles, strips or
// palettes far beyond its picture is refused with the kit's text, or read as the picture it
// describes, in little processor time and memory, by a batch run and by the thumbnail list
// alike.
#include "batch/ConvertJob.h"
#include "browser/core/ThumbRules.h"
#include "imaging/ImageEx.h"
#include "imaging/ImageFormats.h"
#include "records/FileItem.h"
#include "support/ByteStrings.h"
#include "support/LargeFiles.h"
#include "support/Jpeg2000Files.h"
#include "support/OwnTime.h"
#include "support/Sanitizers.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>

namespace {

using lxtest::Le16;
using lxtest::Le32;

// Processor time of all the process's threads (the batch run's workers included) and growth of
// the resident peak over what the process held before. AddressSanitizer's bookkeeping stays far
// inside the memory bound, so it holds in every build; the sanitizers slow the palette's read to
// near the time bound, which the plain build checks. A busy machine stretches processor time
// too (a shared core's caches), so the bound leaves room: the costs it guards took seconds.
constexpr std::int64_t kMostCpuMs = lxtest::AtOnceMs(500);
constexpr std::uint64_t kMostGrowthKb = 64 * 1024;

// A little-endian TIFF of one grey page: its directory of (tag, type, value) entries, each with
// one value, and `pixels` bytes of data at offset 8 that the offset entries point to.
std::string Tiff(std::initializer_list<std::array<unsigned, 3>> entries, std::size_t pixels)
{
    std::string s = "II" + Le16(42) + Le32(unsigned(8 + pixels)) + std::string(pixels, '\x55');
    s += Le16(unsigned(entries.size()));
    for (const auto& [tag, type, value] : entries)
        s += Le16(tag) + Le16(type) + Le32(1) + (type == 3 ? Le16(value) + Le16(0) : Le32(value));
    return s + Le32(0);
}

constexpr unsigned kShort = 3, kLong = 4;
// A side no picture of a few hundred bytes has: a multiple of 16, as tile sides are.
constexpr unsigned kHugeSide = 44739232;

// A 16 x 16 grey page of `bits` in one tile of `tileWidth` x `tileLength`.
std::string TiledTiff(unsigned bits, unsigned tileWidth, unsigned tileLength)
{
    return Tiff({{256, kLong, 16}, {257, kLong, 16}, {258, kShort, bits}, {259, kShort, 1}, {262, kShort, 1},
                 {277, kShort, 1}, {322, kLong, tileWidth}, {323, kLong, tileLength}, {324, kLong, 8},
                 {325, kLong, 64}},
                64);
}

// A 16 x 16 grey page of `bits` in one strip of `rows` rows.
std::string StripTiff(unsigned bits, unsigned rows)
{
    return Tiff({{256, kLong, 16}, {257, kLong, 16}, {258, kShort, bits}, {259, kShort, 1}, {262, kShort, 1},
                 {273, kLong, 8}, {277, kShort, 1}, {278, kLong, rows}, {279, kLong, 64}},
                64);
}

// A 16 x 16 enhanced metafile whose poly-polygon record claims a million polygons and holds
// none.
std::string PolyPolygonOfNothing()
{
    return Le32(1) + Le32(88) + Le32(0) + Le32(0) + Le32(15) + Le32(15) + std::string(16, '\0') + Le32(0x464D4520)
           + Le32(0x10000) + Le32(0) + Le32(3) + Le16(1) + Le16(0) + std::string(12, '\0') + Le32(960) + Le32(960)
           + Le32(254) + Le32(254) + Le32(91) + Le32(32) + std::string(16, '\0') + Le32(1000000) + Le32(0)
           + Le32(14) + Le32(20) + std::string(12, '\0');
}

// A placeable 100 x 100 metafile that makes 16,384 pens and deletes none: each takes the
// lowest free object index.
std::string PensNeverDeleted()
{
    const std::string pen = Le32(8) + Le16(0x02FA) + Le16(0) + Le32(1) + Le32(0);
    std::string records;
    for (int i = 0; i < 16384; ++i)
        records += pen;
    records += Le32(3) + Le16(0);
    std::string placeable = Le32(0x9AC6CDD7) + Le16(0) + Le16(0) + Le16(0) + Le16(100) + Le16(100) + Le16(1440)
                            + Le32(0);
    unsigned checksum = 0;
    for (std::size_t i = 0; i < placeable.size(); i += 2)
        checksum ^= unsigned(BYTE(placeable[i])) | unsigned(BYTE(placeable[i + 1])) << 8;
    const std::string header = Le16(1) + Le16(9) + Le16(0x0300) + Le32(unsigned(9 + records.size() / 2))
                               + Le16(65535) + Le32(8) + Le16(0);
    return placeable + Le16(checksum) + header + records;
}

struct SmallFile {
    const char* name;
    const char* fileName;   // its extension names the format tried first
    std::string bytes;
    const char* text;       // the start of the kit's text it is refused with, or kRead
};

// What both paths say of a file they read.
constexpr const char* kRead = "read";
constexpr const char* kTileRefused = "TIFF: tile larger than the picture";

void PrintTo(const SmallFile& f, std::ostream* os) { *os << f.name; }

// Processor time and memory growth of one step.
struct Cost {
    std::int64_t cpuMs = 0;
    std::uint64_t growthKb = 0;
};

Cost Measure(const std::function<void()>& step)
{
    const std::uint64_t before = lxtest::MemoryKb();
    lxtest::ResetPeakMemory();
    lxtest::ProcessCpuClock clock;
    step();
    Cost cost;
    cost.cpuMs = clock.Restart();
    const std::uint64_t peak = lxtest::PeakMemoryKb();
    cost.growthKb = peak > before ? peak - before : 0;
    return cost;
}

// The file converted by a batch run, as the batch tool runs it: the text of its failure.
std::string ThroughBatch(const std::filesystem::path& file, const std::filesystem::path& out)
{
    CConvertJob job;
    job.m_nFormat = CXIMAGE_FORMAT_BMP;
    job.m_strExtension = QStringLiteral(".bmp");
    job.m_nNaming = kNamingNumbered;
    job.m_nDigits = 4;
    job.m_strPrefix = QStringLiteral("NewImage");
    job.m_strFolder = QString::fromStdString(out.string());
    job.m_sources << QString::fromStdString(file.string());
    ConvertJobThreadProc(&job);
    return job.Failures().empty() ? std::string(kRead) : job.Failures().front().reason.toStdString();
}

// The file listed and given its thumbnail, as the thumbnail list reads it: the kit's text of
// the header probe when it gave no size, else of the thumbnail's load.
std::string ThroughThumbnail(const std::filesystem::path& file)
{
    const QString path = QString::fromStdString(file.string());
    CFileItem item;
    item.m_nFormat = BYTE(std::max(0, GetImageFormatFromFileName(path)));
    ReadFileItemInfo(path, &item);
    CImageEx thumb;
    if (MakeFileThumbnail(path, item.m_nWidth, item.m_nHeight, 120, 90, RGBQUAD{200, 200, 200, 0}, thumb))
        return kRead;
    if (item.m_nWidth > 0)
        return thumb.GetLastError();
    CImageEx probe;
    probe.SetEscape(1);
    probe.LoadByExtension(path);
    return probe.GetLastError();
}

class SmallFileCostTest : public ::testing::TestWithParam<SmallFile> {};

TEST_P(SmallFileCostTest, CostsLittleThroughBatchAndThumbnail)
{
    const SmallFile& f = GetParam();
    lxtest::TempDir dir;
    const std::filesystem::path file = dir / f.fileName;
    lxtest::WriteFile(file, f.bytes);
    std::filesystem::create_directories(dir / "out");
    const struct {
        const char* path;
        std::function<std::string()> run;
    } paths[] = {{"batch", [&] { return ThroughBatch(file, dir / "out"); }},
                 {"thumbnail", [&] { return ThroughThumbnail(file); }}};
    for (const auto& p : paths) {
        std::string text;
        const Cost cost = Measure([&] { text = p.run(); });
        EXPECT_EQ(text.rfind(f.text, 0), 0u) << p.path << " said: " << text;
        EXPECT_LT(cost.cpuMs, kMostCpuMs) << "processor milliseconds through the " << p.path;
        EXPECT_LT(cost.growthKb, kMostGrowthKb) << "kB of memory growth through the " << p.path;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Files, SmallFileCostTest,
    ::testing::Values(
        SmallFile{"TileTallerThanThePicture8Bits", "tall8.tif", TiledTiff(8, 16, kHugeSide), kTileRefused},
        SmallFile{"TileTallerThanThePicture12Bits", "tall12.tif", TiledTiff(12, 16, kHugeSide), kTileRefused},
        SmallFile{"TileTallerThanThePicture16Bits", "tall16.tif", TiledTiff(16, 16, kHugeSide), kTileRefused},
        SmallFile{"TileWiderThanThePicture8Bits", "wide8.tif", TiledTiff(8, kHugeSide, 16), kTileRefused},
        SmallFile{"TileWiderThanThePicture12Bits", "wide12.tif", TiledTiff(12, kHugeSide, 16), kTileRefused},
        SmallFile{"TileWiderThanThePicture16Bits", "wide16.tif", TiledTiff(16, kHugeSide, 16), kTileRefused},
        SmallFile{"PaletteOfManyColumns", "palette.jpg",
                  lxtest::PalettedJp2(lxtest::GreyCodeStream(512, 256, 512), 512, 256,
                                      {std::vector<unsigned char>(255, 0x80), std::vector<unsigned char>(255, 0x40)}),
                  kRead},
        SmallFile{"StripTallerThanThePicture8Bits", "strip8.tif", StripTiff(8, kHugeSide), "TIFF: "},
        SmallFile{"StripTallerThanThePicture12Bits", "strip12.tif", StripTiff(12, kHugeSide), "TIFF: "},
        SmallFile{"StripTallerThanThePicture16Bits", "strip16.tif", StripTiff(16, kHugeSide), "TIFF: "},
        SmallFile{"CodeStreamOfMoreTilesThanBytes", "tiles.jpg", lxtest::GreyCodeStream(8, 130824, 4),
                  "JPEG 2000: more tiles than the file can hold"},
        SmallFile{"MetafilePolygonCountPastItsRecord", "shapes.emf", PolyPolygonOfNothing(), "Metafile: "},
        SmallFile{"MetafileOfPensNeverDeleted", "pens.wmf", PensNeverDeleted(), kRead}),
    [](const ::testing::TestParamInfo<SmallFile>& info) { return std::string(info.param.name); });

} // namespace
