/*
 * Tests the folder lister. ReadFolderEntries gathers a folder's names and folder flags, and a
 * CFolderLister built from those entries and a target object lists them with the given number of
 * threads. The test waits for the lister to finish, takes its records and checks which entries
 * became records. The end of a run is posted to the target as a message carrying the run's
 * generation, which DoneCounter records once the event loop runs.
 */
#include "browser/core/FolderLister.h"

#include "ThumbTestImages.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <sys/stat.h>

namespace {

// The lister posts this id through msgDone, and DoneCounter matches the same id, so the two must
// agree.
constexpr UINT kListingDone = WM_APP + 3;

class DoneCounter : public QObject {
public:
    // The wParam of each done message, in arrival order, to compare with Generation() of the runs.
    std::vector<WPARAM> generations;
    bool event(QEvent* e) override
    {
        if (e->type() == CWndMessageEvent::Type() && static_cast<CWndMessageEvent*>(e)->message == kListingDone)
            generations.push_back(static_cast<CWndMessageEvent*>(e)->wParam);
        return QObject::event(e);
    }
};

// Builds params that post the done message to c, so the same folder can be listed with one thread
// or with several.
CFolderLister::Params ParamsFor(DoneCounter& c, int threads)
{
    CFolderLister::Params p;
    p.target = GetSafeHwnd(&c);
    p.msgDone = kListingDone;
    p.threads = threads;
    return p;
}

// Ends in a slash because each record path is expected to be this prefix plus the name, as in dir
// + "/a.jpg".
QString FolderPath(const lxtest::TempDir& dir) { return QString::fromStdString(dir.path().string()) + '/'; }

TEST(FolderListerTest, RecordsInNameOrderForFoldersAndPicturesOnly)
{
    lxtest::TempDir dir;
    std::filesystem::create_directory(dir / "sub ");
    ASSERT_TRUE(lxtest::WritePicture(dir / "a.jpg", 800, 600, RGBQUAD{0, 0, 255, 0}));
    ASSERT_TRUE(lxtest::WritePicture(dir / "b.JPG", 40, 30, RGBQUAD{0, 255, 0, 0}));
    ASSERT_TRUE(lxtest::WritePicture(dir / "C.png", 20, 10, RGBQUAD{255, 0, 0, 0}));
    ASSERT_TRUE(lxtest::WritePicture(dir / ".h.jpg", 20, 20, RGBQUAD{255, 0, 0, 0}));
    lxtest::WriteFile(dir / "notes.txt", "text");
    ASSERT_EQ(mkfifo((dir / "p.jpg").c_str(), 0600), 0);

    struct Expect {
        const char* name;   // null: an entry the lists leave out
        BOOL folder;
        BYTE format;
        int width, height;
    };
    // Rows match entries.names index for index: the text file keeps its slot as a null record
    // instead of being dropped.
    const Expect expected[] = {
        {"C.png", 0, CXIMAGE_FORMAT_PNG, 20, 10},
        {"a.jpg", 0, CXIMAGE_FORMAT_JPG, 800, 600},
        {"b.JPG", 0, CXIMAGE_FORMAT_JPG, 40, 30},
        {nullptr, 0, 0, 0, 0},   // notes.txt
        {"sub ", 1, FILEITEM_FOLDER_FORMAT, 0, 0},
    };
    const FolderEntries entries = ReadFolderEntries(FolderPath(dir));
    EXPECT_TRUE(entries.readable);
    EXPECT_EQ(entries.names, (std::vector<QString>{"C.png", "a.jpg", "b.JPG", "notes.txt", "sub "}));
    EXPECT_EQ(entries.isFolder, (std::vector<bool>{false, false, false, false, true}));
    // The same rows are expected for one and for four threads, so each record must land at its
    // entry's index whichever thread read it.
    for (int threads : {1, 4}) {
        DoneCounter done;
        CFolderLister lister(ParamsFor(done, threads), FolderPath(dir), entries);
        ASSERT_TRUE(lister.Start());
        ASSERT_TRUE(lister.WaitFinished(20000));
        auto got = lister.TakeRecords();
        ASSERT_EQ(got.size(), std::size(expected)) << threads;
        for (std::size_t i = 0; i < got.size(); ++i) {
            const Expect& e = expected[i];
            if (!e.name) {
                EXPECT_EQ(got[i], nullptr) << i;
                continue;
            }
            ASSERT_NE(got[i], nullptr) << i;
            EXPECT_EQ(got[i]->m_strName, e.name);
            EXPECT_EQ(got[i]->m_strPath, FolderPath(dir) + e.name);
            EXPECT_EQ(got[i]->m_bFolder, e.folder) << e.name;
            EXPECT_EQ(got[i]->m_nFormat, e.format) << e.name;
            EXPECT_EQ(got[i]->m_nWidth, e.width) << e.name;
            EXPECT_EQ(got[i]->m_nHeight, e.height) << e.name;
            EXPECT_FALSE(got[i]->m_strType.isEmpty()) << e.name;
        }
        // The done message arrives only through the event loop, so it is delivered before checking
        // that this run posted exactly once.
        QCoreApplication::processEvents();
        EXPECT_EQ(done.generations, std::vector<WPARAM>{lister.Generation()});
    }
}

TEST(FolderListerTest, MissingFolderEndsEmptyAndStopEndsAtOnce)
{
    DoneCounter done;
    // Holds the missing folder's generation, which must match the first done message received.
    WPARAM missingRun = 0;
    {
        const FolderEntries none = ReadFolderEntries("/nonexistent/folder/");
        EXPECT_FALSE(none.readable);
        EXPECT_TRUE(none.names.empty());
        CFolderLister missing(ParamsFor(done, 2), "/nonexistent/folder/", none);
        ASSERT_TRUE(missing.Start());
        missingRun = missing.Generation();
        ASSERT_TRUE(missing.WaitFinished(20000));
        EXPECT_TRUE(missing.TakeRecords().empty());
    }
    lxtest::TempDir dir;
    for (int i = 0; i < 400; ++i)
        ASSERT_TRUE(lxtest::WritePicture(dir / ("p" + std::to_string(i) + ".bmp"), 8, 6, RGBQUAD{BYTE(i), 0, 0, 0}));
    {
        CFolderLister stopped(ParamsFor(done, 4), FolderPath(dir), ReadFolderEntries(FolderPath(dir)));
        ASSERT_TRUE(stopped.Start());
        // Stopping right after Start leaves the lister finished at once, possibly with fewer than
        // all 400 records.
        stopped.Stop();
        EXPECT_TRUE(stopped.IsFinished());
        EXPECT_LE(stopped.TakeRecords().size(), 400u);
    }
    CFolderLister never(ParamsFor(done, 4), FolderPath(dir), ReadFolderEntries(FolderPath(dir)));
    // Stopping a lister that never started does not mark it finished and posts no done message.
    never.Stop();
    EXPECT_FALSE(never.IsFinished());
    QCoreApplication::processEvents();
    // The missing folder's run announced its end; the lister never started announced nothing.
    ASSERT_FALSE(done.generations.empty());
    EXPECT_EQ(done.generations.front(), missingRun);
    EXPECT_EQ(std::count(done.generations.begin(), done.generations.end(), WPARAM(0)), 0);
}

} // namespace
