// Batch conversion speed against the independent tools, side by side in one run: photographs
// of 4000 x 3000 converted to JPEG at width 1024, bicubic, quality 70.
//
// On one core, one thread each:
//   ours         the convert job (the batch worker, as the program runs it) with one worker;
//   ours, Lanczos the same with the job's "Lanzcos (sharp)" choice, the filter vips uses;
//   mogrify      mogrify -filter Catrom -resize 1024x -quality 70;
//   vipsthumbnail vipsthumbnail -s 1024x, quality 70.
// The files are split into chunks and every chunk goes through each tool in turn (the order
// rotating from chunk to chunk), so all tools see the same load.
// On every core (N = the processors): the convert job with N workers in one process against
// vipsthumbnail in N single-threaded processes sharing the files, alternately, twice.
//
// Each run is a child process; wall time, processor time and peak memory come from the child.
// Output quality is the PSNR of each tool's result against a reference resize (Lanczos on the
// full picture by ImageMagick, kept lossless), over the distinct source pictures.
//
//   bench_batch_convert [FILES [CHUNKS]]      default 200 files in 10 chunks
//   bench_batch_convert --make DIR FILES      writes the sources (used by the above)
//   bench_batch_convert --ours OUT FILE...    the convert job (used by the above); its workers
//                                             as LUMRIX_BATCH_WORKERS says
//   bench_batch_convert --ours-lanczos OUT FILE...   the same with Lanczos
#include "batch/ConvertJob.h"

#include "bench/ChildProcess.h"

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr DWORD kWidth = 4000;
constexpr DWORD kHeight = 3000;
constexpr int kTargetWidth = 1024;
constexpr int kQuality = 70;
constexpr int kDistinct = 8;   // distinct pictures; the other files are links to them
constexpr int kOurs = 0, kMogrify = 1, kVips = 2, kOursLanczos = 3;   // the tools, by their place
constexpr const char* kOneWorker = "LUMRIX_BATCH_WORKERS=1";

struct Run {
    double wall = 0;   // seconds
    double cpu = 0;    // seconds, user + system
    double mb = 0;     // peak resident size
    bool ok = true;
};

Run Measure(const std::vector<std::string>& args, const std::vector<std::string>& env = {})
{
    const bench::ChildRun child = bench::RunChild(args, {env});
    return {child.ms / 1000, child.cpuMs / 1000, child.mb, child.ok};
}

// Runs the commands at once, a child each: wall time until the last ends, processor time
// summed, the largest peak of one child.
Run MeasureTogether(const std::vector<std::vector<std::string>>& commands)
{
    const auto start = std::chrono::steady_clock::now();
    std::vector<bench::Child> children;
    for (const auto& command : commands)
        children.push_back(bench::StartChild(command));
    Run together;
    for (const bench::Child& child : children) {
        const bench::ChildRun run = bench::WaitChild(child);
        together.cpu += run.cpuMs / 1000;
        together.mb = std::max(together.mb, run.mb);
        together.ok = together.ok && run.ok;
    }
    together.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return together;
}

void Add(Run& total, const Run& run)
{
    total.wall += run.wall;
    total.cpu += run.cpu;
    total.mb = std::max(total.mb, run.mb);
    total.ok = total.ok && run.ok;
}

// A photograph-like picture: broad gradients, soft blobs of colour, edges and fine grain, so
// that the decoder and the resample have real detail to work on. `k` varies the picture.
CxImage MakePicture(int k)
{
    CxImage image;
    image.Create(kWidth, kHeight, 24);
    std::mt19937 rng(static_cast<unsigned>(k) * 7919u + 1u);
    std::uniform_real_distribution<float> pos(0.0f, 1.0f);
    struct Blob {
        float x, y, r;
        int b, g, red;
    };
    std::vector<Blob> blobs(12);
    for (Blob& b : blobs)
        b = {pos(rng) * kWidth, pos(rng) * kHeight, 150.0f + pos(rng) * 600.0f, int(rng() % 200) - 100,
             int(rng() % 200) - 100, int(rng() % 200) - 100};
    unsigned seed = static_cast<unsigned>(k) + 1u;
    for (DWORD y = 0; y < kHeight; ++y) {
        BYTE* row = image.GetBits(kHeight - 1 - y);
        for (DWORD x = 0; x < kWidth; ++x, row += 3) {
            float c[3] = {40.0f + 150.0f * float(x) / kWidth, 60.0f + 120.0f * float(y) / kHeight,
                          90.0f + float((k * 37) % 100) * float(x + y) / (kWidth + kHeight)};
            for (const Blob& b : blobs) {
                const float dx = float(x) - b.x, dy = float(y) - b.y;
                const float d2 = (dx * dx + dy * dy) / (b.r * b.r);
                if (d2 < 1.0f) {
                    const float w = 1.0f - d2;
                    c[0] += w * float(b.b);
                    c[1] += w * float(b.g);
                    c[2] += w * float(b.red);
                }
            }
            // Stripes that alias if a resample skips its low-pass step.
            const float stripe = ((x / 3 + y / 5 + DWORD(k)) % 7 == 0) ? 25.0f : 0.0f;
            seed = seed * 1664525u + 1013904223u;
            const float grain = float(int(seed >> 27) - 16) * 0.8f;
            for (int i = 0; i < 3; ++i)
                row[i] = BYTE(std::clamp(int(c[i] + stripe + grain), 0, 255));
        }
    }
    return image;
}

std::string SourceName(int i)
{
    char name[32];
    std::snprintf(name, sizeof name, "photo%03d.jpg", i);
    return name;
}

int MakeFiles(const fs::path& dir, int files)
{
    for (int k = 0; k < std::min(files, kDistinct); ++k) {
        CxImage picture = MakePicture(k);
        picture.SetJpegQuality(90);
        if (!picture.Save(dir / SourceName(k), CXIMAGE_FORMAT_JPG)) {
            std::fprintf(stderr, "cannot write %s: %s\n", SourceName(k).c_str(), picture.GetLastError());
            return 1;
        }
    }
    for (int i = kDistinct; i < files; ++i) {
        std::error_code error;
        fs::create_hard_link(dir / SourceName(i % kDistinct), dir / SourceName(i), error);
        if (error)
            fs::copy_file(dir / SourceName(i % kDistinct), dir / SourceName(i));
    }
    return 0;
}

int RunOurs(int argc, char** argv, int resampleMode)
{
    QCoreApplication app(argc, argv);
    CConvertJob job;
    job.m_nFormat = CXIMAGE_FORMAT_JPG;
    job.m_strExtension = QStringLiteral(".jpg");
    job.m_nNaming = kNamingTitle;
    job.m_strFolder = QString::fromLocal8Bit(argv[2]);
    job.m_nJpegQuality = kQuality;
    job.m_bResize = 1;
    job.m_bByWidth = 1;
    job.m_nWidth = kTargetWidth;
    job.m_nHeight = 1;
    job.m_nResampleMode = resampleMode;
    for (int i = 3; i < argc; ++i)
        job.m_sources << QString::fromLocal8Bit(argv[i]);
    job.m_pfnThreadProc(&job);
    return job.Failures().empty() ? 0 : 1;
}

struct Tool {
    const char* name;
    fs::path out;
    Run total;
    double psnr = 0;
    int psnrCount = 0;
    std::uintmax_t bytes = 0;
};

double MeanPsnr(const Tool& t)
{
    return t.psnrCount ? t.psnr / t.psnrCount : 0.0;
}

std::vector<std::string> Command(int tool, const std::string& self, const fs::path& out,
                                 const std::vector<std::string>& files)
{
    std::vector<std::string> args;
    switch (tool) {
    case kOurs: args = {self, "--ours", out.string()}; break;
    case kOursLanczos: args = {self, "--ours-lanczos", out.string()}; break;
    case kMogrify:
        args = {"mogrify", "-path", out.string(), "-filter", "Catrom", "-resize", std::to_string(kTargetWidth) + "x",
                "-quality", std::to_string(kQuality)};
        break;
    default:
        args = {"vipsthumbnail", "-s", std::to_string(kTargetWidth) + "x", "-o",
                (out / ("%s.jpg[Q=" + std::to_string(kQuality) + "]")).string()};
        break;
    }
    args.insert(args.end(), files.begin(), files.end());
    return args;
}

// PSNR of two pictures of one size over red, green and blue; negative when they differ in size.
double Psnr(const CxImage& a, const CxImage& b)
{
    if (!a.IsValid() || !b.IsValid() || a.GetWidth() != b.GetWidth() || a.GetHeight() != b.GetHeight())
        return -1;
    double sum = 0;
    for (DWORD y = 0; y < a.GetHeight(); ++y)
        for (DWORD x = 0; x < a.GetWidth(); ++x) {
            const RGBQUAD p = a.GetPixelColor(long(x), long(y), false), q = b.GetPixelColor(long(x), long(y), false);
            const double d[3] = {double(p.rgbRed) - q.rgbRed, double(p.rgbGreen) - q.rgbGreen,
                                 double(p.rgbBlue) - q.rgbBlue};
            sum += d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
        }
    const double mse = sum / (3.0 * a.GetWidth() * a.GetHeight());
    return mse == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && std::string(argv[1]) == "--make")
        return MakeFiles(argv[2], std::atoi(argv[3]));
    if (argc >= 3 && std::string(argv[1]) == "--ours")
        return RunOurs(argc, argv, kResampleBicubic);
    if (argc >= 3 && std::string(argv[1]) == "--ours-lanczos")
        return RunOurs(argc, argv, kResampleLanczos);
    const int files = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
    const int chunks = std::clamp(argc > 2 ? std::atoi(argv[2]) : 10, 1, files);
    const std::string self = fs::canonical("/proc/self/exe").string();
    setenv("OMP_NUM_THREADS", "1", 1);
    setenv("MAGICK_THREAD_LIMIT", "1", 1);
    setenv("VIPS_CONCURRENCY", "1", 1);

    const fs::path dir = fs::temp_directory_path() / ("lumrix-batch-bench-" + std::to_string(getpid()));
    const fs::path src = dir / "src";
    fs::create_directories(src);
    const auto made = std::chrono::steady_clock::now();
    if (!Measure({self, "--make", src.string(), std::to_string(files)}).ok) {
        std::fprintf(stderr, "cannot write the sources\n");
        return 1;
    }
    std::printf("%d JPEGs of %ux%u (%d distinct, quality 90) written in %.1f s\n", files, kWidth, kHeight,
                std::min(files, kDistinct), std::chrono::duration<double>(std::chrono::steady_clock::now() - made).count());

    std::vector<Tool> tools = {{"ours (convert job)", dir / "ours", {}},
                               {"mogrify -filter Catrom", dir / "mogrify", {}},
                               {"vipsthumbnail", dir / "vips", {}},
                               {"ours, Lanczos", dir / "ours-lanczos", {}}};
    for (Tool& t : tools)
        fs::create_directories(t.out);

    const std::string loadBefore = bench::LoadAverage();
    for (int c = 0; c < chunks; ++c) {
        std::vector<std::string> chunk;
        for (int i = c * files / chunks; i < (c + 1) * files / chunks; ++i)
            chunk.push_back((src / SourceName(i)).string());
        for (int n = 0; n < int(tools.size()); ++n) {
            const int t = (c + n) % int(tools.size());
            Add(tools[t].total, Measure(Command(t, self, tools[t].out, chunk), {kOneWorker}));
        }
        std::fprintf(stderr, "chunk %d of %d done\n", c + 1, chunks);
    }

    // Every core: our N workers in one process against N vipsthumbnail processes, each taking
    // every N-th file.
    const int cores = int(std::max(1u, std::thread::hardware_concurrency()));
    const fs::path oursAllOut = dir / "ours-all", vipsAllOut = dir / "vips-all";
    fs::create_directories(oursAllOut);
    fs::create_directories(vipsAllOut);
    std::vector<std::string> all;
    std::vector<std::vector<std::string>> shares(std::size_t(cores), std::vector<std::string>{});
    for (int i = 0; i < files; ++i) {
        all.push_back((src / SourceName(i)).string());
        shares[std::size_t(i % cores)].push_back(all.back());
    }
    std::vector<std::vector<std::string>> vipsCommands;
    for (const auto& share : shares)
        if (!share.empty())
            vipsCommands.push_back(Command(kVips, self, vipsAllOut, share));
    Run oursAll, vipsAll;
    for (int round = 0; round < 2; ++round) {
        Add(vipsAll, MeasureTogether(vipsCommands));
        Add(oursAll, Measure(Command(kOurs, self, oursAllOut, all), {"LUMRIX_BATCH_WORKERS=" + std::to_string(cores)}));
        std::fprintf(stderr, "all-core round %d of 2 done\n", round + 1);
    }
    const std::string loadAfter = bench::LoadAverage();

    // Reference resizes of the distinct pictures, and each tool's quality against them.
    for (int k = 0; k < std::min(files, kDistinct); ++k) {
        const fs::path reference = dir / ("reference" + std::to_string(k) + ".png");
        const std::string source = (src / SourceName(k)).string();
        if (!Measure({"convert", source, "-filter", "Lanczos", "-resize", std::to_string(kTargetWidth) + "x",
                      "PNG24:" + reference.string()})
                 .ok)
            continue;
        CxImage ref;
        if (!ref.Load(reference, CXIMAGE_FORMAT_PNG))
            continue;
        for (Tool& t : tools) {
            CxImage result;
            if (!result.Load(t.out / SourceName(k), CXIMAGE_FORMAT_JPG))
                continue;
            const double psnr = Psnr(ref, result);
            if (psnr >= 0) {
                t.psnr += psnr;
                ++t.psnrCount;
            }
        }
    }
    for (Tool& t : tools)
        for (const auto& entry : fs::directory_iterator(t.out))
            t.bytes += entry.file_size();

    std::printf("one core: one thread each (%s, OMP_NUM_THREADS=1, MAGICK_THREAD_LIMIT=1, VIPS_CONCURRENCY=1); %d chunks\n", kOneWorker, chunks);
    std::printf("load average before %s, after %s\n", loadBefore.c_str(), loadAfter.c_str());
    std::printf("%-24s %9s %9s %10s %8s %9s %10s %s\n", "tool", "wall s", "cpu s", "cpu ms/pic", "peak MB",
                "PSNR dB", "KB/output", "");
    for (const Tool& t : tools) {
        const long outputs = std::distance(fs::directory_iterator(t.out), fs::directory_iterator());
        std::printf("%-24s %9.1f %9.1f %10.0f %8.0f %9.2f %10.0f %s\n", t.name, t.total.wall, t.total.cpu,
                    1000.0 * t.total.cpu / files, t.total.mb, MeanPsnr(t),
                    outputs ? double(t.bytes) / 1024.0 / double(outputs) : 0.0,
                    t.total.ok && outputs == files ? "" : "(failed or incomplete)");
    }
    const Tool& ours = tools[kOurs];
    const Tool& vips = tools[kVips];
    std::printf("\nevery core (%d): ours with %d workers in one process, vipsthumbnail in %d processes, "
                "alternately, twice\n",
                cores, cores, int(vipsCommands.size()));
    std::printf("%-24s %9s %9s %14s %s\n", "", "wall s", "cpu s", "peak MB/worker", "");
    std::printf("%-24s %9.1f %9.1f %14.0f %s\n", "ours", oursAll.wall, oursAll.cpu, oursAll.mb / cores,
                oursAll.ok ? "" : "(failed)");
    std::printf("%-24s %9.1f %9.1f %14.0f %s\n", "vipsthumbnail", vipsAll.wall, vipsAll.cpu, vipsAll.mb,
                vipsAll.ok ? "" : "(failed)");
    std::printf("\nratios, ours / vipsthumbnail (below 1: ours is faster or smaller)\n");
    std::printf("  one core, wall            %.2f\n", ours.total.wall / vips.total.wall);
    std::printf("  one core, cpu             %.2f\n", ours.total.cpu / vips.total.cpu);
    std::printf("  every core, wall          %.2f\n", oursAll.wall / vipsAll.wall);
    std::printf("  peak memory per worker    %.2f\n", oursAll.mb / cores / vipsAll.mb);
    std::printf("  PSNR difference           %+.2f dB\n", MeanPsnr(ours) - MeanPsnr(vips));
    std::printf("  with Lanczos, as vips: one core, wall %.2f; PSNR difference %+.2f dB\n",
                tools[kOursLanczos].total.wall / vips.total.wall, MeanPsnr(tools[kOursLanczos]) - MeanPsnr(vips));
    std::error_code ignored;
    fs::remove_all(dir, ignored);
    return 0;
}
