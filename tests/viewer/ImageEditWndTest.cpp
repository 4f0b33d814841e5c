#include "ViewerTestFrame.h"

#include "app/EnvManager.h"
#include "support/KitPictures.h"
#include "support/TempDir.h"
#include "viewer/EffectParams.h"
#include "viewer/ViewerCommands.h"

#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>

namespace {

using kittest::Colours;
using kittest::Grid;

// A picture whose every pixel differs from its neighbours, so any shift or lost row shows.
CImageEx Pattern(int w, int h)
{
    CImageEx img;
    img.Create(w, h, 24);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.SetPixelColor(x, y, RGBQUAD{BYTE(x * 7 + y), BYTE(y * 3), BYTE(x ^ y), 0});
    return img;
}

std::string SavePicture(const lxtest::TempDir& dir, const std::string& name, const CxImage& img)
{
    const auto path = dir / name;
    EXPECT_TRUE(img.Save(path, CXIMAGE_FORMAT_BMP)) << img.GetLastError();
    return path.string();
}

// Runs the event loop until `done` holds or two seconds pass.
bool WaitUntil(const std::function<bool()>& done)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done() && std::chrono::steady_clock::now() < end)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

// Answers the next message box with `button` and counts the boxes shown.
struct MessageBoxAnswerer {
    explicit MessageBoxAnswerer(QMessageBox::StandardButton button)
    {
        timer.setInterval(10);
        QObject::connect(&timer, &QTimer::timeout, [this, button] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                ++shown;
                box->done(button);
            }
        });
        timer.start();
    }
    QTimer timer;
    int shown = 0;
};

class ImageEditWndTest : public testing::Test {
protected:
    void SetUp() override
    {
        env.m_crViewerBackground = RGB(1, 2, 3);
        env.m_bShowProgress = 1;
        frame.view.SetEnvironment(&env);
        frame.show();
        frame.SetClientSize(400, 300);
    }
    void Load(const CxImage& img)
    {
        path = SavePicture(dir, "picture.bmp", img);
        ASSERT_TRUE(frame.view.LoadImage(QString::fromStdString(path), -1));
    }
    // Runs a command through the frame's route, as a menu would, and waits for its end.
    void Run(UINT id)
    {
        ASSERT_TRUE(ExecuteCommand(&frame, id)) << id;
        ASSERT_TRUE(WaitUntil([this] { return !frame.view.IsBusy(); }));
    }
    Grid Shown() const { return Colours(*frame.view.GetImage()); }

    lxtest::TempDir dir;
    CEnvManager env;
    CTestViewerFrame frame;
    std::string path;
};

struct FitCase {
    const char* name;
    int imageW, imageH, clientW, clientH, preset;
    ZoomRatio zoom;
    int left, top;   // -1: not checked
    const char* pane;
};

class ImageEditWndFitTest : public ImageEditWndTest, public testing::WithParamInterface<FitCase> {};

TEST_P(ImageEditWndFitTest, ZoomAndPlace)
{
    const FitCase& c = GetParam();
    CImageEx img;
    img.Create(c.imageW, c.imageH, 24);
    frame.SetClientSize(c.clientW, c.clientH);
    Load(img);
    // Through the zoom box, as the user picks a row.
    frame.zoomRow = FindZoomPreset(c.preset);
    frame.view.OnZoomCombo();
    EXPECT_EQ(frame.view.GetZoomPreset(), c.preset);
    EXPECT_EQ(frame.view.GetZoom(), c.zoom);
    EXPECT_EQ(frame.panes[kPaneZoom], QString::fromLatin1(c.pane));
    if (c.left >= 0) {
        EXPECT_EQ(frame.view.viewport()->size(), QSize(c.clientW, c.clientH));
        const CRect r = frame.view.GetImageRect();
        EXPECT_EQ(r.left, c.left);
        EXPECT_EQ(r.top, c.top);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Fit, ImageEditWndFitTest,
    testing::Values(
        FitCase{"FitWindowHalves", 2000, 1000, 1010, 510, ZoomFitWindow, ZoomRatio::Raw(500, 1000), 5, 5, "50.00%"},
        FitCase{"FitWindowNeverEnlarges", 100, 100, 400, 300, ZoomFitWindow, g_zoomActualSize, 150, 100, "100.00%"},
        FitCase{"FitWidthRaisedToMinimum", 5000, 10, 50, 300, ZoomFitWidth, g_zoomMinimum, -1, -1, "1.00%"},
        FitCase{"FitWidthAtMinimumKept", 5000, 10, 60, 300, ZoomFitWidth, ZoomRatio::Raw(50, 5000), -1, -1, "1.00%"},
        FitCase{"FitHeight", 300, 1000, 400, 510, ZoomFitHeight, ZoomRatio::Raw(500, 1000), 125, 5, "50.00%"},
        FitCase{"ActualSize", 300, 200, 400, 300, ZoomActualSize, ZoomRatio::Raw(80, 80), 50, 50, "100.00%"},
        FitCase{"Percentage", 30, 20, 400, 300, 1600, ZoomRatio::Raw(1600, 100), -1, -1, "1600.00%"}),
    [](const testing::TestParamInfo<FitCase>& info) { return std::string(info.param.name); });

// Every pixel of the picture reaches the screen at 100 %, the last row and column included,
// and the background surrounds it.
TEST_F(ImageEditWndTest, ActualSizeDrawsPixelForPixel)
{
    const CImageEx img = Pattern(101, 77);
    Load(img);
    frame.view.ApplyZoomMode(ZoomActualSize);
    const QImage shot = frame.view.viewport()->grab().toImage();
    const CRect r = frame.view.GetImageRect();
    ASSERT_EQ(r.left, (400 - 101) / 2);
    ASSERT_EQ(r.top, (300 - 77) / 2);
    const Grid want = Colours(img);
    int wrong = 0;
    for (int y = 0; y < 77; ++y)
        for (int x = 0; x < 101; ++x)
            wrong += (shot.pixel(r.left + x, r.top + y) & 0xFFFFFF) != want[y][x];
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(shot.pixel(r.left + 101, r.top + 76) & 0xFFFFFF, 0x010203u);
    EXPECT_EQ(shot.pixel(r.left + 100, r.top + 77) & 0xFFFFFF, 0x010203u);
    EXPECT_EQ(shot.pixel(r.left - 1, r.top) & 0xFFFFFF, 0x010203u);
}

// Ctrl+wheel from 100 %: away from the user zooms out, towards the user zooms in; pane 6
// follows each step and both ends hold.
TEST_F(ImageEditWndTest, WheelZoomStepsBothWays)
{
    Load(Pattern(40, 30));
    struct Case {
        int delta;
        std::vector<const char*> panes;
    } cases[] = {
        {120, {"50.00%", "25.00%", "12.50%", "6.20%", "3.10%", "1.50%", "1.20%", "1.20%"}},
        {-120, {"200.00%", "300.00%", "400.00%", "500.00%"}},
    };
    for (const Case& c : cases) {
        frame.view.ApplyZoomMode(ZoomActualSize);
        for (const char* want : c.panes) {
            const QPointF at(200, 150);
            QWheelEvent wheel(at, frame.view.viewport()->mapToGlobal(at), QPoint(), QPoint(0, c.delta), Qt::NoButton,
                              Qt::ControlModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(frame.view.viewport(), &wheel);
            EXPECT_EQ(frame.panes[kPaneZoom], QString::fromLatin1(want)) << "delta " << c.delta;
        }
    }
    for (int i = 0; i < 40; ++i) {
        const QPointF at(200, 150);
        QWheelEvent wheel(at, at, QPoint(), QPoint(0, -120), Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(frame.view.viewport(), &wheel);
    }
    EXPECT_EQ(frame.panes[kPaneZoom], QStringLiteral("3200.00%"));
    EXPECT_EQ(frame.view.GetZoom(), ZoomRatio::Raw(160, 5));
}

}   // namespace
