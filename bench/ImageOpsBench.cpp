// The kit's heavy operations on a 6000 × 4000 true-colour picture, side by side with
// ImageMagick's convert doing the same work, one thread each:
//   Op/<name>            the operation alone, in this process;
//   File/ours/<name>     a child process loads an uncompressed BMP, runs the operation and
//                        saves an uncompressed BMP ("copy" does only that);
//   File/convert/<name>  convert does the same from and to BMP files.
//   Peak/<name>          a fresh process loads the BMP and runs the operation in place; the
//                        growth of its peak memory from before the load, in pictures
//                        (Pictures: 2 means the source and one more picture's worth).
// The file runs report the child's peak memory (PeakMB, beside the picture's 69 MiB) and its
// processor time per run (CpuMs).
#include "imaging/ImageEx.h"
#include "platform/kit/CxImage.h"

#include <benchmark/benchmark.h>

#include <algorithm>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr long kWidth = 6000;
constexpr long kHeight = 4000;

struct Operation {
    const char* name;
    std::function<bool(CImageEx&)> ours;
    std::vector<std::string> convertArgs;
};

const std::vector<Operation>& Operations()
{
    static const std::vector<Operation> ops = {
        {"copy", [](CImageEx&) { return true; }, {}},
        {"resample_3000x2000_bicubic", [](CImageEx& i) { return i.Resample(3000, 2000, kResampleBicubic); },
         {"-filter", "Catrom", "-resize", "3000x2000!"}},
        {"rotate_45_bilinear", [](CImageEx& i) { return i.Rotate2(45, nullptr, kResampleBilinear); },
         {"-background", "black", "-virtual-pixel", "background", "-interpolate", "bilinear", "-filter", "point",
          "+distort", "SRT", "-45"}},
        {"gaussian_blur_20", [](CImageEx& i) { return i.GaussianBlur(20, nullptr); }, {"-blur", "20x8.6"}},
        {"grayscale", [](CImageEx& i) { return i.GrayScale(); }, {"-colorspace", "Gray", "-type", "Grayscale"}},
        {"reduce_256_dithered", [](CImageEx& i) { return i.DecreaseBpp(8, true, nullptr, 0); },
         {"-dither", "FloydSteinberg", "-colors", "256"}},
    };
    return ops;
}

std::filesystem::path WorkFolder()
{
    const char* tmp = std::getenv("TMPDIR");
    return std::filesystem::path(tmp && *tmp ? tmp : "/tmp") / "lumrix-bench";
}

std::filesystem::path InputFile()
{
    return WorkFolder() / "in.bmp";
}

// A photograph-like picture: smooth gradients, soft blobs and fine grain.
const CImageEx& Source()
{
    static CImageEx image = [] {
        CImageEx img;
        img.Create(kWidth, kHeight, 24);
        std::mt19937 rng(42);
        for (long y = 0; y < kHeight; ++y) {
            BYTE* p = img.GetBits(y);
            for (long x = 0; x < kWidth; ++x, p += 3) {
                const int grain = static_cast<int>(rng() % 17) - 8;
                const int blob = ((x / 300 + y / 200) % 3) * 30;
                p[0] = static_cast<BYTE>(std::clamp<long>(x * 255 / kWidth + grain, 0, 255));
                p[1] = static_cast<BYTE>(std::clamp<long>(y * 255 / kHeight + blob / 2 + grain, 0, 255));
                p[2] = static_cast<BYTE>(std::clamp<long>((x + y) * 200 / (kWidth + kHeight) + blob + grain, 0, 255));
            }
        }
        std::filesystem::create_directories(WorkFolder());
        img.Save(InputFile(), CXIMAGE_FORMAT_BMP);
        return img;
    }();
    return image;
}

// What a child process used: peak memory and processor time (user and system). The machine
// may be shared, so processor time is the fairer comparison.
struct ChildUse {
    double peakMb = 0;
    double cpuMs = 0;
};

// Runs `child` in a child process and adds what it used.
bool RunChild(const std::function<int()>& child, ChildUse& use)
{
    const pid_t pid = fork();
    if (pid == 0)
        _exit(child());
    int status = 0;
    rusage usage{};
    if (pid < 0 || wait4(pid, &status, 0, &usage) != pid)
        return false;
    use.peakMb = std::max(use.peakMb, usage.ru_maxrss / 1024.0);
    use.cpuMs += (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
                 (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void OpOnly(benchmark::State& state, const Operation* op)
{
    const CImageEx& source = Source();
    for (auto _ : state) {
        state.PauseTiming();
        CImageEx work;
        work.Copy(source);
        state.ResumeTiming();
        if (!op->ours(work))
            state.SkipWithError(work.GetLastError());
    }
}

void FileOurs(benchmark::State& state, const Operation* op)
{
    Source();
    const auto out = WorkFolder() / (std::string("ours-") + op->name + ".bmp");
    ChildUse use;
    for (auto _ : state) {
        const bool ok = RunChild(
            [&] {
                CImageEx img;
                if (!img.Load(InputFile(), CXIMAGE_FORMAT_BMP) || !op->ours(img))
                    return 1;
                return img.Save(out, CXIMAGE_FORMAT_BMP) ? 0 : 1;
            },
            use);
        if (!ok)
            state.SkipWithError("the operation failed");
    }
    state.counters["PeakMB"] = use.peakMb;
    state.counters["CpuMs"] = use.cpuMs / static_cast<double>(state.iterations());
}

void FileConvert(benchmark::State& state, const Operation* op)
{
    Source();
    const auto out = WorkFolder() / (std::string("convert-") + op->name + ".bmp");
    std::vector<std::string> args = {"convert", "-limit", "thread", "1", InputFile().string()};
    args.insert(args.end(), op->convertArgs.begin(), op->convertArgs.end());
    args.push_back("BMP3:" + out.string());
    ChildUse use;
    for (auto _ : state) {
        const bool ok = RunChild(
            [&] {
                std::vector<char*> argv;
                for (auto& a : args)
                    argv.push_back(a.data());
                argv.push_back(nullptr);
                setenv("MAGICK_THREAD_LIMIT", "1", 1);
                execvp("convert", argv.data());
                return 127;
            },
            use);
        if (!ok)
            state.SkipWithError("convert failed");
    }
    state.counters["PeakMB"] = use.peakMb;
    state.counters["CpuMs"] = use.cpuMs / static_cast<double>(state.iterations());
}

// A line of /proc/self/status in kibibytes ("VmRSS", "VmHWM").
long StatusKib(const char* key)
{
    std::ifstream status("/proc/self/status");
    std::string name;
    long value = 0;
    while (status >> name) {
        if (name == std::string(key) + ":") {
            status >> value;
            return value;
        }
        std::getline(status, name);
    }
    return 0;
}

// In a fresh process: the peak growth of memory while loading the picture and running one
// operation on it, in MiB, written to standard output.
int PrintPeak(const std::string& name)
{
    const long before = StatusKib("VmRSS");
    CImageEx img;
    if (!img.Load(InputFile(), CXIMAGE_FORMAT_BMP))
        return 1;
    std::ofstream("/proc/self/clear_refs") << "5";   // the peak restarts from here
    for (const Operation& op : Operations())
        if (name == op.name && !op.ours(img))
            return 1;
    std::printf("%.1f\n", (StatusKib("VmHWM") - before) / 1024.0);
    return 0;
}

void Peak(benchmark::State& state, const Operation* op)
{
    Source();
    double mib = 0;
    for (auto _ : state) {
        const std::string command =
            "'" + std::filesystem::read_symlink("/proc/self/exe").string() + "' --peak-of " + op->name;
        FILE* pipe = popen(command.c_str(), "r");
        if (!pipe || std::fscanf(pipe, "%lf", &mib) != 1)
            state.SkipWithError("the measuring process failed");
        if (pipe)
            pclose(pipe);
    }
    state.counters["OpPeakMB"] = mib;
    state.counters["Pictures"] = mib / (kWidth * kHeight * 3 / 1048576.0);
}

const bool kRegistered = [] {
    for (const Operation& op : Operations()) {
        benchmark::RegisterBenchmark((std::string("Op/") + op.name).c_str(), OpOnly, &op)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(3);
        benchmark::RegisterBenchmark((std::string("File/ours/") + op.name).c_str(), FileOurs, &op)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->Iterations(2);
        benchmark::RegisterBenchmark((std::string("File/convert/") + op.name).c_str(), FileConvert, &op)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->Iterations(2);
        benchmark::RegisterBenchmark((std::string("Peak/") + op.name).c_str(), Peak, &op)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->Iterations(1);
    }
    return true;
}();

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::string(argv[1]) == "--peak-of")
        return PrintPeak(argv[2]);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
