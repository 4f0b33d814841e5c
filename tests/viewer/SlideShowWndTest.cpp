/*
 * Checks the full-screen slide show window: the fitting rectangle from `SlideFitRect`, playing a
 * list of file records in order, looping and closing, skipping unreadable files and folders,
 * blending transparent pictures over the background colour, Escape ending the show, and hiding the
 * cursor. `SlideFolder` writes real picture files into a temporary folder and hands out the record
 * pointers that `SetItems` takes before `Start`. Most tests read the colour at the window's centre
 * after pumping events, because the window changes pictures on its own timers.
 */
#include "viewer/slideshow/SlideShowWnd.h"

#include "support/EventLoopWait.h"
#include "support/TempDir.h"

#include "appcore/EnvManager.h"
#include "platform/kit/CxImage.h"
#include "records/FileItem.h"

#include <QCoreApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include <memory>
#include <set>

namespace {

using namespace std::chrono_literals;

// These constants match the pure red and pure blue pictures `SlideFolder::Write` produces.
constexpr QRgb kRed = qRgb(255, 0, 0);
constexpr QRgb kBlue = qRgb(0, 0, 255);

QRgb Centre(CSlideShowWnd& wnd)
{
    // A grab of the window as drawn now; alpha is forced opaque so that colours compare with
    // `qRgb` values.
    const QImage shot = wnd.grab().toImage();
    return shot.pixel(shot.width() / 2, shot.height() / 2) | 0xFF000000;
}

// A folder of pictures and the records a browser list would hand over.
class SlideFolder {
public:
    // `what`: "red" or "blue" for a picture of that colour, "broken" for an unreadable file,
    // "folder" for a folder.
    void Add(const std::string& what)
    {
        // Each record is owned here, and its raw pointer is listed for the window.
        auto item = std::make_unique<CFileItem>();
        // The running count is part of each name, so repeated kinds such as two "broken" entries
        // get different files.
        const auto path = m_dir / (what + std::to_string(m_items.size()) + (what == "folder" ? "" : ".bmp"));
        item->m_strPath = QString::fromStdString(path.string());
        if (what == "folder") {
            std::filesystem::create_directory(path);
            // A folder entry has no file to write, so it is skipped below.
            item->m_bFolder = 1;
        }
        m_pointers.push_back(item.get());
        m_items.push_back(std::move(item));
        if (what != "folder")
            Write(m_items.size() - 1, what);
    }
    // Writes the file of entry i again: "red", "blue" or "broken".
    void Write(size_t i, const std::string& what)
    {
        // The path comes from the record, so rewriting an entry changes the file the window will
        // read next.
        const std::filesystem::path path = m_items[i]->m_strPath.toStdString();
        if (what == "broken") {
            // The text begins like a bitmap but is not a valid picture.
            lxtest::WriteFile(path, "BM not really a bitmap");
            return;
        }
        CxImage image;
        // Each picture is a 64 x 48, 24-bit bitmap filled with a single colour.
        image.Create(64, 48, 24);
        const COLORREF c = what == "red" ? RGB(255, 0, 0) : RGB(0, 0, 255);
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 64; ++x)
                image.SetPixelColor(x, y, c);
        image.Save(path, CXIMAGE_FORMAT_BMP);
    }
    // A picture written by Qt, for kinds of transparency.
    void AddImage(const std::string& name, const QImage& image)
    {
        // Written with Qt's own saver so that alpha channels and paletted transparency reach the
        // file.
        auto item = std::make_unique<CFileItem>();
        item->m_strPath = QString::fromStdString((m_dir / name).string());
        // The format comes from the file name's extension; a failed save is reported but the
        // record is still listed.
        EXPECT_TRUE(image.save(item->m_strPath)) << name;
        m_pointers.push_back(item.get());
        m_items.push_back(std::move(item));
    }
    // Returns a pointer to the list, so the folder must outlive any window given it.
    const std::vector<CFileItem*>* Items() const { return &m_pointers; }

private:
    lxtest::TempDir m_dir;
    // Owns the records; the vector below only borrows them.
    std::vector<std::unique_ptr<CFileItem>> m_items;
    std::vector<CFileItem*> m_pointers;
};

// Uses one second per picture; tests that need another pace change the window's fields after
// `Start`.
CEnvManager Settings(bool loop, bool transitions)
{
    CEnvManager env;
    env.m_bSlideLoop = loop;
    env.m_bSlideTransitions = transitions;
    env.m_nSlideSeconds = 1;
    return env;
}

// --- Fitting ------------------------------------------------------------------------------

TEST(SlideShowWndTest, PicturesAreFittedToTheScreenAndCentred)
{
    // These cases fit into 1024 x 768: 400 x 100 scales by width to 1024 x 256, centred at y =
    // (768 - 256) / 2 = 256; 100 x 400 scales by height to 192 wide, at x = 416; an unfitted 300 x
    // 200 sits at (362, 284); 2048 x 100 halves to 1024 x 50 at y = 359.
    struct FitCase {
        long w, h;
        bool fit;
        QRect expected;
    } cases[] = {
        {4000, 3000, true, QRect(0, 0, 1024, 768)},
        {400, 100, true, QRect(0, 256, 1024, 256)},
        {100, 400, true, QRect(416, 0, 192, 768)},
        {300, 200, false, QRect(362, 284, 300, 200)},   // smaller and not enlarged
        {2048, 100, false, QRect(0, 359, 1024, 50)},    // larger: fitted anyway
        {1, 10000, true, QRect(511, 0, 1, 768)},        // never narrower than a pixel
    };
    // The size is printed with each failure to show which case broke.
    for (const FitCase& c : cases)
        EXPECT_EQ(SlideFitRect(c.w, c.h, 1024, 768, c.fit), c.expected) << c.w << "x" << c.h;
}

// --- Playing the list ---------------------------------------------------------------------

struct PlayCase {
    const char* label;
    std::vector<std::string> files;
    bool loop;
    // A picture counts once per run of equal centre colours, so "red, blue, red" means three
    // changes.
    std::vector<QRgb> shown;  // colours in the order they appear
    bool closes;
};

class SlideShowPlayTest : public testing::TestWithParam<PlayCase> {};

TEST_P(SlideShowPlayTest, PicturesFollowInListOrder)
{
    const PlayCase& c = GetParam();
    SlideFolder folder;
    for (const std::string& f : c.files)
        folder.Add(f);
    const CEnvManager env = Settings(c.loop, false);
    CSlideShowWnd wnd(&env);
    wnd.SetItems(folder.Items());
    wnd.Start();
    // Shortens each picture's time on screen so that a whole list plays within the wait below.
    wnd.m_nDisplayMs = 250;
    ASSERT_TRUE(wnd.isVisible());

    // Watched until the window closes or one picture more than expected came up.
    std::vector<QRgb> seen;
    // Black is the empty screen, so only a new non-black centre colour is recorded.
    lxtest::ProcessEventsUntil([&] {
        if (!wnd.isVisible())
            return true;
        const QRgb now = Centre(wnd);
        if (now != qRgb(0, 0, 0) && (seen.empty() || seen.back() != now))
            seen.push_back(now);
        // Stopping one picture past the expected count lets an extra picture show up as a failure.
        return seen.size() > c.shown.size();
    }, c.shown.empty() ? 800ms : 6000ms);
    // A looping show goes on after the expected pictures, so its extra picture is trimmed; a show
    // that closes keeps any extra so it fails the comparison.
    if (!c.closes && seen.size() > c.shown.size())
        seen.resize(c.shown.size());
    EXPECT_EQ(seen, c.shown) << c.label;
    EXPECT_EQ(!wnd.isVisible(), c.closes) << c.label;
    // `IsFinished` must match whether the window closed.
    EXPECT_EQ(wnd.IsFinished(), c.closes) << c.label;
}

// Covers one pass then closing, looping back to the first picture, skipping broken files and
// folders, and a list with nothing readable that stays black and open.
INSTANTIATE_TEST_SUITE_P(
    Lists, SlideShowPlayTest,
    testing::Values(PlayCase{"plays_once_then_closes", {"red", "blue"}, false, {kRed, kBlue}, true},
                    PlayCase{"loops_back_to_the_first", {"red", "blue"}, true, {kRed, kBlue, kRed}, false},
                    PlayCase{"skips_unreadable_pictures_and_folders", {"broken", "red", "folder", "broken", "blue"}, false, {kRed, kBlue}, true},
                    PlayCase{"nothing_readable_stays_black", {"broken", "folder"}, true, {}, false}),
    [](const auto& info) { return std::string(info.param.label); });

// Pictures that cannot be read for a while are searched for again until the show is stopped.
TEST(SlideShowWndTest, LoopGoesOnCyclingWhenPicturesBecomeUnreadable)
{
    // Two readable pictures are shown in a loop, then made unreadable, then restored.
    SlideFolder folder;
    folder.Add("red");
    folder.Add("blue");
    const CEnvManager env = Settings(true, false);
    CSlideShowWnd wnd(&env);
    wnd.SetItems(folder.Items());
    wnd.Start();
    wnd.m_nDisplayMs = 150;
    lxtest::ProcessEventsUntil([&] { return Centre(wnd) == kRed; }, 3000ms);
    ASSERT_EQ(Centre(wnd), kRed);

    // With every file broken, 800 ms of events must neither finish nor close the looping show.
    folder.Write(0, "broken");
    folder.Write(1, "broken");
    lxtest::ProcessEventsFor(800ms);
    EXPECT_FALSE(wnd.IsFinished());
    EXPECT_TRUE(wnd.isVisible());

    // The restored files must be found again by the running loop, which must show both colours.
    folder.Write(0, "red");
    folder.Write(1, "blue");
    std::set<QRgb> seen;
    lxtest::ProcessEventsUntil([&] {
        seen.insert(Centre(wnd));
        return seen.count(kRed) && seen.count(kBlue);
    }, 4000ms);
    EXPECT_TRUE(seen.count(kRed) && seen.count(kBlue)) << "the show went on with both pictures";
    wnd.close();
}

// --- Transparency -------------------------------------------------------------------------

struct AlphaCase {
    const char* label;
    QImage picture;
    COLORREF background;
    QRgb expected;
};

// Gives each parameterised case its label in failure messages instead of a byte dump.
void PrintTo(const AlphaCase& c, std::ostream* os)
{
    *os << c.label;
}

QImage Filled(QImage::Format format, QRgb colour)
{
    // A 64 x 48 picture in the given format, filled with a single colour including its alpha.
    QImage image(64, 48, format);
    image.fill(QColor::fromRgba(colour));
    return image;
}

// A paletted picture whose every pixel is its first entry, which is transparent.
QImage PaletteWithTransparentEntry()
{
    QImage image(64, 48, QImage::Format_Indexed8);
    // Entry 0 is white with zero alpha and entry 1 is opaque red; filling with index 0 makes every
    // pixel the transparent entry.
    image.setColorTable({qRgba(255, 255, 255, 0), qRgb(255, 0, 0)});
    image.fill(0);
    return image;
}

class SlideShowAlphaTest : public testing::TestWithParam<AlphaCase> {};

TEST_P(SlideShowAlphaTest, TransparentPartsShowTheBackgroundColour)
{
    const AlphaCase& c = GetParam();
    SlideFolder folder;
    folder.AddImage("picture.png", c.picture);
    CEnvManager env = Settings(true, false);
    env.m_crSlideBackground = c.background;
    CSlideShowWnd wnd(&env);
    wnd.SetItems(folder.Items());
    wnd.Start();
    // Waits for the picture to appear as a non-black centre, or not at all when black is the
    // expected result.
    lxtest::ProcessEventsUntil([&] { return Centre(wnd) != qRgb(0, 0, 0) || c.expected == qRgb(0, 0, 0); }, 3000ms);
    // Extra time lets any drawing still pending finish before the reading.
    lxtest::ProcessEventsFor(200ms);
    const QRgb shown = Centre(wnd);
    // A tolerance of 2 allows for rounding in the blend.
    EXPECT_NEAR(qRed(shown), qRed(c.expected), 2) << c.label;
    EXPECT_NEAR(qGreen(shown), qGreen(c.expected), 2) << c.label;
    EXPECT_NEAR(qBlue(shown), qBlue(c.expected), 2) << c.label;
    wnd.close();
}

// Half-transparent red (alpha 128) over black gives red 128, and over blue it gives blue 255 x 127
// / 255 = 127; fully transparent pixels show the background, and opaque red hides it.
INSTANTIATE_TEST_SUITE_P(
    Pictures, SlideShowAlphaTest,
    testing::Values(
        AlphaCase{"half_transparent_red_over_black", Filled(QImage::Format_ARGB32, qRgba(255, 0, 0, 128)), RGB(0, 0, 0), qRgb(128, 0, 0)},
        AlphaCase{"half_transparent_red_over_blue", Filled(QImage::Format_ARGB32, qRgba(255, 0, 0, 128)), RGB(0, 0, 255), qRgb(128, 0, 127)},
        AlphaCase{"transparent_white_over_black", Filled(QImage::Format_ARGB32, qRgba(255, 255, 255, 0)), RGB(0, 0, 0), qRgb(0, 0, 0)},
        AlphaCase{"transparent_white_over_green", Filled(QImage::Format_ARGB32, qRgba(255, 255, 255, 0)), RGB(0, 160, 0), qRgb(0, 160, 0)},
        AlphaCase{"transparent_palette_entry_over_green", PaletteWithTransparentEntry(), RGB(0, 160, 0), qRgb(0, 160, 0)},
        AlphaCase{"opaque_red_over_green", Filled(QImage::Format_RGB32, qRgb(255, 0, 0)), RGB(0, 160, 0), qRgb(255, 0, 0)}),
    [](const auto& info) { return std::string(info.param.label); });

// A picture of 4 x 4 flat blocks, each its own colour and opacity, from clear to opaque.
QRgb BlockColour(int column, int row)
{
    // Blocks are numbered 0 to 15 row by row.
    const int i = row * 4 + column;
    // Alpha rises by 17 per block, from 0 in block 0 to 255 in block 15, so the last block is
    // opaque.
    return qRgba(i * 16, 255 - i * 16, (i * 97) % 256, std::min(255, i * 17));
}

QImage Blocks(int w, int h)
{
    QImage image(w, h, QImage::Format_ARGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, BlockColour(x * 4 / w, y * 4 / h));
    return image;
}

// `colour` laid over the opaque `background` by its opacity.
QRgb Blend(QRgb colour, QRgb background)
{
    const int a = qAlpha(colour);
    // Standard alpha blending rounded to nearest: with a = 128, red 255 over 0 gives (32640 + 127)
    // / 255 = 128.
    const auto mix = [a](int c, int b) { return (c * a + b * (255 - a) + 127) / 255; };
    return qRgb(mix(qRed(colour), qRed(background)), mix(qGreen(colour), qGreen(background)),
                mix(qBlue(colour), qBlue(background)));
}

struct BlendCase {
    const char* label;
    int w, h;
};

void PrintTo(const BlendCase& c, std::ostream* os)
{
    *os << c.label;
}

class SlideShowBlendTest : public testing::TestWithParam<BlendCase> {};

// A picture smaller than the screen is enlarged, a larger one reduced; either way every part
// of it shows its colour laid over the background by its opacity, and the background
// surrounds it.
TEST_P(SlideShowBlendTest, EveryPartIsLaidOverTheBackgroundWhateverTheSize)
{
    // Each case gives a size: enlarged, reduced, or tall enough to leave side margins.
    const BlendCase& c = GetParam();
    SlideFolder folder;
    folder.AddImage("blocks.png", Blocks(c.w, c.h));
    CEnvManager env = Settings(true, false);
    env.m_crSlideBackground = RGB(40, 90, 200);
    const QRgb background = qRgb(40, 90, 200);
    CSlideShowWnd wnd(&env);
    wnd.SetItems(folder.Items());
    wnd.Start();
    const QSize screen = wnd.size();
    // The same fitting the window uses tells where each block should appear on screen.
    const QRect place = SlideFitRect(c.w, c.h, screen.width(), screen.height(), true);
    // The opaque last block is on screen once the picture is.
    const QPoint lastBlock(place.x() + place.width() * 7 / 8, place.y() + place.height() * 7 / 8);
    // Block (3, 3) is opaque, so it shows only its own colour and cannot be confused with the
    // background.
    const QRgb lastShown = Blend(BlockColour(3, 3), background);
    ASSERT_TRUE(lxtest::ProcessEventsUntil([&] { return wnd.grab().toImage().pixel(lastBlock) == lastShown; }, 10s))
        << c.label << ": the picture was never shown";
    const QImage shot = wnd.grab().toImage();
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            // (2k + 1) / 8 of the placed size is the centre of block k, well away from the blurred
            // edges of scaled blocks.
            const QPoint at(place.x() + place.width() * (2 * column + 1) / 8, place.y() + place.height() * (2 * row + 1) / 8);
            // Alpha is forced opaque before comparing, as in `Centre`.
            const QRgb want = Blend(BlockColour(column, row), background), got = shot.pixel(at) | 0xFF000000;
            EXPECT_NEAR(qRed(got), qRed(want), 1) << c.label << " block " << column << "," << row;
            EXPECT_NEAR(qGreen(got), qGreen(want), 1) << c.label << " block " << column << "," << row;
            EXPECT_NEAR(qBlue(got), qBlue(want), 1) << c.label << " block " << column << "," << row;
        }
    }
    // One pixel above the placed picture must already be the background colour.
    if (place.top() > 0) {
        EXPECT_EQ(shot.pixel(screen.width() / 2, place.top() - 1) | 0xFF000000, background) << c.label;
    }
    // One pixel left of the picture, checked only when the fit leaves side margins.
    if (place.left() > 0) {
        EXPECT_EQ(shot.pixel(place.left() - 1, screen.height() / 2) | 0xFF000000, background) << c.label;
    }
    wnd.close();
}

INSTANTIATE_TEST_SUITE_P(Sizes, SlideShowBlendTest,
                         testing::Values(BlendCase{"small_64x48", 64, 48}, BlendCase{"large_2000x1500", 2000, 1500},
                                         BlendCase{"tall_30x90", 30, 90}),
                         [](const auto& info) { return std::string(info.param.label); });

// --- Keys and the cursor ------------------------------------------------------------------

TEST(SlideShowWndTest, EscapeEndsTheShowOtherKeysDoNot)
{
    // Each case gives a key, whether transitions are on, whether the key goes to another window,
    // and whether the show must end.
    struct KeyCase {
        const char* label;
        int key;
        bool transitions;
        bool toAnotherWindow;  // the key goes to a line edit of another window that has the focus
        bool ends;
    } cases[] = {
        {"escape while a picture is shown", Qt::Key_Escape, false, false, true},
        {"escape during a transition", Qt::Key_Escape, true, false, true},
        {"escape with the focus in another window", Qt::Key_Escape, false, true, true},
        {"space", Qt::Key_Space, false, false, false},
        {"right arrow", Qt::Key_Right, true, false, false},
        {"space in another window", Qt::Key_Space, false, true, false},
    };
    for (const KeyCase& c : cases) {
        SlideFolder folder;
        folder.Add("red");
        folder.Add("blue");
        const CEnvManager env = Settings(true, c.transitions);
        CSlideShowWnd wnd(&env);
        wnd.SetItems(folder.Items());
        wnd.Start();
        // Long steps and a five-second display keep a transition or a picture on screen while the
        // key is sent.
        wnd.m_nStepDelay = 100;  // every transition takes seconds
        wnd.m_nDisplayMs = 5000;
        // Gives the show time to put up its first picture before the key.
        lxtest::ProcessEventsFor(400ms);

        QLineEdit other;
        if (c.toAnotherWindow) {
            // A visible, active line edit in a separate window takes the focus, so the key is sent
            // to it and not to the show.
            other.show();
            other.activateWindow();
            other.setFocus();
        }
        QKeyEvent press(QEvent::KeyPress, c.key, Qt::NoModifier);
        QCoreApplication::sendEvent(c.toAnotherWindow ? static_cast<QWidget*>(&other) : &wnd, &press);
        // Ending must happen at once, inside the key handling.
        EXPECT_EQ(wnd.IsFinished(), c.ends) << c.label;
        lxtest::ProcessEventsFor(50ms);
        // A grab taken shortly after the key is compared with one 400 ms later to check that
        // nothing is drawn after the stop.
        const QImage before = wnd.grab().toImage();
        lxtest::ProcessEventsFor(400ms);
        EXPECT_EQ(!wnd.isVisible(), c.ends) << c.label;
        // Only a show that ended must have a frozen picture; a running one may change.
        EXPECT_TRUE(!c.ends || wnd.grab().toImage() == before) << c.label << ": nothing is drawn after the stop";
    }
}

TEST(SlideShowWndTest, CursorHidesOnItsTimerAndReturnsOnAMove)
{
    SlideFolder folder;
    folder.Add("red");
    const CEnvManager env = Settings(true, false);
    CSlideShowWnd wnd(&env);
    wnd.SetItems(folder.Items());
    wnd.Start();
    const Qt::CursorShape shown = wnd.cursor().shape();
    // The cursor must be visible before its timer fires.
    ASSERT_NE(shown, Qt::BlankCursor);

    // The timer message is sent directly, so the test does not wait for the real delay.
    SendMessage(&wnd, WM_TIMER, CSlideShowWnd::kCursorTimer);
    EXPECT_EQ(wnd.cursor().shape(), Qt::BlankCursor);
    QMouseEvent move(QEvent::MouseMove, QPointF(10, 10), QPointF(10, 10), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    // Any mouse move brings back the cursor shape it had before hiding.
    QCoreApplication::sendEvent(&wnd, &move);
    EXPECT_EQ(wnd.cursor().shape(), shown);
    wnd.close();
}

} // namespace
