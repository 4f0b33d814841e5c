#include "batch/AutoLevelsJob.h"
#include "batch/BatchRun.h"
#include "batch/ConvertJob.h"
#include "batch/ExtractFramesJob.h"
#include "batch/RotateJob.h"
#include "batch/TransformJob.h"

#include "BatchFixtures.h"
#include "support/ChildProcess.h"
#include "support/KitPictures.h"
#include "support/Sanitizers.h"
#include "support/TempDir.h"
#include "support/Tools.h"

#include <gtest/gtest.h>

#include <QFile>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

using batchtest::FilesIn;
using batchtest::LoadPicture;
using batchtest::MakePicture;

namespace {

// What the worker reported, recorded by plain callbacks as the progress dialog's would be.
struct Calls {
    int begins = 0;
    int ends = 0;
    std::vector<std::pair<int, int>> files;
};
Calls g_calls;

void OnBegin() { ++g_calls.begins; }
void OnEnd() { ++g_calls.ends; }
void OnFile(int index, int total, const char*) { g_calls.files.emplace_back(index, total); }

class BatchRunTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_calls = {};
        std::filesystem::create_directories(out());
    }
    std::filesystem::path src() const { return dir.path() / "src"; }
    std::filesystem::path out() const { return dir.path() / "out"; }
    QString src(const char* name) const
    {
        std::filesystem::create_directories(src());
        return QString::fromStdString((src() / name).string());
    }

    void Prepare(CBatchJob& job, int format, const char* extension, int naming = kNamingNumbered)
    {
        job.m_pfnOnBegin = OnBegin;
        job.m_pfnOnEnd = OnEnd;
        job.m_pfnOnFile = OnFile;
        job.m_nFormat = format;
        job.m_strExtension = QString::fromUtf8(extension);
        job.m_nNaming = naming;
        job.m_nDigits = 4;
        job.m_strPrefix = QStringLiteral("NewImage");
        job.m_strFolder = QString::fromStdString(out().string());
    }

    lxtest::TempDir dir;
};

TEST_F(BatchRunTest, EmptyListRunsBeginAndEndOnly)
{
    CConvertJob job;
    Prepare(job, CXIMAGE_FORMAT_BMP, ".bmp");
    ConvertJobThreadProc(&job);
    EXPECT_EQ(g_calls.begins, 1);
    EXPECT_EQ(g_calls.ends, 1);
    EXPECT_TRUE(g_calls.files.empty());
    EXPECT_EQ(job.m_bRunning, 0);
    EXPECT_EQ(job.m_bFinished, 1);
}

TEST_F(BatchRunTest, UnloadableFileTakesNoNumberAndIsReported)
{
    CConvertJob job;
    Prepare(job, CXIMAGE_FORMAT_PNG, ".png");
    job.m_sources << MakePicture(src() / "a.bmp", 8, 6, CXIMAGE_FORMAT_BMP) << src("missing.bmp")
                  << MakePicture(src() / "c.bmp", 8, 6, CXIMAGE_FORMAT_BMP);
    ConvertJobThreadProc(&job);
    EXPECT_EQ(g_calls.files, (std::vector<std::pair<int, int>>{{1, 3}, {2, 3}}));
    EXPECT_EQ(FilesIn(out()), (QStringList{"NewImage0001.png", "NewImage0002.png"}));
    ASSERT_EQ(job.Failures().size(), 1u);
    EXPECT_EQ(job.Failures()[0].path, src("missing.bmp"));
}

TEST_F(BatchRunTest, DamagedFilesCountAsFailedWithTheDecodersText)
{
    const QString cut = MakePicture(src() / "cut.pcx", 40, 30, CXIMAGE_FORMAT_PCX);
    std::filesystem::resize_file(src() / "cut.pcx", std::filesystem::file_size(src() / "cut.pcx") - 100);
    const QString overlap = MakePicture(src() / "overlap.bmp", 8, 6, CXIMAGE_FORMAT_BMP);
    {
        // The pixel offset points into the info header.
        std::fstream file(src() / "overlap.bmp", std::ios::in | std::ios::out | std::ios::binary);
        file.seekp(10);
        file.write("\x14\0\0\0", 4);
    }
    CConvertJob job;
    Prepare(job, CXIMAGE_FORMAT_PNG, ".png");
    job.m_sources << MakePicture(src() / "good.bmp", 8, 6, CXIMAGE_FORMAT_BMP) << cut << overlap;
    ConvertJobThreadProc(&job);
    EXPECT_EQ(FilesIn(out()), (QStringList{"NewImage0001.png"}));
    ASSERT_EQ(job.Failures().size(), 2u);
    EXPECT_EQ(job.Failures()[0].path, cut);
    EXPECT_EQ(job.Failures()[1].path, overlap);
    for (const BatchFailure& failure : job.Failures())
        EXPECT_FALSE(failure.reason.isEmpty()) << failure.path.toStdString();
}

TEST_F(BatchRunTest, JpegOutputIsTrueColourAndGifOutputPaletted)
{
    CConvertJob toJpeg;
    Prepare(toJpeg, CXIMAGE_FORMAT_JPG, ".jpg", kNamingTitle);
    toJpeg.m_sources << MakePicture(src() / "grey.bmp", 16, 8, CXIMAGE_FORMAT_BMP, 8);
    ConvertJobThreadProc(&toJpeg);
    EXPECT_EQ(LoadPicture(QString::fromStdString((out() / "grey.jpg").string())).GetBpp(), 24);

    CConvertJob toGif;
    Prepare(toGif, CXIMAGE_FORMAT_GIF, ".gif");
    CImageEx colour = LoadPicture(MakePicture(src() / "colour.bmp", 300, 200, CXIMAGE_FORMAT_BMP, 24));
    CBatchRun(toGif).FixDepth(colour);
    EXPECT_EQ(colour.GetBpp(), 8);
    EXPECT_LE(colour.GetNumColors(), 256u);
}

TEST_F(BatchRunTest, OutputIntoTheSourceFolderNeverReplacesASource)
{
    const QString a = MakePicture(src() / "a.bmp", 8, 6, CXIMAGE_FORMAT_BMP);
    const QString b = MakePicture(src() / "b.png", 8, 6, CXIMAGE_FORMAT_PNG);
    const QString bJpg = MakePicture(src() / "b.jpg", 8, 6, CXIMAGE_FORMAT_JPG);
    const std::string before = lxtest::ReadFile(a.toStdString()) + lxtest::ReadFile(bJpg.toStdString());
    CConvertJob job;
    Prepare(job, CXIMAGE_FORMAT_BMP, ".bmp", kNamingTitle);
    job.m_strFolder = QString::fromStdString(src().string());
    // a.bmp would become a.bmp itself; b.png becomes b.bmp; b.jpg would then replace that result.
    job.m_sources << a << b << bJpg;
    ConvertJobThreadProc(&job);
    EXPECT_EQ(lxtest::ReadFile(a.toStdString()) + lxtest::ReadFile(bJpg.toStdString()), before);
    EXPECT_EQ(FilesIn(src()), (QStringList{"a.bmp", "b.bmp", "b.jpg", "b.png"}));
    EXPECT_EQ(job.Failures().size(), 2u);
}

TEST_F(BatchRunTest, OverwriteWritesTheOutputFormatUnderTheSourceNameKeepingItsMode)
{
    const QString a = MakePicture(src() / "a.bmp", 8, 6, CXIMAGE_FORMAT_BMP);
    ASSERT_EQ(chmod(a.toUtf8().constData(), 0640), 0);
    CConvertJob job;
    Prepare(job, CXIMAGE_FORMAT_JPG, ".jpg", kNamingOverwrite);
    job.m_sources << a;
    ConvertJobThreadProc(&job);
    EXPECT_EQ(lxtest::ReadFile(a.toStdString()).substr(0, 2), std::string("\xFF\xD8"));
    struct stat st {};
    ASSERT_EQ(stat(a.toUtf8().constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(FilesIn(src()), QStringList{"a.bmp"});
}

TEST_F(BatchRunTest, EscapingPrefixStopsTheRunBeforeAnyFile)
{
    CConvertJob job;
    Prepare(job, CXIMAGE_FORMAT_BMP, ".bmp");
    job.m_strPrefix = QStringLiteral("../escape");
    job.m_sources << MakePicture(src() / "a.bmp", 8, 6, CXIMAGE_FORMAT_BMP);
    ConvertJobThreadProc(&job);
    EXPECT_TRUE(g_calls.files.empty());
    EXPECT_TRUE(FilesIn(out()).isEmpty());
    EXPECT_TRUE(FilesIn(dir.path()).isEmpty());
    EXPECT_EQ(job.Failures().size(), 1u);
    EXPECT_EQ(job.m_bFinished, 1);
}

TEST_F(BatchRunTest, CancelledBeforeTheStartProcessesNothing)
{
    CConvertJob job;
    Prepare(job, CXIMAGE_FORMAT_BMP, ".bmp");
    job.m_sources << MakePicture(src() / "a.bmp", 8, 6, CXIMAGE_FORMAT_BMP);
    job.CancelRun();
    ConvertJobThreadProc(&job);
    EXPECT_TRUE(FilesIn(out()).isEmpty());
    EXPECT_EQ(g_calls.begins, 1);
    EXPECT_EQ(g_calls.ends, 1);
}

// When a file of a run on five workers, all in hand at once, runs out of memory.
enum class MemoryFailure { kNever, kBeforeLoadOnFirstTurn, kAfterLoadOnFirstTurn, kBeforeLoadOnEveryTurn };

struct TurnCase {
    const char* name;
    bool exists;
    MemoryFailure failure;
};

struct TurnOrder {
    const char* title;
    std::array<TurnCase, 5> files;
};

// Each file that ran out of memory is worked on again with no other file in hand, and so is a
// file whose output waited on one of them. A file takes its number once it has loaded, so the
// missing file and the file that runs out of memory again before its load, alone, take none,
// wherever they stand: the written files are numbered without a gap, in list order, and only
// they are reported done. The missing file is counted failed with its load's text, the other once with
// the kit's text.
TEST_F(BatchRunTest, FileOutOfMemoryBesideOthersIsTriedAgainAlone)
{
    const TurnCase a{"a.bmp", true, MemoryFailure::kNever};
    const TurnCase b{"b.bmp", false, MemoryFailure::kBeforeLoadOnFirstTurn};
    const TurnCase c{"c.bmp", true, MemoryFailure::kAfterLoadOnFirstTurn};
    const TurnCase d{"d.bmp", true, MemoryFailure::kNever};
    const TurnCase e{"e.bmp", true, MemoryFailure::kBeforeLoadOnEveryTurn};
    const TurnOrder orders[] = {
        {"failing file last", {a, b, c, d, e}},
        {"failing file before a written one", {a, b, c, e, d}},
    };
    for (const TurnOrder& order : orders) {
        SCOPED_TRACE(order.title);
        const auto& cases = order.files;
        constexpr int kFiles = int(std::tuple_size_v<std::decay_t<decltype(cases)>>);
        const std::filesystem::path folder = dir.path() / order.title;
        std::filesystem::create_directories(folder);
        g_calls = {};
        CConvertJob job;
        Prepare(job, CXIMAGE_FORMAT_BMP, ".bmp");
        job.m_strFolder = QString::fromStdString(folder.string());
        // Each file's width tells which one a result was made from.
        std::map<QString, unsigned> widths;
        for (const TurnCase& c : cases) {
            const unsigned width = 8 + unsigned(c.name[0] - 'a');
            job.m_sources << (c.exists ? MakePicture(src() / c.name, int(width), 6, CXIMAGE_FORMAT_BMP) : src(c.name));
            widths[job.m_sources.back()] = width;
        }
        job.m_nWorkers = kFiles;
        CImageEx missing;
        ASSERT_FALSE(missing.LoadByExtension(src(b.name)));
        const QString outOfMemory = QString::fromLatin1(kOutOfMemory);

        std::mutex mutex;
        std::map<int, int> turns;            // file -> turns it had
        std::vector<int> inHandOnTurnsAgain; // files in hand as each second turn began
        std::atomic<int> inHand{0}, firstTurns{0};
        {
            CBatchRun run(job);
            run.ForEach(job.m_sources, BatchNumbering::kLoadedCount, [&](CBatchItem& item) {
                const int now = ++inHand;
                bool again = false;
                {
                    std::lock_guard lock(mutex);
                    again = ++turns[item.Index()] > 1;
                    if (again)
                        inHandOnTurnsAgain.push_back(now);
                }
                if (!again) {
                    // Every first turn waits until all files are in hand.
                    ++firstTurns;
                    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
                    while (firstTurns < kFiles && std::chrono::steady_clock::now() < deadline)
                        std::this_thread::sleep_for(std::chrono::milliseconds(1));
                }
                const MemoryFailure failure = cases[std::size_t(item.Index())].failure;
                CImageEx& image = item.NewImage();
                if ((failure == MemoryFailure::kBeforeLoadOnFirstTurn && !again)
                    || failure == MemoryFailure::kBeforeLoadOnEveryTurn)
                    item.Fail(outOfMemory, ImageFailure::kOutOfMemory);
                else if (item.Load(image)) {
                    if (failure == MemoryFailure::kAfterLoadOnFirstTurn && !again)
                        item.Fail(outOfMemory, ImageFailure::kOutOfMemory);
                    else
                        item.SaveOutput(image);
                }
                --inHand;
            });
        }
        EXPECT_EQ(firstTurns, kFiles) << "the files were never all in hand at once";
        EXPECT_EQ(turns, (std::map<int, int>{{0, 1}, {1, 2}, {2, 2}, {3, 2}, {4, 2}}));
        EXPECT_EQ(inHandOnTurnsAgain, (std::vector<int>{1, 1, 1, 1}));
        // Numbered in list order among the files written: a, c, d.
        const QStringList written{"NewImage0001.bmp", "NewImage0002.bmp", "NewImage0003.bmp"};
        ASSERT_EQ(FilesIn(folder), written);
        const QString madeFrom[] = {src(a.name), src(c.name), src(d.name)};
        for (int k = 0; k < written.size(); ++k)
            EXPECT_EQ(LoadPicture(QString::fromStdString((folder / written[k].toStdString()).string())).GetWidth(),
                      widths[madeFrom[k]])
                << written[k].toStdString();
        EXPECT_EQ(g_calls.files, (std::vector<std::pair<int, int>>{{1, 5}, {2, 5}, {3, 5}}));
        ASSERT_EQ(job.Failures().size(), 2u);
        EXPECT_EQ(job.Failures()[0].path, src(b.name));
        EXPECT_EQ(job.Failures()[0].reason, QString::fromUtf8(missing.GetLastError()));
        EXPECT_EQ(job.Failures()[1].path, src(e.name));
        EXPECT_EQ(job.Failures()[1].reason, outOfMemory);
    }
}

// Runs on three workers in a child process whose address space is capped at what it uses plus
// kCapHeadroom: room for one file's work at a time, never for two.
struct CappedCase {
    const char* title;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> files;   // side, bits a pixel
    int failed;   // the file that fails even alone, or -1
};

constexpr std::size_t kCapHeadroom = std::size_t(200) << 20;
constexpr const char* kCappedChild = "LUMRIX_CAPPED_BATCH_CASE";

const CappedCase kCappedCases[] = {
    // Each load fits alone; beside another it runs out of memory.
    {"LoadsBesideOthers", {{5500, 24}, {5500, 24}, {5500, 24}}, -1},
    // The loads fit together; each true-colour copy for the JPEG fits only alone.
    {"DepthRaisedBesideOthers", {{6000, 1}, {6000, 1}, {6000, 1}}, -1},
    // The second file's load never fits, even alone: it is counted failed for memory, takes no
    // number and is not reported done.
    {"FailsEvenAlone", {{6000, 1}, {9000, 24}, {6000, 1}}, 1},
};

// Run by the test below: converts the case's files to JPEG with numbered names under the cap.
TEST_F(BatchRunTest, FilesBeyondTheMemoryLeftInChild)
{
    const char* which = std::getenv(kCappedChild);
    if (!which)
        GTEST_SKIP() << "runs in the child of FileBeyondTheMemoryLeftIsWorkedOnAlone";
    const CappedCase& c = kCappedCases[std::atoi(which)];
    CConvertJob job;
    Prepare(job, CXIMAGE_FORMAT_JPG, ".jpg");
    for (std::size_t k = 0; k < c.files.size(); ++k)
        job.m_sources << batchtest::SparseBmp(src() / ("p" + std::to_string(k) + ".bmp"), c.files[k].first,
                                              c.files[k].second);
    job.m_nWorkers = 3;
    ASSERT_TRUE(lxtest::CapAddressSpace(kCapHeadroom));
    ConvertJobThreadProc(&job);
    const int written = int(c.files.size()) - (c.failed >= 0 ? 1 : 0);
    QStringList names;
    std::vector<std::pair<int, int>> reported;
    for (int n = 1; n <= written; ++n) {
        names << QStringLiteral("NewImage%1.jpg").arg(n, 4, 10, QLatin1Char('0'));
        reported.emplace_back(n, int(c.files.size()));
    }
    EXPECT_EQ(FilesIn(out()), names);
    EXPECT_EQ(g_calls.files, reported);
    if (c.failed < 0) {
        EXPECT_TRUE(job.Failures().empty()) << job.Failures().front().reason.toStdString();
    } else {
        ASSERT_EQ(job.Failures().size(), 1u);
        EXPECT_EQ(job.Failures()[0].path, job.m_sources[c.failed]);
        EXPECT_TRUE(job.Failures()[0].reason.contains(QLatin1String(kOutOfMemory)))
            << job.Failures()[0].reason.toStdString();
    }
}

TEST(BatchCappedTest, FileBeyondTheMemoryLeftIsWorkedOnAlone)
{
    if (lxtest::kUnderAddressSanitizer)
        GTEST_SKIP() << "an address-space limit cannot be set under AddressSanitizer; this test runs in the plain build";
    for (std::size_t k = 0; k < std::size(kCappedCases); ++k) {
        SCOPED_TRACE(kCappedCases[k].title);
        lxtest::TempDir temp;
        const lxtest::ChildTestRun child = lxtest::RunTestInChild(
            "BatchRunTest.FilesBeyondTheMemoryLeftInChild",
            std::string(kCappedChild) + "=" + std::to_string(k) + " MALLOC_ARENA_MAX=1", temp / "child.txt", 120);
        EXPECT_TRUE(lxtest::ChildPassed(child));
    }
}

// Runs whose step fails on the second of three pictures: that picture is counted failed with
// the kit's own text and nothing is written for it; the first and the last are done.
enum class FailingStep { ResampleRefused, SaveRefused };

struct FailingStepCase {
    const char* title;
    FailingStep step;
    bool rotate;
};

void PrintTo(const FailingStepCase& c, std::ostream* os)
{
    *os << c.title;
}

class FailingStepTest : public BatchRunTest, public ::testing::WithParamInterface<FailingStepCase> {
protected:
    // Arranges for `failing` to fail as the case says; returns the text the kit gives for it.
    QString Arrange(CBatchJob& job, const QString& failing)
    {
        const QString target = QString::fromStdString((out() / "b.png").string());
        CImageEx probe = LoadPicture(failing);
        switch (GetParam().step) {
        case FailingStep::ResampleRefused:
            // A 1 x 1000 picture 1200 wide would be 1.2 million rows high.
            job.m_bResize = 1;
            job.m_bByWidth = 1;
            job.m_nWidth = 1200;
            job.m_nHeight = 1200;
            EXPECT_FALSE(probe.Resample(1200, 1200000, job.m_nResampleMode));
            break;
        case FailingStep::SaveRefused:
            std::filesystem::create_directories(out() / "b.png");
            EXPECT_FALSE(probe.Save(target.toStdString(), CXIMAGE_FORMAT_PNG));
            break;
        }
        return QString::fromUtf8(probe.GetLastError());
    }
};

TEST_P(FailingStepTest, FailsThatFileAloneWithTheKitsText)
{
    const bool tall = GetParam().step == FailingStep::ResampleRefused;
    const QString a = MakePicture(src() / "a.bmp", 40, 30, CXIMAGE_FORMAT_BMP);
    const QString b = MakePicture(src() / "b.bmp", tall ? 1 : 40, tall ? 1000 : 30, CXIMAGE_FORMAT_BMP);
    const QString c = MakePicture(src() / "c.bmp", 40, 30, CXIMAGE_FORMAT_BMP);
    CConvertJob convert;
    CRotateJob rotate;
    CBatchJob& job = GetParam().rotate ? static_cast<CBatchJob&>(rotate) : convert;
    Prepare(job, CXIMAGE_FORMAT_PNG, ".png", kNamingTitle);
    for (const QString& path : {a, b, c}) {
        job.m_sources << path;
        rotate.m_items.push_back({0, 0xFFFFFF, 0.0f, path});
    }
    const QString kitText = Arrange(job, b);
    ASSERT_FALSE(kitText.isEmpty());

    job.m_pfnThreadProc(&job);

    EXPECT_EQ(FilesIn(out()), (QStringList{"a.png", "c.png"}));
    ASSERT_EQ(job.Failures().size(), 1u);
    EXPECT_EQ(job.Failures()[0].path, b);
    EXPECT_EQ(job.Failures()[0].reason, kitText);
    EXPECT_EQ(job.m_bFinished, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Steps, FailingStepTest,
    ::testing::Values(FailingStepCase{"ConvertResampleRefused", FailingStep::ResampleRefused, false},
                      FailingStepCase{"ConvertSaveRefused", FailingStep::SaveRefused, false},
                      FailingStepCase{"RotateResampleRefused", FailingStep::ResampleRefused, true},
                      FailingStepCase{"RotateSaveRefused", FailingStep::SaveRefused, true}),

    [](const auto& info) { return std::string(info.param.title); });

struct RotateCase {
    const char* title;
    BYTE sameForAll;
    float sharedAngle;
    float ownAngle;
    int expectedWidth, expectedHeight;
};

class RotateJobTest : public BatchRunTest, public ::testing::WithParamInterface<RotateCase> {};

TEST_P(RotateJobTest, TurnsByTheChosenAngle)
{
    const RotateCase& c = GetParam();
    CRotateJob job;
    Prepare(job, CXIMAGE_FORMAT_BMP, ".bmp");
    job.m_bSameForAll = c.sameForAll;
    job.m_shared.fAngle = c.sharedAngle;
    job.m_items.push_back({0, 0xFFFFFF, c.ownAngle, MakePicture(src() / "a.bmp", 40, 20, CXIMAGE_FORMAT_BMP)});
    RotateJobThreadProc(&job);
    const CImageEx result = LoadPicture(QString::fromStdString((out() / "NewImage0001.bmp").string()));
    EXPECT_EQ(result.GetWidth(), static_cast<DWORD>(c.expectedWidth));
    EXPECT_EQ(result.GetHeight(), static_cast<DWORD>(c.expectedHeight));
}

INSTANTIATE_TEST_SUITE_P(Angles, RotateJobTest,
                         ::testing::Values(RotateCase{"SharedAngleWins", 1, 90.0f, 0.0f, 20, 40},
                                           RotateCase{"OwnAngle", 0, 0.0f, -90.0f, 20, 40},
                                           RotateCase{"FullTurn", 0, 0.0f, 360.0f, 40, 20},
                                           RotateCase{"TwoTurnsBack", 1, -720.0f, 90.0f, 40, 20}),
                         [](const auto& info) { return std::string(info.param.title); });

TEST_F(BatchRunTest, RotationUsesUpTheNumberOfAPictureThatFailsToLoad)
{
    CRotateJob job;
    Prepare(job, CXIMAGE_FORMAT_BMP, ".bmp");
    for (const char* name : {"a.bmp", "missing.bmp", "c.bmp"}) {
        const QString path = std::string(name) == "missing.bmp" ? src(name) : MakePicture(src() / name, 8, 6, 1);
        job.m_items.push_back({0, 0xFFFFFF, 0.0f, path});
    }
    RotateJobThreadProc(&job);
    EXPECT_EQ(FilesIn(out()), (QStringList{"NewImage0001.bmp", "NewImage0003.bmp"}));
    EXPECT_EQ(g_calls.files, (std::vector<std::pair<int, int>>{{1, 3}, {3, 3}}));
}

TEST_F(BatchRunTest, RotatingClockwiseMovesTheTopLeftToTheTopRight)
{
    CImageEx image;
    ASSERT_TRUE(image.Create(4, 2, 24));
    image.SetPixelColor(0, 1, RGBQUAD{0, 0, 255, 0});   // top-left red (row 1 is the top)
    const std::filesystem::path path = src() / "dot.bmp";
    std::filesystem::create_directories(src());
    ASSERT_TRUE(image.Save(path, CXIMAGE_FORMAT_BMP));
    CRotateJob job;
    Prepare(job, CXIMAGE_FORMAT_BMP, ".bmp");
    job.m_items.push_back({0, 0xFFFFFF, 90.0f, QString::fromStdString(path.string())});
    RotateJobThreadProc(&job);
    const CImageEx turned = LoadPicture(QString::fromStdString((out() / "NewImage0001.bmp").string()));
    ASSERT_EQ(turned.GetWidth(), 2u);
    EXPECT_EQ(turned.GetPixelColor(1, 3).rgbRed, 255);
}

TEST_F(BatchRunTest, TransformTurnsInPlaceAndLeavesNoWorkFile)
{
    const QString jpeg = MakePicture(src() / "photo.jpg", 30, 10, CXIMAGE_FORMAT_JPG);
    const QString icon = src("icon.ico");
    lxtest::WriteFile(icon.toStdString(), "not really an icon");
    CTransformJob job;
    job.m_pfnOnFile = OnFile;
    job.m_nTransform = kTransformRotateRight;
    job.m_sources << jpeg << icon;
    TransformJobThreadProc(&job);
    const CImageEx turned = LoadPicture(jpeg);
    EXPECT_EQ(turned.GetType(), static_cast<DWORD>(CXIMAGE_FORMAT_JPG));
    EXPECT_EQ(turned.GetWidth(), 10u);
    EXPECT_EQ(turned.GetHeight(), 30u);
    EXPECT_EQ(FilesIn(src()), (QStringList{"icon.ico", "photo.jpg"}));
    ASSERT_EQ(job.Failures().size(), 1u);
    EXPECT_EQ(job.Failures()[0].path, icon);
    EXPECT_EQ(g_calls.files, (std::vector<std::pair<int, int>>{{1, 2}}));
}

struct TransformCase {
    const char* title;
    int code;
    kittest::Grid expected;   // rows from the top
};

class TransformJobTest : public BatchRunTest, public ::testing::WithParamInterface<TransformCase> {};

// A 3 x 2 picture of six colours, turned in place by each code.
TEST_P(TransformJobTest, TurnsThePictureInPlace)
{
    const TransformCase& c = GetParam();
    constexpr std::uint32_t A = 0xFF0000, B = 0x00FF00, C = 0x0000FF, D = 0xFFFF00, E = 0x00FFFF, F = 0xFF00FF;
    CImageEx image;
    kittest::Make24(image, {{A, B, C}, {D, E, F}});
    std::filesystem::create_directories(src());
    const QString path = src("six.bmp");
    ASSERT_TRUE(image.Save(path.toStdString(), CXIMAGE_FORMAT_BMP));
    CTransformJob job;
    job.m_nTransform = c.code;
    job.m_sources << path;
    TransformJobThreadProc(&job);
    EXPECT_EQ(kittest::Colours(LoadPicture(path)), c.expected);
    EXPECT_EQ(FilesIn(src()), QStringList{"six.bmp"});
    EXPECT_TRUE(job.Failures().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Codes, TransformJobTest,
    ::testing::Values(TransformCase{"Mirror", kTransformMirror, {{0x0000FF, 0x00FF00, 0xFF0000}, {0xFF00FF, 0x00FFFF, 0xFFFF00}}},
                      TransformCase{"Flip", kTransformFlip, {{0xFFFF00, 0x00FFFF, 0xFF00FF}, {0xFF0000, 0x00FF00, 0x0000FF}}},
                      TransformCase{"RotateRight", kTransformRotateRight,
                                    {{0xFFFF00, 0xFF0000}, {0x00FFFF, 0x00FF00}, {0xFF00FF, 0x0000FF}}},
                      TransformCase{"RotateLeft", kTransformRotateLeft,
                                    {{0x0000FF, 0xFF00FF}, {0x00FF00, 0x00FFFF}, {0xFF0000, 0xFFFF00}}},
                      TransformCase{"Rotate180", kTransformRotate180, {{0xFF00FF, 0x00FFFF, 0xFFFF00}, {0x0000FF, 0x00FF00, 0xFF0000}}},
                      TransformCase{"OtherCodeLeavesIt", 45, {{0xFF0000, 0x00FF00, 0x0000FF}, {0xFFFF00, 0x00FFFF, 0xFF00FF}}}),
    [](const auto& info) { return std::string(info.param.title); });

// Frames are numbered by their place in the selection; one that cannot be loaded uses up
// its number. Pages of different widths tell which frame went where.
TEST_F(BatchRunTest, ExtractedFramesAreNumberedByTheirPlaceInTheSelection)
{
    std::filesystem::create_directories(src());
    const QString pages = src("pages.tif");
    // Made through the shell, not QProcess: Qt starts its child in a way the thread checker
    // does not follow, and it then reports the run's locked ledger as racing.
    ASSERT_TRUE(lxtest::ToolInstalled("convert", "imagemagick"));
    ASSERT_TRUE(lxtest::RunsCleanly("convert -size 10x5 xc:red -size 20x5 xc:green -size 30x5 xc:blue "
                                    "-size 40x5 xc:white -size 50x5 xc:black '" + pages.toStdString() + "'"));
    CExtractFramesJob job;
    Prepare(job, CXIMAGE_FORMAT_BMP, ".bmp");
    job.m_sources << pages;
    job.m_frames = {1, 4, 9, 2};
    ExtractFramesJobThreadProc(&job);
    EXPECT_EQ(FilesIn(out()), (QStringList{"NewImage0001.bmp", "NewImage0002.bmp", "NewImage0004.bmp"}));
    EXPECT_EQ(g_calls.files, (std::vector<std::pair<int, int>>{{1, 4}, {2, 4}, {4, 4}}));
    const std::pair<const char*, DWORD> widths[] = {{"NewImage0001.bmp", 20}, {"NewImage0002.bmp", 50}, {"NewImage0004.bmp", 30}};
    for (const auto& [name, width] : widths)
        EXPECT_EQ(LoadPicture(QString::fromStdString((out() / name).string())).GetWidth(), width) << name;
    EXPECT_EQ(job.Failures().size(), 1u);
}

// Levels are taken from the resized picture: a dull grey ramp comes out resized and spread
// over nearly the whole range.
TEST_F(BatchRunTest, AutomaticLevelsSpreadTheResizedPicture)
{
    CImageEx dull;
    dull.Create(200, 20, 24);
    for (long y = 0; y < 20; ++y)
        for (long x = 0; x < 200; ++x) {
            const BYTE v = static_cast<BYTE>(100 + x / 4);
            dull.SetPixelColor(x, y, RGBQUAD{v, v, v, 0});
        }
    std::filesystem::create_directories(src());
    ASSERT_TRUE(dull.Save(src() / "dull.bmp", CXIMAGE_FORMAT_BMP));
    CAutoLevelsJob job;
    Prepare(job, CXIMAGE_FORMAT_BMP, ".bmp", kNamingTitle);
    job.m_bResize = 1;
    job.m_bByWidth = 1;
    job.m_nWidth = 100;
    job.m_nHeight = 1;
    job.m_nResampleMode = kResampleBilinear;
    job.m_sources << src("dull.bmp");
    AutoLevelsJobThreadProc(&job);
    const CImageEx result = LoadPicture(QString::fromStdString((out() / "dull.bmp").string()));
    ASSERT_EQ(result.GetWidth(), 100u);
    EXPECT_EQ(result.GetHeight(), 10u);
    int low = 255, high = 0;
    for (long x = 0; x < 100; ++x) {
        low = std::min<int>(low, result.GetPixelColor(x, 5).rgbGreen);
        high = std::max<int>(high, result.GetPixelColor(x, 5).rgbGreen);
    }
    EXPECT_LE(low, 10);
    EXPECT_GE(high, 245);
}

struct ShrinkCase {
    const char* title;
    BYTE byWidth;
    int box;
    int expectedWidth, expectedHeight;
};

class JpegShrinkTest : public BatchRunTest, public ::testing::WithParamInterface<ShrinkCase> {};

// A JPEG shrunk to less than half is decoded reduced. The result keeps the size the full
// picture gives (a 1000 x 753 picture decoded at 1/8 is 125 x 95, whose shape rounds the other
// way) and looks like the full picture resampled.
TEST_P(JpegShrinkTest, KeepsTheSizeAndLookOfTheFullPicture)
{
    const ShrinkCase& c = GetParam();
    const QString source = MakePicture(src() / "photo.jpg", 1000, 753, CXIMAGE_FORMAT_JPG);
    CConvertJob job;
    Prepare(job, CXIMAGE_FORMAT_PNG, ".png", kNamingTitle);
    job.m_bResize = 1;
    job.m_bByWidth = c.byWidth;
    job.m_nWidth = c.box;
    job.m_nHeight = c.box;
    job.m_nResampleMode = kResampleBicubic;
    job.m_sources << source;
    ConvertJobThreadProc(&job);
    const CImageEx result = LoadPicture(QString::fromStdString((out() / "photo.png").string()));
    ASSERT_EQ(result.GetWidth(), DWORD(c.expectedWidth));
    ASSERT_EQ(result.GetHeight(), DWORD(c.expectedHeight));

    CImageEx reference = LoadPicture(source);
    ASSERT_TRUE(reference.Resample(c.expectedWidth, c.expectedHeight, kResampleBicubic));
    double difference = 0;
    for (long y = 0; y < c.expectedHeight; ++y)
        for (long x = 0; x < c.expectedWidth; ++x) {
            const RGBQUAD a = result.GetPixelColor(x, y), b = reference.GetPixelColor(x, y);
            difference += std::abs(a.rgbRed - b.rgbRed) + std::abs(a.rgbGreen - b.rgbGreen) + std::abs(a.rgbBlue - b.rgbBlue);
        }
    EXPECT_LT(difference / (3.0 * c.expectedWidth * c.expectedHeight), 3.0);
}

INSTANTIATE_TEST_SUITE_P(Boxes, JpegShrinkTest,
                         ::testing::Values(ShrinkCase{"EighthByWidth", 1, 120, 120, 90},
                                           ShrinkCase{"EighthByHeight", 0, 90, 120, 90},
                                           ShrinkCase{"Half", 1, 400, 400, 301},
                                           ShrinkCase{"NotBelowHalf", 1, 600, 600, 452}),
                         [](const auto& info) { return std::string(info.param.title); });

// Fifty files of different sizes, so that workers finish out of order, with a missing and a
// damaged file among them and, under title naming, sources whose results would share a name.
QStringList MakeMixedSources(const std::filesystem::path& folder)
{
    QStringList sources;
    for (int i = 0; i < 50; ++i) {
        const std::string title = "p" + std::to_string(i);
        const int side = 16 + (i * 37) % 300;
        if (i == 7) {
            sources << QString::fromStdString((folder / "missing.bmp").string());
        } else if (i == 19) {
            sources << MakePicture(folder / "cut.pcx", 300, 200, CXIMAGE_FORMAT_PCX);
            std::filesystem::resize_file(folder / "cut.pcx", 900);
        } else if (i % 10 == 3) {
            // The same title as the file before it.
            const std::string before = "p" + std::to_string(i - 1);
            sources << MakePicture(folder / (before + ".png"), side, side / 2 + 1, CXIMAGE_FORMAT_PNG);
        } else {
            sources << MakePicture(folder / (title + ".bmp"), side, side * 2 / 3 + 1, CXIMAGE_FORMAT_BMP);
        }
    }
    return sources;
}

struct WorkersCase {
    const char* title;
    int naming;
};

class BatchWorkersTest : public BatchRunTest, public ::testing::WithParamInterface<WorkersCase> {
protected:
    struct Outcome {
        std::vector<std::pair<int, int>> files;
        std::vector<std::string> failures;
        std::map<QString, std::string> outputs;   // name -> bytes
    };

    // Shrinks the sources into `folder` on `workers` workers, reporting to `onFile` (and to
    // `onStart` and `onRows` when given).
    Outcome Run(const QStringList& sources, int workers, const std::filesystem::path& folder,
                BatchFileProc onFile = OnFile, BatchFileStartProc onStart = nullptr, ImageProgressProc onRows = nullptr)
    {
        g_calls = {};
        std::filesystem::create_directories(folder);
        CConvertJob job;
        Prepare(job, CXIMAGE_FORMAT_PNG, ".png", GetParam().naming);
        job.m_pfnOnFile = onFile;
        job.m_pfnOnFileStart = onStart;
        job.m_pfnOnRows = onRows;
        job.m_strFolder = QString::fromStdString(folder.string());
        job.m_bResize = 1;
        job.m_bByWidth = 1;
        job.m_nWidth = 64;
        job.m_nHeight = 1;
        job.m_nWorkers = workers;
        job.m_sources = sources;
        s_running = &job;
        ConvertJobThreadProc(&job);
        s_running = nullptr;
        Outcome outcome{g_calls.files, {}, {}};
        for (const BatchFailure& failure : job.Failures())
            outcome.failures.push_back(failure.path.toStdString());
        for (const QString& name : FilesIn(folder))
            outcome.outputs[name] = lxtest::ReadFile(folder / name.toStdString());
        return outcome;
    }

    static inline CConvertJob* s_running = nullptr;
    static inline std::filesystem::path s_cancelReturned;
};

TEST_P(BatchWorkersTest, FourWorkersWriteAndReportWhatOneWorkerDoes)
{
    const QStringList sources = MakeMixedSources(src());
    const Outcome one = Run(sources, 1, dir.path() / "one");
    const Outcome four = Run(sources, 4, dir.path() / "four");
    EXPECT_GE(one.outputs.size(), 40u);
    EXPECT_EQ(four.files, one.files);
    EXPECT_EQ(four.failures, one.failures);
    ASSERT_EQ(four.outputs.size(), one.outputs.size());
    for (const auto& [name, bytes] : one.outputs)
        EXPECT_TRUE(four.outputs.count(name) && four.outputs.at(name) == bytes) << name.toStdString();
}

// The names of the files of a folder opened since the watch began, in order.
class OpenedFiles {
public:
    explicit OpenedFiles(const std::filesystem::path& folder) : m_fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        EXPECT_GE(inotify_add_watch(m_fd, folder.c_str(), IN_OPEN), 0) << folder;
    }
    ~OpenedFiles() { ::close(m_fd); }
    OpenedFiles(const OpenedFiles&) = delete;
    OpenedFiles& operator=(const OpenedFiles&) = delete;

    std::vector<std::string> Take() const
    {
        std::vector<std::string> names;
        alignas(inotify_event) char buffer[64 * 1024];
        for (ssize_t got; (got = ::read(m_fd, buffer, sizeof buffer)) > 0;)
            for (const char* p = buffer; p < buffer + got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(p);
                if (event->len)
                    names.emplace_back(event->name);
                p += sizeof(inotify_event) + event->len;
            }
        return names;
    }

private:
    const int m_fd;
};

// A cancel from the per-file callback, after ten files: the workers stop after their current
// step, and every file written is whole and the same as a full run writes under that name. How
// far the workers got before the report of the tenth file arrived is the scheduler's to say,
// but once the cancel has returned no file begins: only the four files the workers held may
// still be opened.
TEST_P(BatchWorkersTest, CancelMidRunLeavesOnlyWholeFiles)
{
    const QStringList sources = MakeMixedSources(src());
    const Outcome full = Run(sources, 1, dir.path() / "full");
    s_cancelReturned = src() / "cancel-returned";
    std::ofstream(s_cancelReturned).put('\n');
    const OpenedFiles opened(src());
    const Outcome cut = Run(sources, 4, out(), [](int index, int total, const char* path) {
        OnFile(index, total, path);
        if (g_calls.files.size() == 10) {
            s_running->CancelRun();
            std::ifstream(s_cancelReturned).get();
        }
    });
    const std::vector<std::string> names = opened.Take();
    const auto cancelReturned = std::find(names.begin(), names.end(), "cancel-returned");
    ASSERT_NE(cancelReturned, names.end());
    const std::set<std::string> openedAfter(std::next(cancelReturned), names.end());
    EXPECT_LE(openedAfter.size(), 4u) << "files begun after the cancel returned: " << openedAfter.size();
    // Under title naming one of the first ten results is refused: it would replace another.
    EXPECT_GE(cut.outputs.size(), 9u);
    for (const auto& [name, bytes] : cut.outputs)
        EXPECT_TRUE(full.outputs.count(name) && full.outputs.at(name) == bytes) << name.toStdString();
    for (std::size_t i = 1; i < cut.files.size(); ++i)
        EXPECT_LE(cut.files[i - 1].first, cut.files[i].first);
}

// The reports of a run in the order they reached the job: "start NAME", "rows", "file NAME".
std::vector<std::string> g_events;

std::string FileName(const char* path)
{
    return std::filesystem::path(path).filename().string();
}

// Each file is started once, in list order, whether it then loads or not, and before its own
// rows and its file report, however many workers run: a progress display that shows the file
// started shows the one whose rows follow. Every file done brings rows, from its load on, also
// one a worker finished before the files ahead of it.
TEST_P(BatchWorkersTest, EachFileStartsInListOrderBeforeItsRowsAndItsReport)
{
    const QStringList sources = MakeMixedSources(src());
    std::vector<std::string> started;
    for (const QString& source : sources)
        started.push_back("start " + FileName(source.toUtf8().constData()));
    for (int workers : {1, 4}) {
        SCOPED_TRACE(workers);
        g_events.clear();
        Run(
            sources, workers, dir.path() / ("w" + std::to_string(workers)),
            [](int, int, const char* path) { g_events.push_back("file " + FileName(path)); },
            [](const char* path) { g_events.push_back("start " + FileName(path)); },
            [](int, int) {
                g_events.emplace_back("rows");
                return 0;
            });
        std::vector<std::string> starts;
        std::string current;
        int rows = 0;
        for (const std::string& event : g_events) {
            if (event.rfind("start ", 0) == 0) {
                starts.push_back(event);
                current = event.substr(6);
                rows = 0;
            } else if (event == "rows") {
                ++rows;
                EXPECT_FALSE(current.empty()) << "rows before any file started";
            } else {
                EXPECT_EQ(event.substr(5), current) << "a file reported while another was shown";
                EXPECT_GT(rows, 0) << current << " was reported without rows";
            }
        }
        EXPECT_EQ(starts, started);
    }
}

INSTANTIATE_TEST_SUITE_P(Namings, BatchWorkersTest,
                         ::testing::Values(WorkersCase{"Numbered", kNamingNumbered}, WorkersCase{"Title", kNamingTitle}),
                         [](const auto& info) { return std::string(info.param.title); });

} // namespace
