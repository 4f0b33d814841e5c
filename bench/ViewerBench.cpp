// The viewer with a 6000x4000 JPEG on the off-screen platform, side by side with
// libjpeg-turbo's `djpeg` decoding the same file to nothing:
//   open + first paint: the viewer frame made as the command line makes it (the folder's list,
//   the frame, its bars, its zoom mode, the picture) until the view first paints the picture,
//   against djpeg alone (both as whole processes, and the frame's own time inside its process);
//   the first paint is of a reduced decode, and the time until the full picture is shown too
//   a repaint while panning at fit and at 1600 %
//   an undo with its repaint
//   peak memory after 16 operations, in copies of the decoded picture
//
//   bench_viewer [REPEATS]        runs the comparison (default 5 repeats, medians shown)
//   bench_viewer --view FILE      one run of the view (used by the above); prints its figures
// The test file is written by bench_kit_decode --make, which sits in the same folder.
#include "appcore/ViewerApp.h"
#include "appcore/ViewerFileList.h"
#include "res/FrameResources.h"
#include "viewer/EditFrameWnd.h"
#include "viewer/ImageEditWnd.h"
#include "viewer/ViewerCommands.h"

#include "bench/ChildProcess.h"

#include <QApplication>
#include <QScrollBar>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;
constexpr double kPictureMb = 6000.0 * 4000 * 3 / 1048576;

double Ms(Clock::time_point since) { return std::chrono::duration<double, std::milli>(Clock::now() - since).count(); }

double PeakMb()
{
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

void WaitIdle(CImageEditWnd& view)
{
    while (view.IsBusy())
        QApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Paints the view as a repaint does, into a window-sized picture.
void Repaint(CImageEditWnd& view)
{
    static QImage target(view.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    view.viewport()->render(&target);
}

// Mean time of one repaint while the view scrolls by `step` pixels each time.
double PanRepaintMs(CImageEditWnd& view, int step)
{
    constexpr int kRepaints = 30;
    const auto start = Clock::now();
    for (int i = 0; i < kRepaints; ++i) {
        QScrollBar* bar = view.horizontalScrollBar();
        bar->setValue(bar->value() + (i % 2 ? -step : step));
        Repaint(view);
    }
    return Ms(start) / kRepaints;
}

// Tells when the first paint of the view that shows the picture is done.
class PaintWatch : public QObject {
public:
    explicit PaintWatch(CImageEditWnd& view) : m_view(view) { view.viewport()->installEventFilter(this); }
    bool Painted() const { return m_painted; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The paint runs when the event is passed on; the loop that delivered it ends after.
        if (event->type() == QEvent::Paint && m_view.Document().HasPicture())
            m_painted = true;
        return QObject::eventFilter(watched, event);
    }

private:
    const CImageEditWnd& m_view;
    bool m_painted = false;
};

int RunView(int argc, char** argv, const char* file)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    InitFrameResources();
    const double baseMb = PeakMb();

    const auto open = Clock::now();
    const ViewerFileList list = BuildViewerFileList(QString::fromLocal8Bit(file));
    auto* frame = qobject_cast<CEditFrameWnd*>(CreateViewerFrame(list.paths, list.current));
    if (!frame || !frame->View())
        return 1;
    CImageEditWnd& view = *frame->View();
    const PaintWatch firstPaint(view);
    while (!firstPaint.Painted())
        QApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    const double openMs = Ms(open);
    // The full picture replaces the reduced one when its message comes.
    while (view.IsLoading())
        QApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    Repaint(view);
    const double fullMs = Ms(open);

    const double panFitMs = PanRepaintMs(view, 40);
    view.ApplyZoomMode(1600);
    view.ScrollToImagePoint(3000, 2000);
    const double pan1600Ms = PanRepaintMs(view, 40);
    view.ApplyZoomMode(ZoomFitWindow);

    double undoMs = 0;
    for (int i = 0; i < 16; ++i) {
        view.StartOperation(ID_IMAGE_ROTATE_RIGHT, true, false);
        WaitIdle(view);
    }
    const double peakMb = PeakMb();
    const auto undo = Clock::now();
    view.OnEditUndo();
    Repaint(view);
    undoMs = Ms(undo);
    std::printf("%.2f %.3f %.3f %.2f %.1f %.1f %.2f %dx%d\n", openMs, panFitMs, pan1600Ms, undoMs, peakMb, baseMb, fullMs,
                view.viewport()->width(), view.viewport()->height());
    delete frame;
    return 0;
}

struct Child : bench::ChildRun {
    std::string out;
};

// Runs a command; its wall time, peak memory and first line of output.
Child Measure(const std::vector<std::string>& args, bool keepOutput, const std::vector<std::string>& env = {})
{
    char outName[] = "/tmp/bench_viewer_XXXXXX";
    const int outFd = mkstemp(outName);
    Child run;
    bench::ChildOptions options;
    options.extraEnv = env;
    options.stdoutFd = keepOutput ? outFd : -1;
    options.quietErrors = true;
    static_cast<bench::ChildRun&>(run) = bench::RunChild(args, options);
    char buffer[256] = {};
    const ssize_t n = pread(outFd, buffer, sizeof buffer - 1, 0);
    run.out.assign(buffer, n > 0 ? std::size_t(n) : 0);
    close(outFd);
    unlink(outName);
    return run;
}

template <typename T> T Median(std::vector<T> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}   // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::string(argv[1]) == "--view")
        return RunView(argc, argv, argv[2]);
    const int repeats = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const std::filesystem::path self = std::filesystem::canonical("/proc/self/exe");
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("bench_viewer_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    if (!Measure({(self.parent_path() / "bench_kit_decode").string(), "--make", dir.string()}, false).ok) {
        std::fprintf(stderr, "cannot write the test file\n");
        return 1;
    }
    const std::string jpeg = (dir / "photo.jpg").string();
    // The viewer keeps its settings and its hand-over socket in folders of its own here, away
    // from the user's and from a viewer the user may have open.
    const std::filesystem::path config = dir / "config", runtime = dir / "run";
    std::filesystem::create_directories(config);
    std::filesystem::create_directories(runtime);
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
    const std::vector<std::string> viewEnv = {"XDG_CONFIG_HOME=" + config.string(),
                                              "LUMRIX_CONFIG_DIR=" + (config / "Lumrix Viewer").string(),
                                              "XDG_RUNTIME_DIR=" + runtime.string()};
    std::vector<double> djpeg, viewWall, open, full, panFit, pan1600, undo, peak, base;
    char viewSize[32] = "?";
    for (int i = 0; i < repeats; ++i) {
        // Alternating, so both see the same load on a shared machine.
        djpeg.push_back(Measure({"djpeg", "-outfile", "/dev/null", jpeg}, false).ms);
        const Child view = Measure({self.string(), "--view", jpeg}, true, viewEnv);
        double f[7] = {};
        if (!view.ok
            || std::sscanf(view.out.c_str(), "%lf %lf %lf %lf %lf %lf %lf %31s", &f[0], &f[1], &f[2], &f[3], &f[4], &f[5],
                           &f[6], viewSize)
                   != 8) {
            std::fprintf(stderr, "the view run failed\n");
            return 1;
        }
        viewWall.push_back(view.ms);
        open.push_back(f[0]);
        panFit.push_back(f[1]);
        pan1600.push_back(f[2]);
        undo.push_back(f[3]);
        peak.push_back(f[4]);
        base.push_back(f[5]);
        full.push_back(f[6]);
    }
    std::filesystem::remove_all(dir);
    std::printf("6000x4000 JPEG in the viewer frame (view %s), median of %d runs; one decoded picture is %.1f MB\n",
                viewSize, repeats, kPictureMb);
    std::printf("djpeg whole process                 %8.1f ms\n", Median(djpeg));
    std::printf("viewer whole process (all below)    %8.1f ms\n", Median(viewWall));
    std::printf("frame open + first paint, fit       %8.1f ms   %.2f x djpeg\n", Median(open), Median(open) / Median(djpeg));
    std::printf("view open until the full picture    %8.1f ms\n", Median(full));
    std::printf("pan repaint at fit                  %8.2f ms\n", Median(panFit));
    std::printf("pan repaint at 1600 %%               %8.2f ms\n", Median(pan1600));
    std::printf("undo with repaint                   %8.2f ms\n", Median(undo));
    const double peakMb = Median(peak), baseMb = Median(base);
    std::printf("peak after 16 operations            %8.1f MB (%.1f MB before loading: %.1f copies)\n", peakMb, baseMb,
                (peakMb - baseMb) / kPictureMb);
    return 0;
}
