#include "batch/BatchRun.h"
#include "batch/ConvertJob.h"
#include "batch/dialogs/BatchProgressDlg.h"

#include "BatchFixtures.h"
#include "support/TempDir.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFontInfo>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <map>
#include <set>
#include <thread>

using batchtest::FilesIn;
using batchtest::LoadPicture;
using batchtest::MakePicture;
using batchtest::WriteBmpResizedTo;

namespace {

TEST(BatchProgressDlgTest, JobWithNoSourcesShowsItsTitleAndClosesByItself)
{
    CConvertJob job;
    CBatchProgressDlg dialog(&job);
    dialog.DoModal();
    EXPECT_EQ(dialog.Title()->text(), QStringLiteral("Convert Images"));
    EXPECT_EQ(job.m_bFinished, 1);
    EXPECT_EQ(dialog.FileBar()->value(), 0);
}

TEST(BatchProgressDlgTest, HeadingIsInTheInterfaceFontWithItsChineseGlyphs)
{
    // The dialogs' face as the program maps it at start-up.
    QFont::insertSubstitution(QStringLiteral("宋体"), QStringLiteral("Noto Serif CJK SC"));
    CConvertJob job;
    job.m_strTitle = QStringLiteral("转换图片 Convert");
    CBatchProgressDlg dialog(&job);
    dialog.DoModal();
    const QFontInfo heading(dialog.Title()->font());
    EXPECT_EQ(heading.family(), QStringLiteral("Noto Sans CJK SC"));
    EXPECT_NE(QFontInfo(dialog.font()).family(), heading.family());
    EXPECT_TRUE(QFontMetrics(dialog.Title()->font()).inFont(QChar(0x8F6C)));
    QFont::removeSubstitutions(QStringLiteral("宋体"));
}

// The row report the thread procedure below makes, as a job's worker does.
int g_rowsDone = 0;
int g_rowsTotal = 0;

TEST(BatchProgressDlgTest, RowReportsAreThinnedToEveryFiftiethAndTheLastRow)
{
    struct Case {
        int done, total, expected;
    };
    // The bar starts at 0; each case shows whether the report moved it.
    const Case cases[] = {{0, 100, 0}, {49, 100, 0}, {50, 100, 50}, {99, 100, 99}, {-5, 100, 0}, {100, 300, 33}};
    for (const Case& c : cases) {
        CConvertJob job;
        CBatchProgressDlg dialog(&job);
        dialog.RowBar()->setValue(0);
        g_rowsDone = c.done;
        g_rowsTotal = c.total;
        // One row report, then the end, which closes the dialog.
        job.m_pfnThreadProc = [](CBatchJob*) {
            BatchRowProgressCallback(g_rowsDone, g_rowsTotal);
            BatchEndCallback();
        };
        dialog.DoModal();
        EXPECT_EQ(dialog.RowBar()->value(), c.expected) << c.done << "/" << c.total;
    }
}

TEST(BatchProgressDlgTest, EscapeAndEnterDoNotCloseTheDialog)
{
    CConvertJob job;
    job.m_pfnThreadProc = [](CBatchJob*) {};
    CBatchProgressDlg dialog(&job);
    bool stillOpen = false;
    QTimer::singleShot(0, &dialog, [&] {
        for (int key : {Qt::Key_Escape, Qt::Key_Return}) {
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
            QCoreApplication::sendEvent(&dialog, &press);
        }
        stillOpen = dialog.isVisible();
        dialog.OnCancel();
    });
    dialog.DoModal();
    EXPECT_TRUE(stillOpen);
}

TEST(BatchProgressDlgTest, CancelStopsWithinARowAndLeavesOnlyWholeFiles)
{
    lxtest::TempDir dir;
    CConvertJob job;
    for (int i = 0; i < 4; ++i)
        job.m_sources << MakePicture(dir / ("big" + std::to_string(i) + ".bmp"), 2400, 1800, CXIMAGE_FORMAT_BMP);
    const auto out = dir / "out";
    WriteBmpResizedTo(job, out, 6000);
    job.m_nResampleMode = kResampleLanczos;

    CBatchProgressDlg dialog(&job);
    // Cancel as soon as the first picture's resample has begun: its rows start over after
    // those of its decode.
    int highest = 0;
    QObject::connect(dialog.RowBar(), &QProgressBar::valueChanged, &dialog, [&](int value) {
        if (value > 0 && value < highest)
            dialog.OnCancel();
        highest = std::max(highest, value);
    });
    dialog.DoModal();
    EXPECT_EQ(job.m_bFinished, 1);
    EXPECT_TRUE(FilesIn(out).isEmpty());
    EXPECT_EQ(dialog.FileBar()->value(), 0);
    EXPECT_EQ(dialog.Counter()->text(), QStringLiteral("0 / 4"));
}

// A worker stuck in a slow read: it ends only when the window's own timer lets it. Cancel
// must keep events flowing while it waits, or neither would ever finish.
std::atomic<bool> g_released{false};

TEST(BatchProgressDlgTest, CancelWaitsForASlowWorkerWithTheWindowAlive)
{
    CConvertJob job;
    g_released = false;
    job.m_pfnThreadProc = [](CBatchJob*) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!g_released && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    };
    CBatchProgressDlg dialog(&job);
    bool releasedByTheWindow = false;
    bool cancelOffWhileWaiting = false;
    QTimer::singleShot(0, &dialog, [&] {
        QTimer::singleShot(200, &dialog, [&] {
            cancelOffWhileWaiting = !dialog.CancelButton()->isEnabled();
            releasedByTheWindow = true;
            g_released = true;
        });
        dialog.CancelButton()->click();
    });
    const auto start = std::chrono::steady_clock::now();
    dialog.DoModal();
    EXPECT_TRUE(releasedByTheWindow) << "the window froze while it waited";
    EXPECT_TRUE(cancelOffWhileWaiting);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

// Which file of the run waits for the test to look at the dialog, and when: before its load
// or between its load and its save.
struct Hold {
    int file = 1;
    bool afterLoad = false;
};
Hold g_hold;
std::shared_future<void> g_heldFileGo;
std::atomic<bool> g_fileHeld{false};

void WaitForTheTest()
{
    g_fileHeld = true;
    if (g_heldFileGo.wait_for(std::chrono::seconds(60)) != std::future_status::ready)
        ADD_FAILURE() << "the test never let the held file go";
}

// The convert job's shrink, with one file held as g_hold says.
void HeldFileThreadProc(CBatchJob* job)
{
    CBatchRun run(*job);
    run.ForEach(job->m_sources, BatchNumbering::kLoadedCount, [job](CBatchItem& item) {
        const bool held = item.Index() == g_hold.file;
        if (held && !g_hold.afterLoad)
            WaitForTheTest();
        CImageEx& image = item.NewImage();
        if (!item.Load(image))
            return;
        if (held && g_hold.afterLoad)
            WaitForTheTest();
        if (item.Check(job->ApplyOutputOptions(image), image))
            item.SaveOutput(image);
    });
}

// Runs the dialog's job (whose procedure is HeldFileThreadProc) with g_hold's file held, and
// calls `look` from the dialog's own event loop until it returns true or 20 s have passed
// (`expired`: its last call), then lets the file go.
void RunHoldingAFile(CBatchProgressDlg& dialog, Hold hold, const std::function<bool(bool expired)>& look)
{
    g_hold = hold;
    std::promise<void> go;
    g_heldFileGo = go.get_future().share();
    g_fileHeld = false;
    QTimer timer;
    const QDeadlineTimer deadline(20000);
    QObject::connect(&timer, &QTimer::timeout, &dialog, [&] {
        const bool expired = deadline.hasExpired();
        if (!look(expired) && !expired)
            return;
        timer.stop();
        go.set_value();
    });
    timer.start(5);
    dialog.DoModal();
}

// While the second file is worked on, the dialog names it and its rows start from nothing,
// with the first file counted; on every worker count, whatever the workers after it have done
// (they cannot save before the held file has loaded, which settles their numbers).
TEST(BatchProgressDlgTest, ShowsTheFileBeingWorkedOnWithItsOwnRows)
{
    lxtest::TempDir dir;
    QStringList sources;
    for (const char* name : {"small.bmp", "large.bmp", "third.bmp"})
        sources << MakePicture(dir / std::string(name), 60, 400, CXIMAGE_FORMAT_BMP);
    for (int workers : {1, 2, 3}) {
        SCOPED_TRACE(workers);
        const auto out = dir / ("out" + std::to_string(workers));
        CConvertJob job;
        job.m_sources = sources;
        WriteBmpResizedTo(job, out, 30);
        job.m_nWorkers = workers;
        job.m_pfnThreadProc = HeldFileThreadProc;

        CBatchProgressDlg dialog(&job);
        int firstFileRows = 0;
        QObject::connect(dialog.RowBar(), &QProgressBar::valueChanged, &dialog,
                         [&](int value) { firstFileRows = std::max(firstFileRows, value); });
        bool shown = false;
        QString counter;
        int rows = -1, files = -1;
        RunHoldingAFile(dialog, {1, false}, [&](bool expired) {
            shown = g_fileHeld && dialog.PathEdit()->toPlainText() == sources[1];
            if (!shown && !expired)
                return false;
            rows = dialog.RowBar()->value();
            counter = dialog.Counter()->text();
            files = dialog.FileBar()->value();
            return true;
        });
        EXPECT_GT(firstFileRows, 0) << "the first file's rows were never shown";
        EXPECT_TRUE(shown) << "the dialog never named the held second file";
        EXPECT_EQ(rows, 0);
        EXPECT_EQ(counter, QStringLiteral("1 / 3"));
        EXPECT_EQ(files, 33);
        EXPECT_EQ(dialog.Counter()->text(), QStringLiteral("3 / 3"));
        EXPECT_EQ(FilesIn(out).size(), 3);
    }
}

// The first file held between its load and its save, as a large photo's long save keeps its
// worker: the other workers go through the rest, and the counter and the files bar keep up
// with the files they write, while the dialog still names the first.
TEST(BatchProgressDlgTest, CounterKeepsUpWithTheFilesWrittenBehindALongOne)
{
    lxtest::TempDir dir;
    QStringList sources;
    for (int i = 0; i < 6; ++i)
        sources << MakePicture(dir / ("p" + std::to_string(i) + ".bmp"), 60, 40, CXIMAGE_FORMAT_BMP);
    const auto out = dir / "out";
    CConvertJob job;
    job.m_sources = sources;
    WriteBmpResizedTo(job, out, 30);
    job.m_nWorkers = 3;
    job.m_pfnThreadProc = HeldFileThreadProc;

    CBatchProgressDlg dialog(&job);
    qsizetype written = 0;
    QString counter, shown;
    int files = -1;
    RunHoldingAFile(dialog, {0, true}, [&](bool) {
        // The files already written, then what the dialog says of them.
        written = FilesIn(out).size();
        counter = dialog.Counter()->text();
        shown = dialog.PathEdit()->toPlainText();
        files = dialog.FileBar()->value();
        return g_fileHeld && written == 5 && counter == QStringLiteral("5 / 6");
    });
    EXPECT_EQ(written, 5) << "the other workers did not write the other five files";
    EXPECT_EQ(counter, QStringLiteral("5 / 6")) << "with five files written the counter fell behind";
    EXPECT_EQ(files, 83);
    EXPECT_EQ(shown, sources[0]);
    EXPECT_EQ(dialog.Counter()->text(), QStringLiteral("6 / 6"));
    EXPECT_EQ(FilesIn(out).size(), 6);
}

// Large photos converted to PNG without a resize on several workers: while the dialog names a
// photo, the per-picture bar goes through the rows of its decode, also for a photo decoded
// while the one before it was still shown, and then through the rows of its save, so the
// dialog never stands still at the end of the decode while the save goes on.
TEST(BatchProgressDlgTest, RowBarFollowsTheDecodeAndTheSaveOfEveryPhotoItNames)
{
    lxtest::TempDir dir;
    QStringList photos{MakePicture(dir / "one.jpg", 2400, 1600, CXIMAGE_FORMAT_JPG)};
    for (const char* name : {"two.jpg", "three.jpg"}) {
        std::filesystem::copy_file(dir / "one.jpg", dir / name);
        photos << QString::fromStdString((dir / name).string());
    }
    const auto out = dir / "out";
    std::filesystem::create_directories(out);
    CConvertJob job;
    job.m_sources = photos;
    job.m_nFormat = CXIMAGE_FORMAT_PNG;
    job.m_strExtension = QStringLiteral(".png");
    job.m_strFolder = QString::fromStdString(out.string());
    job.m_nWorkers = 3;

    CBatchProgressDlg dialog(&job);
    // For each photo named: whether the bar has neared the end of its decode, and the bar's
    // values below that since then.
    constexpr int kDecodeEnd = 90;
    std::map<QString, std::pair<bool, std::set<int>>> seen;
    QObject::connect(dialog.RowBar(), &QProgressBar::valueChanged, &dialog, [&](int value) {
        auto& [decoded, saveRows] = seen[dialog.PathEdit()->toPlainText()];
        if (value >= kDecodeEnd)
            decoded = true;
        else if (decoded && value > 0)
            saveRows.insert(value);
    });
    dialog.DoModal();

    EXPECT_EQ(FilesIn(out).size(), 3);
    for (const QString& photo : photos) {
        EXPECT_TRUE(seen[photo].first) << "the bar never went through the decode of " << photo.toStdString();
        EXPECT_GE(seen[photo].second.size(), 10u) << "the bar stood still through the save of " << photo.toStdString();
    }
}

} // namespace
