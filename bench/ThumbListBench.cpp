// Opening big folders in a thumbnail list, headless on the offscreen platform, against
// `vipsthumbnail -s 120x90` over the same files with as many threads as our decoding pool.
//
// Two folders are generated once into thumb-cache/ beside this program: 1000 JPEGs of
// 4000x3000 (12 megapixels) and 10000 small JPEGs. For each folder a child process opens it in
// a list of 1024x768 and records the time to list, the longest stall of its event loop (with
// how much of it the interface thread ran, and how long it waited for a processor), the time
// until every item on screen has its thumbnail, the time until "complete preparing data", and
// (through the parent) its peak memory. vipsthumbnail runs over the 1000 large files in the
// same run, once as one process with VIPS_CONCURRENCY set to our thread count and once as that
// many single-threaded processes sharing the files, so both see the same load.
//
//   bench_thumb_list [REPEATS]          everything (default 3 repeats, median shown)
//   bench_thumb_list --open DIR OUT     one headless run; figures written to OUT
//   bench_thumb_list --make DIR         writes the cache (used by the above when it is missing)
#include "browser/ThumbListCtrl.h"

#include "bench/ChildProcess.h"
#include "platform/framework/core/BackgroundTask.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr int kLargeCount = 1000;
constexpr int kSmallCount = 10000;
constexpr const char* kStamp = "complete-1";


// ---- The cache of generated pictures -------------------------------------------------------

// A photograph-like picture: gradients, soft shapes and fine noise, so the codec does real work.
CxImage MakePicture(DWORD w, DWORD h, unsigned variant)
{
    CxImage image;
    image.Create(w, h, 24);
    unsigned seed = variant * 7919u + 1u;
    for (DWORD y = 0; y < h; ++y) {
        BYTE* row = image.GetBits(y);
        for (DWORD x = 0; x < w; ++x, row += 3) {
            seed = seed * 1664525u + 1013904223u;
            const int noise = int(seed >> 27) - 16;
            const int band = int(((x * (variant + 3)) / (w / 8 + 1) + (y * 5) / (h / 6 + 1)) % 2) * 70;
            row[0] = BYTE(std::clamp(int(x * 255 / w) + noise + band, 0, 255));
            row[1] = BYTE(std::clamp(int(y * 255 / h) + noise, 0, 255));
            row[2] = BYTE(std::clamp(int((x + y * variant) % 256) / 2 + 60 + noise, 0, 255));
        }
    }
    return image;
}

// Writes `count` files "p00000.jpg"... made from a few encoded pictures; each file gets a comment
// segment with its number, so every file has different bytes and pages of its own.
bool MakeFolder(const fs::path& dir, DWORD w, DWORD h, int count)
{
    fs::create_directories(dir);
    std::vector<std::vector<BYTE>> bases;
    for (unsigned v = 0; v < 4; ++v) {
        CxImage picture = MakePicture(w, h, v);
        picture.SetJpegQuality(88);
        std::vector<BYTE> bytes;
        if (!picture.Encode(bytes, CXIMAGE_FORMAT_JPG) || bytes.size() < 4)
            return false;
        bases.push_back(std::move(bytes));
    }
    for (int i = 0; i < count; ++i) {
        const auto& base = bases[std::size_t(i) % bases.size()];
        char name[32];
        std::snprintf(name, sizeof name, "p%05d.jpg", i);
        char tag[16];
        const int tagLength = std::snprintf(tag, sizeof tag, "%d", i);
        const int segment = tagLength + 2;
        std::ofstream out(dir / name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(base.data()), 2);
        const char header[4] = {char(0xFF), char(0xFE), char(segment >> 8), char(segment & 0xFF)};
        out.write(header, 4);
        out.write(tag, tagLength);
        out.write(reinterpret_cast<const char*>(base.data()) + 2, std::streamsize(base.size() - 2));
        if (!out)
            return false;
    }
    return true;
}

int MakeCache(const fs::path& cache)
{
    fs::remove_all(cache);
    if (!MakeFolder(cache / "large", 4000, 3000, kLargeCount) || !MakeFolder(cache / "small", 320, 240, kSmallCount)) {
        std::fprintf(stderr, "cannot write the pictures into %s\n", cache.c_str());
        return 1;
    }
    std::ofstream(cache / kStamp) << "done\n";
    return 0;
}

// Reads every file once so that the first measured run does not pay for the disk.
void WarmUp(const fs::path& dir)
{
    std::vector<char> buffer(1 << 20);
    for (const auto& entry : fs::directory_iterator(dir)) {
        std::ifstream in(entry.path(), std::ios::binary);
        while (in.read(buffer.data(), std::streamsize(buffer.size())) || in.gcount() > 0) {
        }
    }
}

// ---- One headless run of the list ----------------------------------------------------------

// The calling thread's time on a processor and time spent runnable but waiting for one.
struct ThreadTimes {
    double ranMs = 0;
    double waitedMs = 0;
};

ThreadTimes ThreadTimesNow()
{
    unsigned long long ran = 0, waited = 0;
    std::ifstream("/proc/thread-self/schedstat") >> ran >> waited;
    return {ran / 1e6, waited / 1e6};
}

// Orders by type, as the browser's list orders its type column (all files here are JPEGs).
class BenchList : public CThumbListCtrl {
protected:
    int OnCompareItems(LPARAM a, LPARAM b, int) override
    {
        return reinterpret_cast<const CFileItem*>(a)->m_strType.compare(reinterpret_cast<const CFileItem*>(b)->m_strType);
    }
};

int OpenFolder(int argc, char** argv, const QString& folder, const char* outPath)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QWidget parent;
    parent.resize(1024, 768);
    BenchList list;
    list.Create(LVS_ICON, RECT{0, 0, 1024, 768}, &parent, 1);
    list.CreateImageLists();
    parent.show();
    QApplication::processEvents();

    QElapsedTimer clock;
    double listMs = -1, visibleMs = -1, completeMs = -1, maxStall = 0, stallEnd = 0;
    qint64 lastTick = 0;
    ThreadTimes last, inStall;
    bool started = false;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        // What the interface thread ran and how long it waited for a processor during a
        // stall tell work on the thread from a processor taken by others.
        const ThreadTimes times = ThreadTimesNow();
        if (started && (now - lastTick) / 1e6 > maxStall) {
            maxStall = (now - lastTick) / 1e6;
            stallEnd = now / 1e6;
            inStall = {times.ranMs - last.ranMs, times.waitedMs - last.waitedMs};
        }
        lastTick = now;
        last = times;
        if (!started)
            return;
        if (listMs < 0 && !list.IsListing())
            listMs = now / 1e6;
        if (listMs >= 0 && visibleMs < 0) {
            const auto [first, last] = list.GetVisibleRange();
            bool ready = last >= first;
            for (int i = first; ready && i <= last; ++i)
                ready = list.GetRecord(i) && list.GetRecord(i)->m_bThumbReady;
            if (ready)
                visibleMs = now / 1e6;
        }
        if (listMs >= 0 && list.IsPrepared() && !list.IsRunning()) {
            completeMs = now / 1e6;
            if (visibleMs < 0)
                visibleMs = completeMs;
            QApplication::quit();
        }
    });
    QTimer::singleShot(0, [&] {
        clock.start();
        lastTick = 0;
        last = ThreadTimesNow();
        started = true;
        list.FillFolder(folder);
    });
    ticker.start(1);
    QApplication::exec();

    std::ofstream out(outPath);
    out << list.GetItemCount() << ' ' << listMs << ' ' << maxStall << ' ' << visibleMs << ' ' << completeMs << ' ' << stallEnd
        << ' ' << inStall.ranMs << ' ' << inStall.waitedMs << '\n';
    return out && list.GetItemCount() > 0 ? 0 : 1;
}

// ---- The comparison ------------------------------------------------------------------------

struct Figures {
    int items = 0;
    double listMs = 0, stallMs = 0, visibleMs = 0, completeMs = 0, stallEndMs = 0, stallRanMs = 0, stallWaitedMs = 0, mb = 0;
    bool ok = false;
};

Figures RunList(const std::string& self, const fs::path& folder, const fs::path& scratch)
{
    const fs::path out = scratch / "figures.txt";
    fs::remove(out);
    const bench::ChildRun w = bench::RunChild({self, "--open", folder.string(), out.string()});
    Figures f;
    std::ifstream in(out);
    in >> f.items >> f.listMs >> f.stallMs >> f.visibleMs >> f.completeMs >> f.stallEndMs >> f.stallRanMs >> f.stallWaitedMs;
    f.mb = w.mb;
    f.ok = w.ok && bool(in);
    return f;
}

// vipsthumbnail over the files split among `processes` processes of `concurrency` threads each.
bench::ChildRun RunVips(const std::vector<std::string>& files, int processes, int concurrency, const fs::path& scratch)
{
    fs::remove_all(scratch / "vips");
    fs::create_directories(scratch / "vips");
    const std::string pattern = (scratch / "vips" / "%s.jpg").string();
    bench::ChildOptions options;
    options.extraEnv = {"VIPS_CONCURRENCY=" + std::to_string(concurrency)};
    std::vector<bench::Child> procs;
    const auto start = std::chrono::steady_clock::now();
    for (int p = 0; p < processes; ++p) {
        std::vector<std::string> args = {"vipsthumbnail", "-s", "120x90", "-o", pattern};
        for (std::size_t i = std::size_t(p); i < files.size(); i += std::size_t(processes))
            args.push_back(files[i]);
        procs.push_back(bench::StartChild(args, options));
    }
    bench::ChildRun all;
    all.ok = true;
    for (const bench::Child& p : procs) {
        const bench::ChildRun w = bench::WaitChild(p);
        all.mb += w.mb;
        all.ok = all.ok && w.ok;
    }
    all.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    const auto made = std::distance(fs::directory_iterator(scratch / "vips"), fs::directory_iterator());
    all.ok = all.ok && made == std::ptrdiff_t(files.size());
    return all;
}

template <typename T>
T Median(std::vector<T> v, double T::*key)
{
    std::sort(v.begin(), v.end(), [key](const T& a, const T& b) { return a.*key < b.*key; });
    return v[v.size() / 2];
}

int Compare(int repeats)
{
    const std::string self = fs::canonical("/proc/self/exe").string();
    const fs::path cache = fs::path(self).parent_path() / "thumb-cache";
    if (!fs::exists(cache / kStamp)) {
        std::printf("writing %d + %d pictures into %s ...\n", kLargeCount, kSmallCount, cache.c_str());
        std::fflush(stdout);
        if (!bench::RunChild({self, "--make", cache.string()}).ok)
            return 1;
    }
    WarmUp(cache / "large");
    WarmUp(cache / "small");
    const fs::path scratch = fs::temp_directory_path() / ("lumrix-thumb-bench-" + std::to_string(getpid()));
    fs::create_directories(scratch);
    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(cache / "large"))
        files.push_back(entry.path().string());
    std::sort(files.begin(), files.end());

    const int threads = CBackgroundTask::ProcessorCount();
    std::printf("load before: %s; %d decoding threads; median of %d runs\n", bench::LoadAverage().c_str(), threads, repeats);
    std::vector<Figures> large, small;
    std::vector<bench::ChildRun> vipsOne, vipsSplit;
    // The order turns round every repeat, so a load that rises or falls meanwhile favours neither.
    for (int r = 0; r < repeats; ++r) {
        if (r % 2 == 0)
            large.push_back(RunList(self, cache / "large", scratch));
        vipsSplit.push_back(RunVips(files, threads, 1, scratch));
        vipsOne.push_back(RunVips(files, 1, threads, scratch));
        if (r % 2 == 1)
            large.push_back(RunList(self, cache / "large", scratch));
        small.push_back(RunList(self, cache / "small", scratch));
    }
    std::printf("load after: %s\n", bench::LoadAverage().c_str());

    std::printf("%-20s %6s %8s %9s %9s %9s %9s %10s %11s %8s\n", "folder", "items", "list ms", "stall ms", "(ends at)",
                "(ran)", "(waited)", "visible ms", "complete ms", "peak MB");
    int status = 0;
    for (auto* runs : {&large, &small}) {
        const Figures f = Median(*runs, &Figures::completeMs);
        Figures worst;
        double peak = 0;
        bool ok = true;
        for (const Figures& x : *runs) {
            if (x.stallMs >= worst.stallMs)
                worst = x;
            peak = std::max(peak, x.mb);
            ok = ok && x.ok;
        }
        std::printf("%-20s %6d %8.1f %9.1f %9.1f %9.1f %9.1f %10.1f %11.1f %8.1f%s\n",
                    runs == &large ? "1000 x 12 MP JPEG" : "10000 small JPEG", f.items, f.listMs, worst.stallMs,
                    worst.stallEndMs, worst.stallRanMs, worst.stallWaitedMs, f.visibleMs, f.completeMs, peak,
                    ok ? "" : "  (a run failed)");
        status |= ok ? 0 : 1;
    }
    const bench::ChildRun one = Median(vipsOne, &bench::ChildRun::ms);
    const bench::ChildRun split = Median(vipsSplit, &bench::ChildRun::ms);
    const Figures ours = Median(large, &Figures::completeMs);
    std::printf("vipsthumbnail, 1 process x %d threads: %9.1f ms %9.1f MB%s\n", threads, one.ms, one.mb,
                one.ok ? "" : "  (failed)");
    std::printf("vipsthumbnail, %d processes x 1 thread: %9.1f ms %9.1f MB (sum)%s\n", threads, split.ms, split.mb,
                split.ok ? "" : "  (failed)");
    const double best = std::min(one.ms, split.ms);
    std::printf("opening the 1000 large files to complete preparing data: %.1f ms, %.2f x the faster vipsthumbnail\n",
                ours.completeMs, ours.completeMs / best);
    fs::remove_all(scratch);
    return status;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && std::string(argv[1]) == "--open")
        return OpenFolder(argc, argv, QString::fromLocal8Bit(argv[2]), argv[3]);
    if (argc == 3 && std::string(argv[1]) == "--make")
        return MakeCache(argv[2]);
    return Compare(argc > 1 ? std::max(1, std::atoi(argv[1])) : 3);
}
