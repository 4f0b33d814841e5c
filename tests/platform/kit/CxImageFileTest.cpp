// Load plumbing: typed attempt, detection, error texts, probe, hand-over only on success.
// Two stand-in decoders take the ids of the program's own decoders, which the kit alone does
// not register.
#include "KitTestSupport.h"

#include "platform/kit/CxImage.h"
#include "platform/kit/codecs/ImageCodec.h"
#include "support/LargeFiles.h"
#include "support/Sanitizers.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <future>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Decodes only input that starts with its magic string, always giving a 7×5 picture at 8 bpp. A
// probe stops after the header values.
class StandInCodec : public ImageCodec {
public:
    StandInCodec(DWORD type, std::string magic) : m_type(type), m_magic(std::move(magic)) {}
    DWORD Type() const override { return m_type; }
    bool Decode(ByteReader& in, CxImage& out, const CxImage& settings) const override
    {
        std::string head(m_magic.size(), '\0');
        // A short read and a wrong prefix both fail with the text "<magic>: not this format",
        // which the tests compare word for word.
        if (!in.Read(head.data(), head.size()) || head != m_magic) {
            out.SetLastError(m_magic + ": not this format");
            return false;
        }
        // On a probe only the header values are set and no pixels are created, which leaves the
        // image invalid.
        if (IsProbe(settings)) {
            SetHeaderInfo(out, 7, 5, 8);
            return true;
        }
        if (!CreateImage(out, 7, 5, 8, m_type))
            return false;
        // RowDone is called once per row. A false return, as for a cancelled load, fails the whole
        // decode.
        for (DWORD y = 0; y < 5; ++y)
            if (!RowDone(settings, out, y, 5))
                return false;
        return true;
    }

private:
    DWORD m_type;
    std::string m_magic;
};

class CxImageFileTest : public ::testing::Test {
protected:
    // The codecs are registered once for the whole suite, under the PSD and PCD ids.
    static void SetUpTestSuite()
    {
        RegisterCodec(std::make_unique<StandInCodec>(CXIMAGE_FORMAT_PSD, "STANDIN16"));
        RegisterCodec(std::make_unique<StandInCodec>(CXIMAGE_FORMAT_PCD, "STANDIN17"));
    }
    // Each test gets a fresh temporary directory for its files.
    lxtest::TempDir dir;
};

TEST_F(CxImageFileTest, TypedAttemptThenDetectionWithErrorTexts)
{
    struct Case {
        const char* content;
        DWORD type;
        bool ok;
        DWORD resultType;
        const char* error;
    } cases[] = {
        {"STANDIN16 data", CXIMAGE_FORMAT_PSD, true, CXIMAGE_FORMAT_PSD, ""},
        {"STANDIN17 data", CXIMAGE_FORMAT_PSD, true, CXIMAGE_FORMAT_PCD, ""},
        {"STANDIN17 data", 0, true, CXIMAGE_FORMAT_PCD, ""},
        {"STANDIN17 data", DWORD(-1), true, CXIMAGE_FORMAT_PCD, ""},
        {"plain text", CXIMAGE_FORMAT_PSD, false, 0, "STANDIN16: not this format"},
        {"plain text", 0, false, 0, "Decode: Unknown or wrong format"},
        {"plain text", 99, false, 0, "Decode: Unknown or wrong format"},
        {"", 0, false, 0, "Decode: Unknown or wrong format"},
        // Detection tells the cause when a decoder knew the file: its size or its damage.
        {"P6\n2000000000 2000000000\n255\n", 0, false, 0, kPictureTooLarge},
        {"\xFF\x4F\xFF\x51 cut in the size segment", 0, false, 0, "JPEG 2000: bad or hostile picture size"},
        {"GIF89a and no more", 0, false, 0, "GIF: Wrong record type detected"},
    };
    // A typed attempt that fails falls back to detection: STANDIN17 loaded as PSD comes back as
    // PCD. When detection also fails, the typed decoder's own text is kept, as the "plain text"
    // row with type PSD shows. Types 0, -1 and 99 use detection alone, and a failure there gives
    // "Decode: Unknown or wrong format".
    for (const auto& c : cases) {
        const auto path = dir / "file";
        lxtest::WriteFile(path, c.content);
        CxImage image;
        EXPECT_EQ(image.Load(path, c.type), c.ok) << c.content << " " << c.type;
        // Validity follows the return value, so a failed load never leaves a half-made picture.
        EXPECT_EQ(image.IsValid(), c.ok);
        if (c.ok)
            EXPECT_EQ(image.GetType(), c.resultType);
        else
            EXPECT_STREQ(image.GetLastError(), c.error) << c.content << " " << c.type;
    }
}

TEST_F(CxImageFileTest, FailedLoadLeavesTheImageAsItWas)
{
    CxImage image;
    ASSERT_TRUE(image.Create(3, 3, 24, CXIMAGE_FORMAT_BMP));
    image.SetPixelColor(1, 1, RGB(1, 2, 3));
    lxtest::WriteFile(dir / "bad", "nothing we know");
    struct Case {
        std::filesystem::path path;
        const char* error;
    } cases[] = {{dir / "bad", "Decode: Unknown or wrong format"},
                 {dir / "missing", "Can't open file for reading: No such file or directory"},
                 {dir.path(), "Can't open file for reading: not a regular file"}};
    for (const auto& c : cases) {
        EXPECT_FALSE(image.Load(c.path, 0));
        EXPECT_STREQ(image.GetLastError(), c.error);
        // After each failure, the width, the type and the marked pixel must all still be those of
        // the picture created above.
        EXPECT_EQ(image.GetWidth(), 3u);
        EXPECT_EQ(image.GetType(), DWORD(CXIMAGE_FORMAT_BMP));
        EXPECT_EQ(image.GetPixelColor(1, 1, false), RGBtoRGBQUAD(RGB(1, 2, 3)));
    }
}

TEST_F(CxImageFileTest, ProbeThenLoadOnOneObject)
{
    lxtest::WriteFile(dir / "p", "STANDIN16");
    CxImage image;
    // Escape 1 makes Load a probe: width, height and depth are filled but no pixels are made, so
    // IsValid stays false. Clearing the escape on the same object then loads the full picture.
    image.SetEscape(1);
    ASSERT_TRUE(image.Load(dir / "p", CXIMAGE_FORMAT_PSD));
    EXPECT_EQ(image.GetWidth(), 7u);
    EXPECT_EQ(image.GetHeight(), 5u);
    EXPECT_EQ(image.GetBpp(), 8);
    EXPECT_FALSE(image.IsValid());
    image.SetEscape(0);
    ASSERT_TRUE(image.Load(dir / "p", CXIMAGE_FORMAT_PSD));
    EXPECT_TRUE(image.IsValid());
    EXPECT_EQ(image.GetProgress(), 100u);
}

// Counts progress reports. The loads in this test succeed although the hook returns nonzero
// values.
int g_rows = 0;
int CountRows(int, int)
{
    return ++g_rows;
}

TEST_F(CxImageFileTest, CancelledLoadFailsAndProgressFollowsTheStep)
{
    lxtest::WriteFile(dir / "p", "STANDIN16");
    struct Case {
        BYTE cancel;
        std::int16_t step;
        bool ok;
        int reports;
    } cases[] = {{0, 1, true, 5}, {0, 2, true, 3}, {0, 10, true, 1}, {1, 1, false, 0}};
    for (const auto& c : cases) {
        CxImage image;
        image.bCancel = c.cancel;
        image.nProgressStep = c.step;
        image.pfnProgress = CountRows;
        g_rows = 0;
        EXPECT_EQ(image.Load(dir / "p", CXIMAGE_FORMAT_PSD), c.ok);
        EXPECT_EQ(g_rows, c.reports) << c.step;
        if (!c.ok) {
            EXPECT_STREQ(image.GetLastError(), "Decode: cancelled");
        }
    }
}

// The file being decoded; the progress hook has another thread cut it to nothing once.
std::filesystem::path g_truncateTarget;
// On its first call this hook cuts the file to zero bytes and waits for the cut to finish through
// the join, so decoding resumes on a file that is already empty. Clearing the target makes later
// calls do nothing. It always returns 0.
int TruncateOnce(int, int)
{
    if (!g_truncateTarget.empty()) {
        std::thread([] { std::filesystem::resize_file(g_truncateTarget, 0); }).join();
        g_truncateTarget.clear();
    }
    return 0;
}

struct Family {
    const char* name;
    DWORD type;
};

// These are the formats that are saved, cut and loaded, and also named onto pipes, in the tests
// below.
const Family kFamilies[] = {
    {"bmp", CXIMAGE_FORMAT_BMP}, {"gif", CXIMAGE_FORMAT_GIF}, {"jpg", CXIMAGE_FORMAT_JPG},
    {"png", CXIMAGE_FORMAT_PNG}, {"tif", CXIMAGE_FORMAT_TIF}, {"tga", CXIMAGE_FORMAT_TGA},
    {"pcx", CXIMAGE_FORMAT_PCX}, {"wbmp", CXIMAGE_FORMAT_WBMP}, {"jp2", CXIMAGE_FORMAT_JP2},
    {"jpc", CXIMAGE_FORMAT_JPC}, {"pgx", CXIMAGE_FORMAT_PGX}, {"pnm", CXIMAGE_FORMAT_PNM},
    {"ras", CXIMAGE_FORMAT_RAS},
};

// A file cut by another program while it is decoded: the load decodes what it read before,
// whole, and the process lives on (a decoder reading a mapping of the file died of SIGBUS).
TEST_F(CxImageFileTest, FileTruncatedDuringItsDecodeLoadsAsItWasRead)
{
    for (const Family& f : kFamilies) {
        SCOPED_TRACE(f.name);
        CxImage picture;
        ASSERT_TRUE(picture.Create(64, 64, 24));
        if (f.type == CXIMAGE_FORMAT_WBMP) {
            // For WBMP the picture is reduced to 1 bpp before it is saved.
            ASSERT_TRUE(picture.DecreaseBpp(1, false));
        }
        const auto path = dir / (std::string("cut.") + f.name);
        ASSERT_TRUE(picture.Save(path, f.type));
        CxImage image;
        image.nProgressStep = 1;
        image.pfnProgress = TruncateOnce;
        g_truncateTarget = path;
        // The load must still succeed with the full 64×64, decoded from what was read before the
        // cut.
        EXPECT_TRUE(image.Load(path, f.type)) << image.GetLastError();
        EXPECT_TRUE(g_truncateTarget.empty()) << "the hook ran";
        EXPECT_EQ(std::filesystem::file_size(path), 0u);
        EXPECT_EQ(image.GetWidth(), 64u);
        EXPECT_EQ(image.GetHeight(), 64u);
    }
}

constexpr DWORD kTiffUncompressed = 1;

// A picture of noise, which no codec packs into much less than its pixels.
CxImage Noise(DWORD width, DWORD height)
{
    CxImage picture;
    picture.Create(width, height, 24);
    std::uint32_t state = 12345;
    for (DWORD y = 0; y < height; ++y) {
        BYTE* row = picture.GetBits(y);
        for (DWORD i = 0; i < width * 3; ++i) {
            state = state * 1664525u + 1013904223u;
            row[i] = BYTE(state >> 24);
        }
    }
    return picture;
}

// A file too large to be read whole, cut by another program while its rows are decoded: the
// next read of the file fails, the load fails with the reader's reason, and no decoder library
// writes outside its buffers on the way out (the sanitizer build sees any that does).
TEST_F(CxImageFileTest, LargeFileCutWhileItsRowsAreReadFailsWithTheReason)
{
    // That is 1200 × 1000 × 3 = 3,600,000 bytes of pixels, well above the 512 KiB the test asserts
    // below.
    const CxImage noise = Noise(1200, 1000);
    const Family families[] = {{"tif", CXIMAGE_FORMAT_TIF}, {"png", CXIMAGE_FORMAT_PNG},
                               {"jpg", CXIMAGE_FORMAT_JPG}, {"bmp", CXIMAGE_FORMAT_BMP}};
    for (const Family& f : families) {
        SCOPED_TRACE(f.name);
        CxImage picture(noise);
        // Uncompressed, in libtiff's strips of a few kilobytes.
        picture.SetCodecOption(kTiffUncompressed, CXIMAGE_FORMAT_TIF);
        const auto path = dir / (std::string("cut-late.") + f.name);
        ASSERT_TRUE(picture.Save(path, f.type));
        // The file must be large enough that the cut happens while rows are still to be read.
        ASSERT_GT(std::filesystem::file_size(path), 512u << 10) << "the file is read as it is decoded";
        CxImage image;
        image.nProgressStep = 1;
        image.pfnProgress = TruncateOnce;
        g_truncateTarget = path;
        EXPECT_FALSE(image.Load(path, f.type));
        EXPECT_TRUE(g_truncateTarget.empty()) << "the hook ran";
        EXPECT_STREQ(image.GetLastError(), "Can't read file: it ended early (changed while being read)");
    }
}

// A pipe named like a picture: the open never waits for a writer, the load fails at once.
TEST_F(CxImageFileTest, PipeNamedLikeAPictureFailsWithoutBlocking)
{
    for (const Family& f : kFamilies) {
        SCOPED_TRACE(f.name);
        const auto path = dir / (std::string("pipe.") + f.name);
        // The FIFO must be created fresh in the test directory. A nonzero return stops the test.
        ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
        for (long escape : {0L, 1L}) {
            CxImage image;
            image.SetEscape(escape);
            // Both full loads and probes run on another thread, so a blocked open shows up as a
            // timeout instead of a hung test.
            auto load = std::async(std::launch::async, [&] { return image.Load(path, f.type); });
            if (load.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
                // Opening and closing the write end without blocking releases a reader stuck in
                // its open, so `load.get()` can return.
                ADD_FAILURE() << "the load blocks on the pipe";
                ::close(::open(path.c_str(), O_WRONLY | O_NONBLOCK));
            }
            EXPECT_FALSE(load.get());
            EXPECT_STREQ(image.GetLastError(), "Can't open file for reading: not a regular file");
        }
    }
}

// A dimension probe reads what the header needs, wherever it lies, and answers as a probe of
// the whole file would: a TIFF whose directory follows its pixels, and formats whose decoders
// check the header against the file's length.
TEST_F(CxImageFileTest, ProbeOfALargeFileReadsOnlyItsHeader)
{
    struct Case {
        const char* name;
        DWORD type;
        DWORD width, height;
    } cases[] = {
        {"big.tif", CXIMAGE_FORMAT_TIF, 16000, 16000},
        {"wide.tga", CXIMAGE_FORMAT_TGA, 1500, 1000},
        {"wide.pcx", CXIMAGE_FORMAT_PCX, 1500, 1000},
        {"wide.ras", CXIMAGE_FORMAT_RAS, 1500, 1000},
        {"wide.bmp", CXIMAGE_FORMAT_BMP, 1500, 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = dir / c.name;
        if (c.type == CXIMAGE_FORMAT_TIF) {
            // The TIFF is sparse, 1 GiB long and 16000 × 16000, with its directory after the
            // pixels. The other formats are real 1500 × 1000 24-bit saves.
            ASSERT_TRUE(lxtest::WriteSparseTiff(path, std::uint64_t(1) << 30, c.width, c.height));
        } else {
            CxImage picture;
            ASSERT_TRUE(picture.Create(c.width, c.height, 24));
            ASSERT_TRUE(picture.Save(path, c.type));
        }
        // Each file is probed by its own type and by detection (type 0). Both must report the
        // right type and size, read under 2 MiB and leave the image invalid.
        for (DWORD type : {c.type, DWORD(0)}) {
            CxImage probe;
            probe.SetEscape(1);
            const std::uint64_t before = lxtest::BytesRead();
            ASSERT_TRUE(probe.Load(path, type)) << probe.GetLastError();
            EXPECT_LT(lxtest::BytesRead() - before, std::uint64_t(2) << 20) << "of " << std::filesystem::file_size(path);
            EXPECT_EQ(probe.GetType(), c.type);
            EXPECT_EQ(probe.GetWidth(), c.width);
            EXPECT_EQ(probe.GetHeight(), c.height);
            EXPECT_FALSE(probe.IsValid());
        }
    }
}

// A file of nothing but zeros, named like a TIFF, is no picture; finding that out reads no
// more than a probe's prefix either.
TEST_F(CxImageFileTest, ProbeOfALargeFileOfZerosFailsAfterItsPrefix)
{
    const auto path = dir / "empty.tif";
    lxtest::WriteFile(path, "");
    // Growing an empty file gives 1 GiB of zero bytes.
    std::filesystem::resize_file(path, std::uint64_t(1) << 30);
    CxImage probe;
    probe.SetEscape(1);
    const std::uint64_t before = lxtest::BytesRead();
    EXPECT_FALSE(probe.Load(path, CXIMAGE_FORMAT_TIF));
    // Failing on a file of zeros must read no more than a probe would.
    EXPECT_LT(lxtest::BytesRead() - before, std::uint64_t(2) << 20);
    EXPECT_STRNE(probe.GetLastError(), "");
}

// A full load of a gigabyte file costs its picture, not its size: small pictures followed by
// a gigabyte of nothing (a TIFF's directory at the very end), and gigabyte files that are no
// picture, which are refused from their headers. Loaded by their type and by detection.
TEST_F(CxImageFileTest, LoadOfALargeFileCostsItsPictureNotItsSize)
{
    constexpr std::uint64_t kGiB = std::uint64_t(1) << 30;
    struct Case {
        const char* name;
        DWORD type;
        // Each file is grown to 1 GiB with zeros after the picture. Both typed and detected loads
        // must read under 8 MiB and stay under the memory bound set for 64 MiB.
        DWORD width, height;   // 0 for a file that is no picture
    } cases[] = {
        {"small.png", CXIMAGE_FORMAT_PNG, 64, 48}, {"small.bmp", CXIMAGE_FORMAT_BMP, 64, 48},
        {"small.tif", CXIMAGE_FORMAT_TIF, 64, 48}, {"small.pcx", CXIMAGE_FORMAT_PCX, 64, 48},
        {"zeros.tif", CXIMAGE_FORMAT_TIF, 0, 0},   {"zeros.jpg", CXIMAGE_FORMAT_JPG, 0, 0},
        {"zeros.png", CXIMAGE_FORMAT_PNG, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = dir / c.name;
        if (c.width && c.type == CXIMAGE_FORMAT_TIF) {
            ASSERT_TRUE(lxtest::WriteSparseTiff(path, kGiB, c.width, c.height));
        } else if (c.width) {
            CxImage picture;
            ASSERT_TRUE(picture.Create(c.width, c.height, 24));
            ASSERT_TRUE(picture.Save(path, c.type)) << picture.GetLastError();
        } else {
            lxtest::WriteFile(path, "");
        }
        std::filesystem::resize_file(path, kGiB);
        for (DWORD type : {c.type, DWORD(0)}) {
            CxImage image;
            // The peak is reset and the baseline taken right before each load, so only that load's
            // growth is measured.
            lxtest::ResetPeakMemory();
            const std::uint64_t memory = lxtest::MemoryKb();
            const std::uint64_t read = lxtest::BytesRead();
            const bool loaded = image.Load(path, type);
            EXPECT_LT(lxtest::BytesRead() - read, std::uint64_t(8) << 20) << "bytes read, type " << type;
            EXPECT_LT(lxtest::PeakMemoryKb() - memory, lxtest::MemoryBoundKb(64u * 1024))
                << "kB more at the peak, type " << type;
            if (c.width) {
                EXPECT_TRUE(loaded) << image.GetLastError();
                EXPECT_EQ(image.GetWidth(), c.width);
                EXPECT_EQ(image.GetHeight(), c.height);
            } else {
                EXPECT_FALSE(loaded);
                EXPECT_STRNE(image.GetLastError(), "");
            }
        }
    }
}

// Every codec that reads a file through a window decodes it as it decodes the file's bytes in
// memory: pictures larger than the window, sampled by the decode scale, and cut short (which
// fails with a text either way).
TEST_F(CxImageFileTest, FileDecodesGiveWhatMemoryDecodesGive)
{
    using kittest::PictureKind;
    const struct {
        const char* name;
        DWORD type;
        PictureKind kind;
        BYTE scale;
        bool cut;
    } cases[] = {
        {"bmp", CXIMAGE_FORMAT_BMP, PictureKind::Rgb, 0, false},
        {"bmp-scaled", CXIMAGE_FORMAT_BMP, PictureKind::Rgb, 3, false},
        {"bmp-cut", CXIMAGE_FORMAT_BMP, PictureKind::Rgb, 0, true},
        {"png", CXIMAGE_FORMAT_PNG, PictureKind::Rgba, 0, false},
        {"png-cut", CXIMAGE_FORMAT_PNG, PictureKind::Rgba, 0, true},
        {"tif", CXIMAGE_FORMAT_TIF, PictureKind::Rgb, 0, false},
        {"tif-scaled", CXIMAGE_FORMAT_TIF, PictureKind::Rgb, 2, false},
        {"tif-cut", CXIMAGE_FORMAT_TIF, PictureKind::Rgb, 0, true},
        {"pcx", CXIMAGE_FORMAT_PCX, PictureKind::Palette256, 0, false},
        {"pcx-cut", CXIMAGE_FORMAT_PCX, PictureKind::Palette256, 0, true},
        {"tga", CXIMAGE_FORMAT_TGA, PictureKind::Rgba, 0, false},
        {"ras", CXIMAGE_FORMAT_RAS, PictureKind::Rgb, 0, false},
        {"pnm", CXIMAGE_FORMAT_PNM, PictureKind::Rgb, 0, false},
        {"pgx", CXIMAGE_FORMAT_PGX, PictureKind::Grey, 0, false},
        {"wbmp", CXIMAGE_FORMAT_WBMP, PictureKind::Bilevel, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ImageCodec* codec = FindCodec(c.type);
        // Every codec listed must support decoding from a file.
        ASSERT_TRUE(codec->CanDecodeFile());
        std::vector<BYTE> bytes;
        const CxImage picture = kittest::MakePattern(c.kind, 1200, 800);
        ASSERT_TRUE(picture.Encode(bytes, c.type)) << picture.GetLastError();
        // The encoded picture must be larger than one window, so the file decoder has to move its
        // window.
        ASSERT_GT(bytes.size(), ByteReader::kWindowBytes);
        if (c.cut)
            bytes.resize(bytes.size() * 2 / 3);
        const auto path = dir / c.name;
        lxtest::WriteFile(path, std::string(bytes.begin(), bytes.end()));
        CxImage settings, fromMemory, fromFile;
        // The same settings, including the decode scale, are passed to both decodes.
        settings.SetJpegScale(c.scale);
        ByteReader memory(bytes.data(), bytes.size());
        const bool memoryLoads = codec->Decode(memory, fromMemory, settings);
        EXPECT_EQ(memoryLoads, !c.cut) << fromMemory.GetLastError();
        FileReader file;
        ASSERT_TRUE(file.Open(path));
        // The file decode must succeed exactly when the memory decode did. When it fails, it still
        // has to leave a non-empty error text.
        EXPECT_EQ(codec->DecodeFile(file, fromFile, settings), memoryLoads);
        if (!memoryLoads) {
            EXPECT_STRNE(fromFile.GetLastError(), "");
        }
        if (memoryLoads) {
            // An empty string from ComparePixels means the two pictures have equal pixels.
            EXPECT_EQ(kittest::ComparePixels(fromFile, fromMemory), "");
            EXPECT_EQ(fromFile.AlphaIsValid(), fromMemory.AlphaIsValid());
        }
    }
}

// A file read through the window: reads across its edge, spans larger than it, a look ahead
// that moves nothing, a shortened range, and a file that shrank meanwhile.
TEST_F(CxImageFileTest, ByteReaderReadsAFileThroughItsWindow)
{
    // Three windows of bytes following i·7 mod 251, so a read from the wrong offset shows up as
    // different content.
    std::string bytes(ByteReader::kWindowBytes * 3, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * 7 % 251);
    const auto path = dir / "bytes";
    lxtest::WriteFile(path, bytes);
    FileReader file;
    ASSERT_TRUE(file.Open(path));
    ByteReader in(file);
    EXPECT_EQ(in.Size(), bytes.size());
    // A file-backed reader has no memory block, so Data() returns null.
    EXPECT_EQ(in.Data(), nullptr);
    const auto at = [&](std::size_t pos, std::size_t n) { return bytes.substr(pos, n); };
    std::string got(16, '\0');
    ASSERT_TRUE(in.Seek(ByteReader::kWindowBytes - 8));
    ASSERT_TRUE(in.Read(got.data(), 16));
    EXPECT_EQ(got, at(ByteReader::kWindowBytes - 8, 16)) << "across the window's edge";
    // After the 16-byte read, the position is the window size + 8. The peek copies the next 16
    // bytes and leaves the position there.
    ASSERT_TRUE(in.Peek(got.data(), 16));
    EXPECT_EQ(got, at(ByteReader::kWindowBytes + 8, 16));
    EXPECT_EQ(in.Tell(), ByteReader::kWindowBytes + 8) << "a look ahead moves nothing";
    const std::size_t large = ByteReader::kWindowBytes * 2;
    ASSERT_TRUE(in.Seek(1));
    const BYTE* span = in.Span(large);
    ASSERT_NE(span, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(span), large), at(1, large)) << "a span larger than the window";
    // A span longer than the whole file returns null and leaves the position at large + 1.
    EXPECT_EQ(in.Span(bytes.size()), nullptr);
    EXPECT_EQ(in.Tell(), large + 1) << "a span past the end moves nothing";
    // After EndAt, Size reports the new end and reads past it fail.
    in.EndAt(large);
    EXPECT_EQ(in.Size(), large);
    EXPECT_FALSE(in.Read(got.data(), 1)) << "past the shortened end";
    std::filesystem::resize_file(path, 100);
    ByteReader again(file);
    // The seek past the file's new 100 bytes is still accepted. Only the read finds the data
    // missing, and FileReader keeps the reason in Error().
    ASSERT_TRUE(again.Seek(ByteReader::kWindowBytes * 2));
    EXPECT_FALSE(again.Read(got.data(), 4)) << "the file shrank";
    EXPECT_EQ(file.Error(), "Can't read file: it ended early (changed while being read)");
}

TEST(ByteReaderTest, RefusesReadsPastTheEnd)
{
    const BYTE data[] = {1, 2, 3, 4, 5};
    // Five bytes: LE16 reads 0x0201, leaving 3, too few for LE32. BE16 then reads bytes 3 and 4 as
    // 0x0304, leaving one byte.
    ByteReader r(data, sizeof data);
    DWORD v = 0;
    WORD w = 0;
    EXPECT_TRUE(r.ReadLE16(w));
    EXPECT_EQ(w, 0x0201);
    EXPECT_FALSE(r.ReadLE32(v));
    EXPECT_EQ(r.Tell(), 2u) << "a failed read moves nothing";
    EXPECT_TRUE(r.ReadBE16(w));
    EXPECT_EQ(w, 0x0304);
    EXPECT_FALSE(r.Skip(2));
    EXPECT_TRUE(r.Skip(1));
    // Seeking to exactly the size (5) is allowed, and nothing then remains. Seeking to 6 is
    // refused.
    EXPECT_FALSE(r.Seek(6));
    EXPECT_TRUE(r.Seek(5));
    EXPECT_EQ(r.Remaining(), 0u);
}

} // namespace

namespace {

TEST(CxImageSaveTest, FailedSaveNeverHarmsTheTargetAndLeavesNoTemporaryFile)
{
    lxtest::TempDir dir;
    const auto target = dir / "keep.bmp";
    // Mode 0640 is set so the success case can check that replacing the file keeps it.
    lxtest::WriteFile(target, "old contents");
    ::chmod(target.c_str(), 0640);
    CxImage empty;
    CxImage good;
    ASSERT_TRUE(good.Create(3, 3, 24));
    struct Case {
        const CxImage* image;
        std::filesystem::path path;
        DWORD type;
        bool ok;
    } cases[] = {
        {&empty, target, CXIMAGE_FORMAT_BMP, false},
        {&good, target, CXIMAGE_FORMAT_PSD, false},
        {&good, target, CXIMAGE_FORMAT_ICO, false},
        {&good, dir / "missing" / "x.bmp", CXIMAGE_FORMAT_BMP, false},
        {&good, target, CXIMAGE_FORMAT_BMP, true},
    };
    // The first four cases fail: an empty image, the PSD and ICO types, and a missing directory.
    // Each must keep the old contents, and every case must leave only the target in the directory.
    for (const auto& c : cases) {
        EXPECT_EQ(c.image->Save(c.path, c.type), c.ok) << c.path << " " << c.type;
        if (!c.ok) {
            EXPECT_STRNE(c.image->GetLastError(), "");
            EXPECT_EQ(lxtest::ReadFile(target), "old contents");
        }
        std::size_t files = 0;
        for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.path()))
            ++files;
        EXPECT_EQ(files, 1u) << "only the target";
    }
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    // This check is reached after the last case, a successful BMP save over the target, so the
    // target has been replaced by then.
    EXPECT_EQ(st.st_mode & 0777, 0640u) << "a replaced file keeps its mode";
    CxImage back;
    EXPECT_TRUE(back.Load(target, CXIMAGE_FORMAT_BMP));
}

// Several frames go into one file in a format that holds them, each read back as it was; a
// format of one picture, or a frame without a picture, refuses before the target is touched.
TEST(CxImageSaveTest, FramesOfOneFile)
{
    std::vector<CxImage> frames(3);
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(frames[i].Create(3, 2, 24));
        // RGBQUAD takes blue, green, red, reserved: blue is 200, green 10 and red 60·i, so each
        // frame's red marks its number.
        frames[i].SetPixelColor(0, 0, RGBQUAD{200, 10, BYTE(60 * i), 0});   // blue, green, red
        frames[i].SetFrameDelay(DWORD(5 + i));
    }
    CxImage empty;
    const struct {
        const char* name;
        DWORD type;
        std::vector<const CxImage*> more;
        bool ok;
    } cases[] = {
        {"GIF", CXIMAGE_FORMAT_GIF, {&frames[1], &frames[2]}, true},
        {"TIFF", CXIMAGE_FORMAT_TIF, {&frames[1], &frames[2]}, true},
        {"PNG holds one picture", CXIMAGE_FORMAT_PNG, {&frames[1]}, false},
        {"a frame without a picture", CXIMAGE_FORMAT_GIF, {&frames[1], &empty}, false},
    };
    for (const auto& c : cases) {
        lxtest::TempDir dir;
        const auto target = dir / "frames";
        lxtest::WriteFile(target, "old contents");
        // Each case starts in a fresh directory with the target already holding old contents.
        EXPECT_EQ(frames[0].SaveFrames(target, c.more, c.type), c.ok) << c.name;
        // Of the types tested, only PNG reports that it cannot hold several frames.
        EXPECT_EQ(CxImage::CanSaveFrames(c.type), c.type != CXIMAGE_FORMAT_PNG) << c.name;
        if (!c.ok) {
            EXPECT_STRNE(frames[0].GetLastError(), "") << c.name;
            EXPECT_EQ(lxtest::ReadFile(target), "old contents") << c.name;
            continue;
        }
        for (long i = 0; i < 3; ++i) {
            CxImage back;
            // The frame number is set before Load so that frame i is the one decoded. Every frame
            // must report 3 frames and carry its own red mark.
            back.SetFrame(i);
            ASSERT_TRUE(back.Load(target, c.type)) << c.name << " " << i;
            EXPECT_EQ(back.GetNumFrames(), 3) << c.name;
            EXPECT_EQ(back.GetWidth(), 3u) << c.name << " " << i;
            const RGBQUAD mark = back.GetPixelColor(0, 0, false);
            EXPECT_EQ(mark.rgbRed, BYTE(60 * i)) << c.name << " " << i;
            EXPECT_EQ(mark.rgbBlue, 200) << c.name << " " << i;
        }
    }
}

} // namespace
