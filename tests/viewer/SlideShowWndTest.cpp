#include "viewer/SlideShowWnd.h"

#include "support/TempDir.h"

#include "app/EnvManager.h"
#include "browser/core/FileItem.h"
#include "platform/kit/CxImage.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

constexpr QRgb kRed = qRgb(255, 0, 0);
constexpr QRgb kBlue = qRgb(0, 0, 255);

void Pump(int ms, const std::function<bool()>& until = nullptr)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (until && until())
            return;
        QThread::msleep(2);
    }
}

QRgb Centre(CSlideShowWnd& wnd)
{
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
        auto item = std::make_unique<CFileItem>();
        const auto path = m_dir / (what + std::to_string(m_items.size()) + (what == "folder" ? "" : ".bmp"));
        item->m_strPath = QString::fromStdString(path.string());
        if (what == "folder") {
            std::filesystem::create_directory(path);
            item->m_bFolder = 1;
        } else if (what == "broken") {
            lxtest::WriteFile(path, "BM not really a bitmap");
        } else {
            CxImage image;
            image.Create(64, 48, 24);
            const COLORREF c = what == "red" ? RGB(255, 0, 0) : RGB(0, 0, 255);
            for (int y = 0; y < 48; ++y)
                for (int x = 0; x < 64; ++x)
                    image.SetPixelColor(x, y, c);
            image.Save(path, CXIMAGE_FORMAT_BMP);
        }
        m_pointers.push_back(item.get());
        m_items.push_back(std::move(item));
    }
    const std::vector<CFileItem*>* Items() const { return &m_pointers; }

private:
    lxtest::TempDir m_dir;
    std::vector<std::unique_ptr<CFileItem>> m_items;
    std::vector<CFileItem*> m_pointers;
};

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
    for (const FitCase& c : cases)
        EXPECT_EQ(SlideFitRect(c.w, c.h, 1024, 768, c.fit), c.expected) << c.w << "x" << c.h;
}

// --- Playing the list ---------------------------------------------------------------------

struct PlayCase {
    const char* label;
    std::vector<std::string> files;
    bool loop;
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
    wnd.m_nDisplayMs = 250;
    ASSERT_TRUE(wnd.isVisible());

    // Watched until the window closes or one picture more than expected came up.
    std::vector<QRgb> seen;
    Pump(c.shown.empty() ? 800 : 6000, [&] {
        if (!wnd.isVisible())
            return true;
        const QRgb now = Centre(wnd);
        if (now != qRgb(0, 0, 0) && (seen.empty() || seen.back() != now))
            seen.push_back(now);
        return seen.size() > c.shown.size();
    });
    if (!c.closes && seen.size() > c.shown.size())
        seen.resize(c.shown.size());
    EXPECT_EQ(seen, c.shown) << c.label;
    EXPECT_EQ(!wnd.isVisible(), c.closes) << c.label;
    EXPECT_TRUE(!c.shown.empty() || wnd.IsFinished()) << c.label;
}

INSTANTIATE_TEST_SUITE_P(
    Lists, SlideShowPlayTest,
    testing::Values(PlayCase{"plays_once_then_closes", {"red", "blue"}, false, {kRed, kBlue}, true},
                    PlayCase{"loops_back_to_the_first", {"red", "blue"}, true, {kRed, kBlue, kRed}, false},
                    PlayCase{"skips_unreadable_pictures_and_folders", {"broken", "red", "folder", "broken", "blue"}, false, {kRed, kBlue}, true},
                    PlayCase{"nothing_readable_stays_black", {"broken", "folder"}, true, {}, false}),
    [](const auto& info) { return std::string(info.param.label); });

// --- Keys and the cursor ------------------------------------------------------------------

TEST(SlideShowWndTest, EscapeEndsTheShowOtherKeysDoNot)
{
    struct KeyCase {
        const char* label;
        int key;
        bool transitions;
        bool ends;
    } cases[] = {
        {"escape while a picture is shown", Qt::Key_Escape, false, true},
        {"escape during a transition", Qt::Key_Escape, true, true},
        {"space", Qt::Key_Space, false, false},
        {"right arrow", Qt::Key_Right, true, false},
    };
    for (const KeyCase& c : cases) {
        SlideFolder folder;
        folder.Add("red");
        folder.Add("blue");
        const CEnvManager env = Settings(true, c.transitions);
        CSlideShowWnd wnd(&env);
        wnd.SetItems(folder.Items());
        wnd.Start();
        wnd.m_nStepDelay = 100;  // every transition takes seconds
        wnd.m_nDisplayMs = 5000;
        Pump(400);

        QKeyEvent press(QEvent::KeyPress, c.key, Qt::NoModifier);
        QCoreApplication::sendEvent(&wnd, &press);
        EXPECT_EQ(wnd.IsFinished(), c.ends) << c.label;
        Pump(50);
        const QImage before = wnd.grab().toImage();
        Pump(400);
        EXPECT_EQ(!wnd.isVisible(), c.ends) << c.label;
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
    ASSERT_NE(shown, Qt::BlankCursor);

    SendMessage(&wnd, WM_TIMER, CSlideShowWnd::kCursorTimer);
    EXPECT_EQ(wnd.cursor().shape(), Qt::BlankCursor);
    QMouseEvent move(QEvent::MouseMove, QPointF(10, 10), QPointF(10, 10), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&wnd, &move);
    EXPECT_EQ(wnd.cursor().shape(), shown);
    wnd.close();
}

} // namespace
