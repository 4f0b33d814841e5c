/*
 * These tests check CImagePreviewWnd and its helpers. PreviewReductionFactor chooses how much to
 * shrink a decode, and PreviewPictureRect fits a picture into a box. The window's painting, GIF
 * frame timing, loading from files and rotation-by-drag are tested against these. Test files go
 * into temporary directories: MakeGif writes small single-colour GIFs byte by byte and CameraJpeg
 * writes one large JPEG. Loaded pictures appear only after the event loop runs, so the tests pump
 * events until the centre pixel, read through Centre, or the reported state matches.
 */
#include "controls/ImagePreviewWnd.h"

#include "MessageRecorder.h"
#include "support/EventLoopWait.h"
#include "support/LargeFiles.h"
#include "support/Sanitizers.h"
#include "support/TempDir.h"

#include "platform/framework/WindowStyles.h"
#include "platform/kit/CxImage.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QThread>

#include "support/CaseNames.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Palette of the test GIFs: 0 white, 1 red, 2 blue, 3 green.
constexpr QRgb kPalette[4] = {qRgb(255, 255, 255), qRgb(255, 0, 0), qRgb(0, 0, 255), qRgb(0, 255, 0)};
// Names for the palette entries, used as expected pixel colours.
constexpr QRgb kWhite = kPalette[0];
constexpr QRgb kRed = kPalette[1];
constexpr QRgb kBlue = kPalette[2];
constexpr QRgb kGreen = kPalette[3];

struct GifFrame {
    int colour;  // palette index filling the frame
    int delay;   // hundredths of a second
};

// An 8×8 GIF whose frames each fill the picture with one palette colour. The pixel codes are
// each preceded by a clear code, so every code stays 3 bits wide.
std::string MakeGif(const std::vector<GifFrame>& frames)
{
    constexpr int kSide = 8;
    std::string out = "GIF89a";
    // Appends v as two bytes, low byte first.
    auto word = [&](int v) { out += char(v & 0xFF); out += char((v >> 8) & 0xFF); };
    word(kSide);
    word(kSide);
    out += char(0x91);  // global table of 4 entries
    out += '\0';
    out += '\0';
    // Each palette entry is written as red, green and blue bytes, in the same order as kPalette.
    for (QRgb c : kPalette) {
        out += char(qRed(c));
        out += char(qGreen(c));
        out += char(qBlue(c));
    }
    // Each frame gets an extension block carrying its delay, then a ',' descriptor placing the
    // frame at (0, 0) over the whole 8 × 8 with no local colour table.
    for (const GifFrame& f : frames) {
        out += "\x21\xF9\x04";
        out += char(0x04);
        word(f.delay);
        out += '\0';
        out += '\0';
        out += ',';
        word(0);
        word(0);
        word(kSide);
        word(kSide);
        out += '\0';
        out += char(2);  // minimum code size
        std::string data;
        // Codes are packed least significant bit first. After codes 4 and 1, acc is 4 | 1 << 3 =
        // 12 with 6 bits pending, and the third code pushes bits to 9, flushing one byte.
        unsigned acc = 0;
        int bits = 0;
        auto code = [&](unsigned c) {
            acc |= c << bits;
            bits += 3;
            while (bits >= 8) {
                data += char(acc & 0xFF);
                acc >>= 8;
                bits -= 8;
            }
        };
        // There are 64 pixels, each written as a clear code and a colour code, so 128 codes in
        // all.
        for (int i = 0; i < kSide * kSide; ++i) {
            code(4);
            code(unsigned(f.colour));
        }
        // Code 5 ends the data. The 129 codes of 3 bits make 387 bits: 48 whole bytes plus 3 bits
        // flushed below, 49 bytes in all.
        code(5);
        if (bits > 0)
            data += char(acc & 0xFF);
        // The data goes out in sub-blocks of at most 255 bytes, each preceded by its length; the
        // zero byte after them ends the frame's data.
        for (size_t at = 0; at < data.size(); at += 255) {
            const size_t n = std::min<size_t>(255, data.size() - at);
            out += char(n);
            out += data.substr(at, n);
        }
        out += '\0';
    }
    // The trailer byte closes the file.
    out += ';';
    return out;
}

// Forcing alpha to opaque makes the result comparable with the qRgb palette constants.
QRgb Centre(CImagePreviewWnd& wnd)
{
    const QImage shot = wnd.grab().toImage();
    return shot.pixel(shot.width() / 2, shot.height() / 2) | 0xFF000000;
}

// --- Geometry -----------------------------------------------------------------------------

struct FactorCase {
    // The picture's W × H and the window's w × h, in that order.
    long W, H, w, h;
    int expected;
};

TEST(ImagePreviewWndTest, ReductionFactorIsEvenAndClamped)
{
    const FactorCase cases[] = {
        {3000, 2000, 400, 300, 6},      // 7 is odd: lowered
        {500, 300, 400, 300, 1},        // 1 lowered to 0, raised to 1
        {900, 300, 300, 300, 2},        // 3 lowered
        {1600, 1200, 400, 300, 4},
        {10000000, 10, 100, 100, 256},  // capped
        {3000, 2000, 0, 300, 1},        // a collapsed pane decodes at full size
        {3000, 2000, 400, 0, 1},
    };
    for (const FactorCase& c : cases)
        EXPECT_EQ(PreviewReductionFactor(c.W, c.H, c.w, c.h), c.expected) << c.W << "x" << c.H << " in " << c.w << "x" << c.h;
}

// Mode 0 fits the picture into the window less a 5-pixel margin; ModeRotate uses a centred
// 320-pixel square.
struct PaintCase {
    const char* label;
    int mode;
    int windowW, windowH;
    int pictureW, pictureH;
    CRect expected;
};

class ImagePreviewPaintTest : public testing::TestWithParam<PaintCase> {};

TEST_P(ImagePreviewPaintTest, PictureIsFittedAndCentred)
{
    const PaintCase& c = GetParam();
    CImagePreviewWnd wnd;
    wnd.resize(c.windowW, c.windowH);
    CxImage picture;
    ASSERT_TRUE(picture.Create(DWORD(c.pictureW), DWORD(c.pictureH), 24));
    for (int y = 0; y < c.pictureH; ++y)
        for (int x = 0; x < c.pictureW; ++x)
            picture.SetPixelColor(x, y, RGB(255, 0, 0));
    wnd.SetMode(c.mode);
    wnd.SetImage(&picture);

    const int box = c.mode == CImagePreviewWnd::ModeRotate ? 320 : std::min(c.windowW, c.windowH) - 10;
    const CRect boxRect = c.mode == CImagePreviewWnd::ModeRotate
        ? CRect((c.windowW - 320) / 2, (c.windowH - 320) / 2, (c.windowW + 320) / 2, (c.windowH + 320) / 2)
        : CRect(5, 5, c.windowW - 5, c.windowH - 5);
    // For example, 800 × 200 in the 390 × 290 box scales to 390 × 97. The top is then 5 + (290 -
    // 97) / 2 = 101 and the bottom 198. A 200 × 800 picture becomes 72 wide, giving a left edge of
    // 5 + (390 - 72) / 2 = 164.
    EXPECT_EQ(PreviewPictureRect(c.pictureW, c.pictureH, boxRect), c.expected) << c.label << " box " << box;

    const QImage shot = wnd.grab().toImage();
    const CRect& r = c.expected;
    // Two pixels in from each corner is picture; two pixels out is background (the outline of
    // the rotation box lies on the edge itself).
    const QPoint inside[] = {{r.left + 2, r.top + 2}, {r.right - 3, r.top + 2}, {r.left + 2, r.bottom - 3}, {r.right - 3, r.bottom - 3}};
    const QPoint outside[] = {{r.left - 2, r.top + 2}, {r.right + 2, r.bottom - 3}, {r.left + 2, r.top - 2}, {r.right - 3, r.bottom + 2}};
    for (QPoint p : inside)
        EXPECT_EQ(shot.pixel(p) | 0xFF000000, kRed) << c.label << " at " << p.x() << "," << p.y();
    for (QPoint p : outside) {
        // An outside point must lie on the shot before its pixel can be read.
        ASSERT_TRUE(shot.rect().contains(p)) << c.label;
        EXPECT_EQ(shot.pixel(p) | 0xFF000000, kWhite) << c.label << " at " << p.x() << "," << p.y();
    }
}

// A picture smaller than the box is not enlarged; 100 × 50 is only centred.
INSTANTIATE_TEST_SUITE_P(
    Boxes, ImagePreviewPaintTest,
    testing::Values(PaintCase{"small picture at its own size", 0, 400, 300, 100, 50, CRect(150, 125, 250, 175)},
                    PaintCase{"wide picture fills the width", 0, 400, 300, 800, 200, CRect(5, 101, 395, 198)},
                    PaintCase{"tall picture fills the height", 0, 400, 300, 200, 800, CRect(164, 5, 236, 295)},
                    PaintCase{"as wide as the box is fitted", 0, 400, 300, 390, 195, CRect(5, 52, 395, 247)},
                    PaintCase{"rotation box of 320", 1, 400, 400, 640, 320, CRect(40, 120, 360, 280)}),
    [](const auto& info) {
        std::string name = info.param.label;
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return name;
    });

// --- Files --------------------------------------------------------------------------------

struct AnimationCase {
    const char* label;
    int delay;
    bool animate;
    int expectedMs;  // 0: the first frame stays
};

void PrintTo(const AnimationCase& c, std::ostream* os)
{
    *os << c.label;
}

class ImagePreviewAnimationTest : public testing::TestWithParam<AnimationCase> {};

TEST_P(ImagePreviewAnimationTest, FramesStepAtTheFilesDelay)
{
    const AnimationCase& c = GetParam();
    lxtest::TempDir dir;
    const auto path = dir / "two-frames.gif";
    // Two frames with the same delay, red and then blue, so every frame step changes the centre
    // colour.
    lxtest::WriteFile(path, MakeGif({{1, c.delay}, {2, c.delay}}));

    CImagePreviewWnd wnd;
    wnd.resize(100, 100);
    wnd.SetAnimateQuery([&] { return c.animate; });
    wnd.LoadFile(QString::fromStdString(path.string()));
    // Waits for the first frame to be shown before timing starts.
    ASSERT_TRUE(lxtest::ProcessEventsUntil([&] { return Centre(wnd) == kRed; }));

    // Times at which the shown colour changes.
    std::vector<qint64> changes;
    QElapsedTimer clock;
    clock.start();
    QRgb last = kRed;
    // The loop runs for up to 20 times the expected step, at least 150 ms, or until four changes
    // are seen. It pumps events for 2 ms and sleeps 1 ms between samples.
    while (clock.elapsed() < 20 * std::max(c.expectedMs, 150) && changes.size() < 4) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
        const QRgb now = Centre(wnd);
        if (now != last) {
            EXPECT_TRUE(now == kRed || now == kBlue) << c.label;
            changes.push_back(clock.elapsed());
            last = now;
        }
        QThread::msleep(1);
    }
    if (c.expectedMs == 0) {
        EXPECT_TRUE(changes.empty()) << c.label;
        EXPECT_EQ(Centre(wnd), kRed);
        return;
    }
    // One late step makes the next one shorter, so the steps are measured on average. A busy
    // machine may see a change late, which shortens the mean too: the bounds leave room for
    // that and still tell the delay from the unfloored one or one several times as long.
    ASSERT_GE(changes.size(), 3u) << c.label;
    // With four changes there are three intervals. The bounds then allow 100..550 ms for the 150
    // ms case and 133..650 ms for the 200 ms case.
    const qint64 mean = (changes.back() - changes.front()) / qint64(changes.size() - 1);
    EXPECT_GE(mean, c.expectedMs * 2 / 3) << c.label;
    EXPECT_LE(mean, 2 * c.expectedMs + 250) << c.label;
}

// A delay of 5 hundredths, 50 ms, is raised to 150 ms; 20 hundredths steps at 200 ms.
INSTANTIATE_TEST_SUITE_P(Delays, ImagePreviewAnimationTest,
                         testing::Values(AnimationCase{"short_delay_floors_at_150ms", 5, true, 150},
                                         AnimationCase{"delay_20_is_200ms", 20, true, 200},
                                         AnimationCase{"animation_off_keeps_the_first_frame", 20, false, 0}),
                         lxtest::PrintedName());

// A camera-sized JPEG, written once for the cases that read it.
QString CameraJpeg()
{
    // The static directory and path make the file get written on the first call only, and it lasts
    // until the program ends.
    static lxtest::TempDir dir;
    static const QString path = [] {
        const auto file = dir / "camera-6000x4000.jpg";
        CxImage picture;
        EXPECT_TRUE(picture.Create(6000, 4000, 24));
        picture.SetJpegQuality(50);
        EXPECT_TRUE(picture.Save(file, CXIMAGE_FORMAT_JPG));
        return QString::fromStdString(file.string());
    }();
    return path;
}

struct ReloadCase {
    const char* label;
    QSize grownTo;         // empty: the window keeps 300×200
    bool growWhileLoading; // the window grows before the first picture has arrived
    int factor;
    QSize decoded;
};

void PrintTo(const ReloadCase& c, std::ostream* os)
{
    *os << c.label;
}

class ImagePreviewReloadTest : public testing::TestWithParam<ReloadCase> {};

TEST_P(ImagePreviewReloadTest, LargeJpegIsDecodedReducedAndFinerWhenTheWindowGrows)
{
    const ReloadCase& c = GetParam();
    CImagePreviewWnd wnd;
    wnd.resize(300, 200);
    wnd.show();
    wnd.LoadFile(CameraJpeg());
    // Either the resize comes straight after LoadFile, before any picture is shown, or the test
    // first waits for a factor of 20 at 300 × 200 and resizes afterwards.
    if (c.growWhileLoading) {
        wnd.resize(c.grownTo);
    } else if (c.grownTo.isValid()) {
        ASSERT_TRUE(lxtest::ProcessEventsUntil([&] { return wnd.GetDisplayedImage() != nullptr; }));
        EXPECT_EQ(wnd.GetReductionFactor(), 20);
        wnd.resize(c.grownTo);
    }
    auto decoded = [&] {
        const CxImage* shown = wnd.GetDisplayedImage();
        return shown ? QSize(int(shown->GetWidth()), int(shown->GetHeight())) : QSize();
    };
    EXPECT_TRUE(lxtest::ProcessEventsUntil([&] { return wnd.GetReductionFactor() == c.factor && decoded() == c.decoded; }))
        << "factor " << wnd.GetReductionFactor() << ", decoded " << decoded().width() << "x" << decoded().height();
    // The extra 100 ms of events checks that no later reload changes the result again.
    lxtest::ProcessEventsFor(std::chrono::milliseconds(100));
    EXPECT_EQ(wnd.GetReductionFactor(), c.factor);
    EXPECT_EQ(decoded(), c.decoded);
}

// The JPEG decoder reduces by 1/2, 1/4 or 1/8 at most as much as the factor asks.
INSTANTIATE_TEST_SUITE_P(
    Sizes, ImagePreviewReloadTest,
    testing::Values(ReloadCase{"in_300x200_at_one_eighth", {}, false, 20, {750, 500}},
                    ReloadCase{"grown_to_1200x800_at_one_quarter", {1200, 800}, false, 4, {1500, 1000}},
                    ReloadCase{"grown_during_the_load", {1200, 800}, true, 4, {1500, 1000}},
                    ReloadCase{"shrunk_keeps_its_decode", {150, 100}, false, 20, {750, 500}}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(ImagePreviewWndTest, UnreadableFileShowsTheEmptyWindow)
{
    lxtest::TempDir dir;
    const auto good = dir / "red.gif";
    lxtest::WriteFile(good, MakeGif({{1, 0}}));
    const std::string gif = MakeGif({{2, 0}});
    struct Broken {
        const char* name;
        std::string bytes;  // "-": the file is not written
    } broken[] = {
        {"cut-after-header.gif", gif.substr(0, 20)},
        {"text-named-as.jpg", "not a picture at all"},
        {"empty.png", ""},
        {"missing.bmp", "-"},
    };
    CImagePreviewWnd wnd;
    wnd.resize(120, 90);
    QImage empty(120, 90, QImage::Format_RGB32);
    empty.fill(kWhite);
    // Each broken file is loaded right after the red GIF is on screen, so the switch to white
    // shows the broken load took effect. The whole window must then equal a plain white 120 × 90
    // image and report no path.
    for (const Broken& b : broken) {
        wnd.LoadFile(QString::fromStdString(good.string()));
        ASSERT_TRUE(lxtest::ProcessEventsUntil([&] { return Centre(wnd) == kRed; })) << b.name;
        const auto path = dir / b.name;
        if (b.bytes != "-")
            lxtest::WriteFile(path, b.bytes);
        wnd.LoadFile(QString::fromStdString(path.string()));
        EXPECT_TRUE(lxtest::ProcessEventsUntil([&] { return Centre(wnd) == kWhite; })) << b.name;
        EXPECT_EQ(wnd.grab().toImage().convertToFormat(QImage::Format_RGB32), empty) << b.name;
        EXPECT_TRUE(wnd.GetPath().isEmpty()) << b.name;
    }
}

// Gigabyte files that are no pictures, named like a TIFF and a JPEG: the loader refuses each
// from its header, reading a bounded prefix and taking no memory of the file's size.
TEST(ImagePreviewWndTest, LargeFileThatIsNoPictureCostsOnlyItsHeader)
{
    lxtest::TempDir dir;
    const auto good = dir / "red.gif";
    lxtest::WriteFile(good, MakeGif({{1, 0}}));
    CImagePreviewWnd wnd;
    wnd.resize(120, 90);
    for (const char* name : {"big.tif", "big.jpg"}) {
        const auto path = dir / name;
        lxtest::WriteFile(path, "");
        // Extending the empty file gives 1 GiB of zero bytes under a picture file name.
        std::filesystem::resize_file(path, std::uint64_t(1) << 30);
        wnd.LoadFile(QString::fromStdString(good.string()));
        ASSERT_TRUE(lxtest::ProcessEventsUntil([&] { return Centre(wnd) == kRed; })) << name;
        // Memory and bytes read are sampled just before the large load, so only its own cost is
        // measured.
        lxtest::ResetPeakMemory();
        const std::uint64_t memory = lxtest::MemoryKb();
        const std::uint64_t read = lxtest::BytesRead();
        wnd.LoadFile(QString::fromStdString(path.string()));
        EXPECT_TRUE(lxtest::ProcessEventsUntil([&] { return Centre(wnd) == kWhite; })) << name << ": the empty window";
        // The load may read less than 8 MiB of the gigabyte file.
        EXPECT_LT(lxtest::BytesRead() - read, std::uint64_t(8) << 20) << name;
        EXPECT_LT(lxtest::PeakMemoryKb() - memory, lxtest::MemoryBoundKb(32u * 1024)) << name << ": kB at the peak";
        EXPECT_TRUE(wnd.GetPath().isEmpty()) << name;
    }
}

TEST(ImagePreviewWndTest, QuickSwitchingEndsOnTheLastPicture)
{
    lxtest::TempDir dir;
    const QString red = QString::fromStdString((dir / "red.gif").string());
    const QString blue = QString::fromStdString((dir / "blue.gif").string());
    const QString green = QString::fromStdString((dir / "green.gif").string());
    // The red file animates through red, blue and green at 100 ms per frame; blue and green are
    // still pictures.
    lxtest::WriteFile(red.toStdString(), MakeGif({{1, 10}, {2, 10}, {3, 10}}));
    lxtest::WriteFile(blue.toStdString(), MakeGif({{2, 0}}));
    lxtest::WriteFile(green.toStdString(), MakeGif({{3, 0}}));

    struct Sequence {
        const char* label;
        std::vector<QString> loads;  // empty string: clear
        int pauseMs;                 // event loop between two loads
        QString last;
        // A shown value of 0 stands for the animated file, where any colour but white is accepted.
        QRgb shown;
    } sequences[] = {
        {"three at once", {red, blue, green}, 0, green, kGreen},
        {"animating file left for a still one", {red, blue, red, green}, 40, green, kGreen},
        {"cleared at the end", {green, blue, QString()}, 0, QString(), kWhite},
        {"back to the animated file", {green, blue, red}, 0, red, 0},
    };
    for (const Sequence& s : sequences) {
        CImagePreviewWnd wnd;
        wnd.resize(80, 80);
        for (const QString& path : s.loads) {
            wnd.LoadFile(path);
            lxtest::ProcessEventsFor(std::chrono::milliseconds(s.pauseMs));
        }
        // After the last load, 400 ms of events let every pending load finish before the path and
        // centre are checked.
        lxtest::ProcessEventsFor(std::chrono::milliseconds(400));
        EXPECT_EQ(wnd.GetPath(), s.last) << s.label;
        if (s.shown) {
            EXPECT_EQ(Centre(wnd), s.shown) << s.label;
        } else {
            EXPECT_NE(Centre(wnd), kWhite) << s.label;
        }
    }
}

// --- Rotation mode ------------------------------------------------------------------------

struct TurnCase {
    // Points of the drag, in pixels from the picture's centre with y pointing down.
    const char* label;
    std::vector<QPoint> drag;  // relative to the picture's centre
    long expected;             // last lParam, thousandths of a degree
};

TEST(ImagePreviewWndTest, DraggingTheHandleReportsTheAngle)
{
    const TurnCase cases[] = {
        {"quarter turn clockwise", {{100, 0}, {71, 71}, {0, 100}}, 90000},
        {"quarter turn anticlockwise", {{100, 0}, {71, -71}, {0, -100}}, 270000},
        {"half turn clockwise", {{-100, 0}, {-71, -71}, {0, -100}, {71, -71}, {100, 0}}, 180000},
    };
    // Each case builds a fresh parent and window so the recorded messages belong to that drag
    // alone.
    for (const TurnCase& c : cases) {
        lxtest::MessageRecorder parent;
        parent.resize(400, 400);
        CImagePreviewWnd wnd;
        wnd.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 400, 400), &parent, 5);
        CxImage picture;
        ASSERT_TRUE(picture.Create(200, 200, 24));
        wnd.SetMode(CImagePreviewWnd::ModeRotate);
        wnd.SetImage(&picture);
        wnd.grab();  // the first paint fixes the rotation centre at (200, 200)
        const QPoint centre(200, 200);
        lxtest::SendMouse(&wnd, QEvent::MouseButtonPress, centre + c.drag.front());
        for (size_t i = 1; i < c.drag.size(); ++i)
            lxtest::SendMouse(&wnd, QEvent::MouseMove, centre + c.drag[i]);
        lxtest::SendMouse(&wnd, QEvent::MouseButtonRelease, centre + c.drag.back(), Qt::NoButton);
        const auto sent = parent.Only(WM_PREVIEW_ANGLE);
        // The count must equal the number of points after the first. The last message carries
        // wParam 0 and the angle, within 0.3 degrees, in lParam.
        ASSERT_EQ(sent.size(), c.drag.size() - 1) << c.label;
        EXPECT_EQ(sent.back().wParam, 0u);
        // Angles grow clockwise and wrap into 0..360: (100, 0) to (0, 100) is 90000, and the same
        // turn upward is 270000.
        EXPECT_NEAR(double(sent.back().lParam), double(c.expected), 300.0) << c.label;
        EXPECT_NEAR(wnd.GetAngle() * 1000.0, double(c.expected), 300.0) << c.label;
    }
}

} // namespace
