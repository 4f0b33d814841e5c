#include "batch/ConvertJob.h"
#include "batch/dialogs/BatchProgressDlg.h"

#include "BatchFixtures.h"
#include "support/TempDir.h"

#include <QCoreApplication>
#include <QFontInfo>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using batchtest::FilesIn;
using batchtest::LoadPicture;
using batchtest::MakePicture;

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
    std::filesystem::create_directories(out);
    job.m_nFormat = CXIMAGE_FORMAT_BMP;
    job.m_strExtension = QStringLiteral(".bmp");
    job.m_strFolder = QString::fromStdString(out.string());
    job.m_bResize = 1;
    job.m_bByWidth = 1;
    job.m_nWidth = 6000;
    job.m_nHeight = 1;
    job.m_nResampleMode = kResampleLanczos;

    CBatchProgressDlg dialog(&job);
    // Cancel as soon as the first rows of the first picture are reported.
    QObject::connect(dialog.RowBar(), &QProgressBar::valueChanged, &dialog, [&](int value) {
        if (value > 0)
            dialog.OnCancel();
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

} // namespace
