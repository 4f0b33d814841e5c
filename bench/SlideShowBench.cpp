// One transition step of the slide show on a 1920x1080 screen (the off-screen platform given a
// screen of that size): the step's copies painted into the show's screen picture, then the
// window repainted. The show repaints only the rectangles the step copied; the peer is the same
// step followed by a repaint of the whole window, as the show did before. For each transition
// kind: the mean time of a step both ways over its first steps, and their ratio.
//
//   bench_slide_show [STEPS]      steps measured per kind (default 40)
#include "platform/kit/CxImage.h"
#include "records/FileItem.h"
#include "viewer/slideshow/SlideShowWnd.h"
#include "viewer/slideshow/SlideTransitions.h"

#include <QApplication>
#include <QPainter>
#include <QRegion>
#include <QScreen>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

double Ms(Clock::time_point since) { return std::chrono::duration<double, std::milli>(Clock::now() - since).count(); }

// Gives the off-screen platform one 1920x1080 screen.
void UseFullHdScreen(const std::filesystem::path& config)
{
    std::ofstream(config) << R"({"screens": [{"name": "bench", "x": 0, "y": 0, "width": 1920, "height": 1080,
                                  "dpi": 96, "dpr": 1}]})";
    qputenv("QT_QPA_PLATFORM", QByteArray("offscreen:configfile=") + QByteArray(config.string().c_str()));
}

// Mean milliseconds of a step: its copies into the screen picture, then the repaint.
double StepMs(CSlideShowWnd& wnd, const QImage& picture, const std::vector<TransitionStep>& steps, size_t count,
              bool wholeWindow)
{
    QImage canvas(kWidth, kHeight, QImage::Format_RGB32);
    canvas.fill(Qt::black);
    QPainter painter(&canvas);
    count = std::min(count, steps.size());
    const auto start = Clock::now();
    for (size_t i = 0; i < count; ++i) {
        PaintTransitionSteps(painter, picture, steps, i, i + 1);
        if (wholeWindow)
            wnd.repaint();
        else
            wnd.repaint(TransitionStepRegion(steps[i]));
    }
    return Ms(start) / double(count);
}

} // namespace

int main(int argc, char** argv)
{
    const size_t steps = argc > 1 ? size_t(std::atoi(argv[1])) : 40;
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "lumrix-slide-bench";
    std::filesystem::create_directories(folder);
    UseFullHdScreen(folder / "screen.json");
    QApplication app(argc, argv);
    if (QGuiApplication::primaryScreen()->geometry().size() != QSize(kWidth, kHeight)) {
        std::fprintf(stderr, "the off-screen platform did not take the 1920x1080 screen\n");
        return 1;
    }

    // A full-screen picture for the show to stand on, drawn from a gradient.
    QImage picture(kWidth, kHeight, QImage::Format_RGB32);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            picture.setPixel(x, y, qRgb(x % 256, y % 256, (x + y) % 256));
    CFileItem item;
    item.m_strPath = QString::fromStdString((folder / "slide.png").string());
    picture.save(item.m_strPath);
    const std::vector<CFileItem*> items{&item};

    CSlideShowWnd wnd;
    wnd.SetItems(&items);
    wnd.Start();
    wnd.m_nDisplayMs = 1000000;
    for (int i = 0; i < 50; ++i)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    for (int i = 0; i < 20; ++i)
        wnd.repaint();

    std::printf("%-16s %14s %14s %8s\n", "transition kind", "whole ms/step", "rects ms/step", "ratio");
    std::minstd_rand random(7);
    for (int kind = 0; kind < kTransitionCount; ++kind) {
        const auto plan = PlanTransition(kind, 0, 0, kWidth, kHeight, 10, 10, random);
        const double whole = StepMs(wnd, picture, plan, steps, true);
        const double rects = StepMs(wnd, picture, plan, steps, false);
        std::printf("%-16d %14.3f %14.3f %8.1f\n", kind, whole, rects, whole / rects);
    }
    wnd.close();
    std::filesystem::remove_all(folder);
    return 0;
}
