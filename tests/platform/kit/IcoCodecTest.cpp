/*
 * Checks the icon and cursor codec in three ways. Hand-built one-entry icons must turn their AND
 * mask into an alpha plane at 1, 4, 8 and 24 bits. Icons and cursors written by ImageMagick are
 * read entry by entry and compared with ImageMagick's own reading. Damaged directories must fail.
 * Le16 and Le32 append little-endian fields, which IconWithMask uses to wrap a picture's DIB in
 * the icon header and one directory entry.
 */
#include "KitTestSupport.h"

#include "platform/kit/CxImage.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

using namespace kittest;

namespace {

void Le16(std::string& s, unsigned v)
{
    s += char(v & 0xFF);
    s += char((v >> 8) & 0xFF);
}

// Low half first, so 22 becomes the bytes 16 00 00 00 in hex.
void Le32(std::string& s, unsigned v)
{
    Le16(s, v & 0xFFFF);
    Le16(s, v >> 16);
}

// An icon file with one entry: the picture's DIB with the height doubled and an AND mask
// whose bit is set where `transparent` says.
std::string IconWithMask(const CxImage& image, bool (*transparent)(long x, long y))
{
    // The mask rows are appended straight after what CopyToHandle returns, so the entry's data is
    // that DIB followed by the AND mask.
    std::vector<BYTE> dib = image.CopyToHandle();
    const DWORD h = image.GetHeight(), w = image.GetWidth();
    // Offset 8 is the low byte of the header's height. Icons count pixel rows and mask rows
    // together, so the height is doubled, which fits this one byte only while h is below 128.
    dib[8] = BYTE(h * 2);
    // Mask rows are padded to 32 bits: w = 21 gives 4 bytes per row, and the bits past column 20
    // stay 0.
    const DWORD maskRow = (w + 31) / 32 * 4;
    for (DWORD y = 0; y < h; ++y)
        for (DWORD b = 0; b < maskRow; ++b) {
            BYTE bits = 0;
            for (int i = 0; i < 8; ++i)
                if (b * 8 + i < w && transparent(long(b * 8 + i), long(y)))
                    bits |= BYTE(0x80 >> i);
            dib.push_back(bits);
        }
    std::string f;
    // Reserved 0, type 1, one entry.
    Le16(f, 0), Le16(f, 1), Le16(f, 1);
    // Width and height as single bytes, then colour count and reserved as 0.
    f += char(w), f += char(h), f += char(0), f += char(0);
    // Planes 1, bit count, data size, and offset 22: the 6-byte header plus the 16-byte entry.
    Le16(f, 1), Le16(f, image.GetBpp()), Le32(f, unsigned(dib.size())), Le32(f, 22);
    f.append(dib.begin(), dib.end());
    return f;
}

TEST(IcoCodecTest, AndMaskBecomesAlphaAtEveryDepth)
{
    lxtest::TempDir dir;
    for (DWORD bpp : {1u, 4u, 8u, 24u}) {
        const CxImage src = MakePattern(21, 13, bpp);
        // Holes fall on a diagonal pattern such as (0,0), (3,1) and (1,2), so mask bytes mix set
        // and clear bits.
        auto hole = [](long x, long y) { return (x + 2 * y) % 5 == 0; };
        lxtest::WriteFile(dir / "m.ico", IconWithMask(src, hole));
        CxImage icon;
        ASSERT_TRUE(icon.Load(dir / "m.ico", CXIMAGE_FORMAT_ICO)) << bpp << ": " << icon.GetLastError();
        EXPECT_EQ(icon.GetType(), DWORD(CXIMAGE_FORMAT_ICO));
        EXPECT_EQ(icon.GetBpp(), src.GetBpp());
        EXPECT_EQ(ComparePixels(icon, src), "") << bpp;
        ASSERT_TRUE(icon.AlphaIsValid()) << bpp;
        for (long y = 0; y < 13; ++y)
            for (long x = 0; x < 21; ++x)
                ASSERT_EQ(icon.AlphaGet(x, y), hole(x, y) ? 0 : 255) << bpp << " at " << x << "," << y;
    }
}

TEST(IcoCodecTest, EveryEntryOfConvertsIconsAndCursors)
{
    lxtest::TempDir dir;
    CxImage src = MakePattern(256, 256, 24);
    src.AlphaCreate();
    for (long y = 0; y < 256; ++y)
        for (long x = 0; x < 256; ++x)
            src.AlphaSet(x, y, BYTE(x ^ y));
    ASSERT_TRUE(src.Save(dir / "src.png", CXIMAGE_FORMAT_PNG));
    struct Case {
        const char* name;
        std::string target;
        std::vector<DWORD> sizes;
    } cases[] = {
        {"icon", "ico:" + (dir / "a.ico").string(), {16, 32, 48, 256}},
        {"cursor", "cur:" + (dir / "a.cur").string(), {32}},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(Convert({(dir / "src.png").string(), "-define", c.name == std::string("icon") ? "icon:auto-resize=16,32,48,256" : "icon:auto-resize=32", c.target}))
            << c.name;
        // Drops the four-character "ico:" or "cur:" prefix that ImageMagick needed.
        const std::filesystem::path file = c.target.substr(4);
        for (std::size_t i = 0; i < c.sizes.size(); ++i) {
            CxImage image;
            // Entries are chosen by frame index in directory order, matching the sizes listed for
            // each case.
            image.SetFrame(long(i));
            ASSERT_TRUE(image.Load(file, CXIMAGE_FORMAT_ICO)) << c.name << " " << i << ": " << image.GetLastError();
            EXPECT_EQ(image.GetNumFrames(), long(c.sizes.size()));
            EXPECT_EQ(image.GetWidth(), c.sizes[i]) << c.name << " " << i;
            EXPECT_TRUE(image.AlphaIsValid());
            // The last argument picks the same entry from ImageMagick's reading.
            EXPECT_EQ(CompareRgba(image, ReadWithConvert(file, c.sizes[i], c.sizes[i], int(i)), 0, true), "")
                << c.name << " " << i;
        }
    }
    CxImage probe;
    probe.SetEscape(1);
    probe.SetFrame(3);
    // A probe of the fourth entry must report its 256 width and 32 bits and leave the picture
    // invalid.
    ASSERT_TRUE(probe.Load(dir / "a.ico", CXIMAGE_FORMAT_ICO));
    EXPECT_EQ(probe.GetWidth(), 256u);
    EXPECT_EQ(probe.GetNumFrames(), 4);
    EXPECT_EQ(probe.GetBpp(), 32);
    EXPECT_FALSE(probe.IsValid());
}

TEST(IcoCodecTest, BrokenFilesFailWithoutHarm)
{
    lxtest::TempDir dir;
    const std::string good = IconWithMask(MakePattern(8, 8, 8), [](long, long) { return false; });
    std::string outside = good;
    outside[18] = char(0xF0);   // entry offset far past the end
    std::string huge = good;
    huge[22 + 4] = char(0xFF), huge[22 + 5] = char(0x7F);   // DIB width
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"empty directory", std::string("\0\0\1\0\0\0", 6)},
        {"directory cut", good.substr(0, 12)},
        {"entry outside", outside},
        {"picture cut", good.substr(0, 60)},
        {"huge width", huge},
        {"third picture", good},
    };
    for (const auto& c : cases) {
        lxtest::WriteFile(dir / "bad.ico", c.bytes);
        CxImage image;
        // Every failing load must leave this 2 by 2 picture as it was.
        ASSERT_TRUE(image.Create(2, 2, 24));
        // The good file has one entry, so asking for entry 2 must fail.
        if (c.bytes == good)
            image.SetFrame(2);
        EXPECT_FALSE(image.Load(dir / "bad.ico", CXIMAGE_FORMAT_ICO)) << c.name;
        EXPECT_NE(std::string(image.GetLastError()), "") << c.name;
        EXPECT_EQ(image.GetWidth(), 2u) << c.name;
    }
}

} // namespace
