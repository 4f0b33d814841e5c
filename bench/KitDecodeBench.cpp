// Decoding speed and memory of the kit against the independent tools, side by side in one run:
// a 6000x4000 JPEG at full size and at the thumbnail scales 4 and 8 against libjpeg-turbo's
// `djpeg -scale`, and PNG and TIFF files of that size against ImageMagick's
// `convert FILE bmp:/dev/null`. Every decode runs in its own process, so wall time, processor
// time (user + system) and peak resident memory are measured the same way for all; the kit's
// run and the tool's run alternate, so both see the same load. The first row decodes an 8x8
// JPEG: the cost of starting each program, which is inside every other row.
//
//   bench_kit_decode [REPEATS]          runs the comparison (default 5 repeats, medians shown)
//   bench_kit_decode --decode FILE TYPE SCALE    one decode by the kit (used by the above)
//   bench_kit_decode --make DIR                  writes the test files (used by the above)
// The parent stays small, so that no child starts with its memory.
#include "platform/kit/CxImage.h"

#include "bench/ChildProcess.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

constexpr DWORD kWidth = 6000;
constexpr DWORD kHeight = 4000;

using Run = bench::ChildRun;

// Runs a command with its output thrown away; wall time and peak memory of the child.
Run Measure(const std::vector<std::string>& args)
{
    bench::ChildOptions options;
    options.quietErrors = true;
    return bench::RunChild(args, options);
}

// Median times and largest memory of one program's runs.
Run Summary(std::vector<Run> runs)
{
    Run result;
    result.ok = true;
    std::sort(runs.begin(), runs.end(), [](const Run& a, const Run& b) { return a.ms < b.ms; });
    result.ms = runs[runs.size() / 2].ms;
    std::sort(runs.begin(), runs.end(), [](const Run& a, const Run& b) { return a.cpuMs < b.cpuMs; });
    result.cpuMs = runs[runs.size() / 2].cpuMs;
    for (const Run& r : runs) {
        result.mb = std::max(result.mb, r.mb);
        result.ok = result.ok && r.ok;
    }
    return result;
}

// Runs both commands `repeats` times, alternating which goes first.
std::pair<Run, Run> Compare(const std::vector<std::string>& kit, const std::vector<std::string>& tool, int repeats)
{
    std::vector<Run> kitRuns, toolRuns;
    for (int i = 0; i < repeats; ++i) {
        if (i % 2) {
            toolRuns.push_back(Measure(tool));
            kitRuns.push_back(Measure(kit));
        } else {
            kitRuns.push_back(Measure(kit));
            toolRuns.push_back(Measure(tool));
        }
    }
    return {Summary(kitRuns), Summary(toolRuns)};
}

// A photograph-like picture: smooth gradients with fine texture, so that the codecs do real work.
CxImage MakePicture()
{
    CxImage image;
    image.Create(kWidth, kHeight, 24);
    unsigned seed = 1;
    for (DWORD y = 0; y < kHeight; ++y) {
        BYTE* row = image.GetBits(y);
        for (DWORD x = 0; x < kWidth; ++x, row += 3) {
            seed = seed * 1664525 + 1013904223;
            const int noise = int(seed >> 28) - 8;
            row[0] = BYTE(std::clamp(int(x * 255 / kWidth) + noise, 0, 255));
            row[1] = BYTE(std::clamp(int(y * 255 / kHeight) + noise, 0, 255));
            row[2] = BYTE(std::clamp(int(((x / 40 + y / 40) % 2) * 120 + 60) + noise, 0, 255));
        }
    }
    return image;
}

int MakeFiles(const std::filesystem::path& dir)
{
    CxImage picture = MakePicture();
    picture.SetJpegQuality(90);
    picture.SetCodecOption(5, CXIMAGE_FORMAT_TIF);
    CxImage tiny;
    tiny.Create(8, 8, 24);
    if (!tiny.Save(dir / "tiny.jpg", CXIMAGE_FORMAT_JPG) || !picture.Save(dir / "photo.jpg", CXIMAGE_FORMAT_JPG) || !picture.Save(dir / "photo.png", CXIMAGE_FORMAT_PNG) ||
        !picture.Save(dir / "photo.tif", CXIMAGE_FORMAT_TIF)) {
        std::fprintf(stderr, "cannot write the test files: %s\n", picture.GetLastError());
        return 1;
    }
    return 0;
}

int DecodeOnce(const char* file, DWORD type, int scale)
{
    CxImage image;
    image.SetJpegScale(BYTE(scale));
    return image.Load(file, type) && image.IsValid() ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 5 && std::string(argv[1]) == "--decode")
        return DecodeOnce(argv[2], DWORD(std::atoi(argv[3])), std::atoi(argv[4]));
    if (argc == 3 && std::string(argv[1]) == "--make")
        return MakeFiles(argv[2]);
    const int repeats = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const std::string self = std::filesystem::canonical("/proc/self/exe").string();

    const auto dir = std::filesystem::temp_directory_path() / ("lumrix-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::string jpg = (dir / "photo.jpg").string(), png = (dir / "photo.png").string(),
                      tif = (dir / "photo.tif").string(), tiny = (dir / "tiny.jpg").string();
    if (!Measure({self, "--make", dir.string()}).ok) {
        std::fprintf(stderr, "cannot write the test files\n");
        return 1;
    }
    const double pictureMb = double(((kWidth * 24 + 31) / 32) * 4) * kHeight / (1024.0 * 1024.0);
    std::printf("%dx%d pictures, medians of %d runs; one decoded 24-bit picture is %.1f MB\n", kWidth, kHeight, repeats,
                pictureMb);
    std::printf("%-22s %8s %8s %6s | %8s %8s %6s | %7s %7s\n", "case", "kit ms", "tool ms", "ratio", "kit cpu",
                "tool cpu", "ratio", "kit MB", "tool MB");

    struct Case {
        const char* name;
        std::string file;
        DWORD type;
        int scale;
        std::vector<std::string> tool;
    } cases[] = {
        {"start: 8x8 JPEG", tiny, CXIMAGE_FORMAT_JPG, 1, {"djpeg", "-outfile", "/dev/null", tiny}},
        {"JPEG 1/1 vs djpeg", jpg, CXIMAGE_FORMAT_JPG, 1, {"djpeg", "-outfile", "/dev/null", jpg}},
        {"JPEG 1/4 vs djpeg", jpg, CXIMAGE_FORMAT_JPG, 4, {"djpeg", "-scale", "1/4", "-outfile", "/dev/null", jpg}},
        {"JPEG 1/8 vs djpeg", jpg, CXIMAGE_FORMAT_JPG, 8, {"djpeg", "-scale", "1/8", "-outfile", "/dev/null", jpg}},
        {"PNG vs convert", png, CXIMAGE_FORMAT_PNG, 1, {"convert", png, "bmp:/dev/null"}},
        {"TIFF vs convert", tif, CXIMAGE_FORMAT_TIF, 1, {"convert", tif, "bmp:/dev/null"}},
    };
    int status = 0;
    for (const auto& c : cases) {
        const auto [kit, tool] =
            Compare({self, "--decode", c.file, std::to_string(c.type), std::to_string(c.scale)}, c.tool, repeats);
        std::printf("%-22s %8.1f %8.1f %6.2f | %8.1f %8.1f %6.2f | %7.1f %7.1f%s\n", c.name, kit.ms, tool.ms,
                    kit.ms / tool.ms, kit.cpuMs, tool.cpuMs, kit.cpuMs / tool.cpuMs, kit.mb, tool.mb,
                    kit.ok && tool.ok ? "" : "  (a run failed)");
        std::fflush(stdout);
        status |= kit.ok && tool.ok ? 0 : 1;
    }
    std::filesystem::remove_all(dir);
    return status;
}
