#include "browser/ThumbListCtrl.h"

#include "core/ThumbTestImages.h"
#include "platform/gdi/ClientDC.h"
#include "support/EventLoopWait.h"
#include "support/LargeFiles.h"
#include "support/OwnTime.h"
#include "support/Sanitizers.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QToolTip>

#include <functional>

#include <sys/stat.h>

namespace {

// Orders folders first, then by type, as the browser's list does through its type column.
class TypeSortedList : public CThumbListCtrl {
public:
    using CThumbListCtrl::EnlargedItemRect;
    using CThumbListCtrl::OnToolTip;
    int completes = 0;
    QString tip;
    BOOL GetItemTipText(int, QString* text) override
    {
        *text = tip;
        return !tip.isEmpty();
    }
protected:
    int OnCompareItems(LPARAM a, LPARAM b, int) override
    {
        const auto* x = reinterpret_cast<const CFileItem*>(a);
        const auto* y = reinterpret_cast<const CFileItem*>(b);
        if (x->m_bFolder != y->m_bFolder)
            return x->m_bFolder ? -1 : 1;
        return x->m_strType.compare(y->m_strType);
    }
    bool event(QEvent* e) override
    {
        if (e->type() == CWndMessageEvent::Type()
            && static_cast<CWndMessageEvent*>(e)->message == MsgCompletePreparing())
            ++completes;
        return CThumbListCtrl::event(e);
    }
};

// How long a large folder may take to list, read or prepare on a busy machine.
constexpr std::chrono::seconds kListWait(60);

struct ListFixture {
    QWidget parent;
    TypeSortedList list;
    ListFixture()
    {
        list.Create(LVS_ICON, RECT{0, 0, 600, 400}, &parent, 1);
        list.CreateImageLists();
    }
    // A large folder's records come from the event loop; the worker starts with them.
    bool WaitListed() { return lxtest::ProcessEventsUntil([this] { return !list.IsListing(); }, kListWait); }
    // Files added or refreshed are read in the background.
    bool WaitRead() { return lxtest::ProcessEventsUntil([this] { return !list.IsReading(); }, kListWait); }
    bool WaitPrepared()
    {
        return lxtest::ProcessEventsUntil([this] { return list.IsPrepared() && !list.IsRunning(); }, kListWait);
    }
};

QString Q(const std::filesystem::path& p) { return QString::fromStdString(p.string()); }

TEST(ThumbListCtrlTest, ListsFoldersAndPicturesOnlyThenAddsAndRefreshes)
{
    lxtest::TempDir dir;
    std::filesystem::create_directory(dir / "sub ");
    ASSERT_TRUE(lxtest::WritePicture(dir / "a.jpg", 800, 600, RGBQUAD{0, 0, 255, 0}));
    ASSERT_TRUE(lxtest::WritePicture(dir / "b.JPG", 40, 30, RGBQUAD{0, 255, 0, 0}));
    ASSERT_TRUE(lxtest::WritePicture(dir / "C.png", 20, 20, RGBQUAD{255, 0, 0, 0}));
    ASSERT_TRUE(lxtest::WritePicture(dir / ".h.jpg", 20, 20, RGBQUAD{255, 0, 0, 0}));
    lxtest::WriteFile(dir / "notes.txt", "text");
    ASSERT_EQ(mkfifo((dir / "p.jpg").c_str(), 0600), 0);

    ListFixture f;
    f.list.FillFolder(Q(dir.path()));
    ASSERT_TRUE(f.WaitPrepared());
    struct Expect {
        const char* name;
        BYTE format;
        int thumbW, thumbH;
    };
    const Expect expected[] = {
        {"sub ", FILEITEM_FOLDER_FORMAT, 120, 90},
        {"a.jpg", CXIMAGE_FORMAT_JPG, 120, 90},
        {"b.JPG", CXIMAGE_FORMAT_JPG, 40, 30},
        {"C.png", CXIMAGE_FORMAT_PNG, 20, 20},
    };
    ASSERT_EQ(f.list.GetItemCount(), 4);
    for (int i = 0; i < 4; ++i) {
        const CFileItem* item = f.list.GetRecord(i);
        EXPECT_EQ(item->m_strName, expected[i].name) << i;
        EXPECT_EQ(item->m_nFormat, expected[i].format) << i;
        EXPECT_EQ(item->m_bThumbReady, 1) << i;
        EXPECT_EQ(item->m_nThumbWidth, expected[i].thumbW) << i;
        EXPECT_EQ(item->m_nThumbHeight, expected[i].thumbH) << i;
    }
    EXPECT_EQ(f.list.GetItemState(0, LVIS_SELECTED), LVIS_SELECTED);
    EXPECT_EQ(f.list.completes, 1);

    // A text file is accepted with format 255, no thumbnail and its ready flag; a pipe is not.
    const int added = f.list.AddFile(Q(dir / "notes.txt"));
    ASSERT_EQ(added, 4);
    ASSERT_TRUE(f.WaitRead());
    EXPECT_EQ(f.list.GetRecord(added)->m_nFormat, FILEITEM_FOLDER_FORMAT);
    EXPECT_EQ(f.list.GetRecord(added)->m_bThumbReady, 1);
    EXPECT_FALSE(f.list.GetRecord(added)->m_thumb.IsValid());
    EXPECT_EQ(f.list.AddFile(Q(dir / "p.jpg")), -1);
    EXPECT_EQ(f.list.AddFile(Q(dir / "gone.jpg")), -1);

    // Refreshing follows the exact path: "c.png" names no item.
    ASSERT_TRUE(lxtest::WritePicture(dir / "C.png", 300, 100, RGBQUAD{255, 0, 0, 0}));
    f.list.RereadFile(Q(dir / "c.png"));
    EXPECT_FALSE(f.list.IsReading());
    EXPECT_EQ(f.list.GetRecord(3)->m_nWidth, 20);
    f.list.RereadFile(Q(dir / "C.png"));
    ASSERT_TRUE(f.WaitRead());
    EXPECT_EQ(f.list.GetRecord(3)->m_nWidth, 300);
    EXPECT_EQ(f.list.GetRecord(3)->m_nThumbWidth, 120);
    EXPECT_EQ(f.list.GetRecord(3)->m_nThumbHeight, 40);
}

TEST(ThumbListCtrlTest, SwitchingFoldersAndBoxesWhileWorkersRun)
{
    lxtest::TempDir a, b;
    for (int i = 0; i < 2000; ++i) {
        const std::string name = "p" + std::to_string(10000 + i) + ".bmp";
        ASSERT_TRUE(lxtest::WritePicture(a / name, 16, 12, RGBQUAD{BYTE(i), 0, 0, 0}));
        std::filesystem::copy_file(a / name, b / name);
    }
    ListFixture f;
    for (int round = 0; round < 5; ++round) {
        f.list.FillFolder(Q((round % 2 ? b : a).path()));
        QApplication::processEvents();
    }
    ASSERT_TRUE(f.WaitPrepared());
    // Growing the box starts the rebuild; a second change stops it and starts its own.
    f.list.SetThumbnailSize(160, 120, TRUE);
    QApplication::processEvents();
    f.list.SetThumbnailSize(200, 150, TRUE);
    ASSERT_TRUE(f.WaitPrepared());
    EXPECT_EQ(f.list.GetFolder(), Q(a.path()));
    ASSERT_EQ(f.list.GetItemCount(), 2000);
    for (int i = 0; i < 2000; ++i) {
        ASSERT_EQ(f.list.GetRecord(i)->m_bThumbReady, 1) << i;
        ASSERT_TRUE(f.list.GetRecord(i)->m_thumb.IsValid()) << i;
    }
    // Shrinking keeps the pictures; a change while preparing is refused.
    f.list.SetThumbnailSize(80, 60, TRUE);
    EXPECT_EQ(g_nThumbWidth, 80);
    f.list.FillFolder(Q(b.path()));
    f.list.SetThumbnailSize(120, 90, TRUE);
    EXPECT_EQ(g_nThumbWidth, f.list.IsPrepared() ? 120 : 80);
    ASSERT_TRUE(f.WaitPrepared());
    f.list.SetThumbnailSize(120, 90, FALSE);
}

TEST(ThumbListCtrlTest, ItemsRemovedWhileTheWorkerRunsLeaveTheOthersWhole)
{
    lxtest::TempDir dir;
    for (int i = 0; i < 300; ++i)
        ASSERT_TRUE(lxtest::WritePicture(dir / ("p" + std::to_string(1000 + i) + ".bmp"), 64, 48, RGBQUAD{BYTE(i), 0, 0, 0}));
    ListFixture f;
    f.list.FillFolder(Q(dir.path()));
    ASSERT_TRUE(f.WaitListed());
    ASSERT_TRUE(f.list.IsRunning());
    std::vector<QString> removed;
    for (int index : {0, 100, 150, 290}) {
        removed.push_back(f.list.GetRecord(index)->m_strPath);
        f.list.RemoveFileAt(index);
    }
    f.list.RemoveFileAt(-1);
    f.list.RemoveFileAt(f.list.GetItemCount());
    ASSERT_TRUE(f.WaitPrepared());
    ASSERT_EQ(f.list.GetItemCount(), 296);
    ASSERT_EQ(f.list.GetItems().size(), 296u);
    for (int i = 0; i < f.list.GetItemCount(); ++i) {
        const CFileItem* item = f.list.GetRecord(i);
        ASSERT_TRUE(item->m_thumb.IsValid()) << i;
        ASSERT_EQ(std::count(removed.begin(), removed.end(), item->m_strPath), 0) << i;
    }
}

// A file the folder reports as new or changed is read and its thumbnail made in the
// background: a large picture never holds up the list, and a record that goes meanwhile is
// never written to.
TEST(ThumbListCtrlTest, AddedAndRefreshedFilesAreReadInTheBackground)
{
    lxtest::TempDir dir, other;
    ASSERT_TRUE(lxtest::WritePicture(dir / "small.png", 20, 20, RGBQUAD{255, 0, 0, 0}));
    ListFixture f;
    f.list.FillFolder(Q(dir.path()));
    ASSERT_TRUE(f.WaitPrepared());
    ASSERT_TRUE(lxtest::WriteSparseBmp(dir / "big.bmp", 6000, 6000));

    const struct {
        const char* title;
        std::function<int()> act;   // the row it read
    } cases[] = {
        {"added", [&] { return f.list.AddFile(Q(dir / "big.bmp")); }},
        {"refreshed", [&] { f.list.RereadFile(Q(dir / "big.bmp")); return 1; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        lxtest::ThreadCpuClock own;
        const int row = c.act();
        EXPECT_LT(own.Restart(), lxtest::AtOnceMs(100)) << "ms of the interface's processor time";
        ASSERT_EQ(row, 1);
        EXPECT_TRUE(f.list.IsReading());
        ASSERT_TRUE(f.WaitRead());
        const CFileItem* item = f.list.GetRecord(row);
        EXPECT_EQ(item->m_nWidth, 6000);
        EXPECT_EQ(item->m_nBpp, 32);
        EXPECT_GT(item->m_nSize, 6000 * 6000 * 4);
        EXPECT_EQ(item->m_bThumbReady, 1);
        EXPECT_EQ(item->m_nThumbWidth, 90);
        EXPECT_TRUE(item->m_thumb.IsValid());
    }

    // Removed while read: its result finds no record.
    f.list.RereadFile(Q(dir / "big.bmp"));
    f.list.RemoveFileAt(1);
    EXPECT_FALSE(f.list.IsReading());
    f.list.AddFile(Q(dir / "big.bmp"));
    lxtest::ProcessEventsFor(std::chrono::milliseconds(50));
    // Another folder while a read runs: the read stops within its chunk.
    lxtest::ProcessCpuClock work;
    QElapsedTimer switching;
    switching.start();
    f.list.FillFolder(Q(other.path()));
    // The read stopped within its chunk instead of going to its end: the switch cost next to
    // no processor time, and returned long before a whole read could have, however busy the
    // machine.
    EXPECT_LT(work.Restart(), lxtest::AtOnceMs(50));
    EXPECT_LT(switching.elapsed(), lxtest::AtOnceMs(5000));
    EXPECT_FALSE(f.list.IsReading());
}

TEST(ThumbListCtrlTest, LabelAreaBelowItemsAndTooltipWidth)
{
    lxtest::TempDir dir;
    for (const char* name : {"a.jpg", "b c d.jpg"})
        ASSERT_TRUE(lxtest::WritePicture(dir / name, 8, 6, RGBQUAD{1, 2, 3, 0}));
    ListFixture f;
    f.list.FillFolder(Q(dir.path()));
    ASSERT_TRUE(f.WaitPrepared());
    ASSERT_EQ(f.list.GetItemCount(), 2);

    // A label is measured one word to a line, in the system font of a plain client context.
    CClientDC dc;
    CRect one(0, 0, 1, 1);
    dc.DrawText(QStringLiteral("x"), &one, DT_CALCRECT | DT_WORDBREAK | DT_CENTER);
    struct Case {
        int item;
        int lines;
    };
    for (const Case c : {Case{0, 1}, Case{1, 3}}) {
        CRect bounds;
        ASSERT_TRUE(f.list.GetItemRect(c.item, &bounds, LVIR_BOUNDS));
        const QRect enlarged = f.list.EnlargedItemRect(c.item);
        EXPECT_EQ(enlarged.top(), bounds.top) << c.item;
        EXPECT_EQ(enlarged.width(), bounds.Width()) << c.item;
        EXPECT_EQ(enlarged.height(), bounds.Height() + c.lines * one.Height()) << c.item;
    }

    // Tips wrap between words at 600 pixels and keep their own line breaks.
    QString words;
    for (int i = 0; i < 60; ++i)
        words += QStringLiteral("word%1 ").arg(i);
    f.list.tip = QStringLiteral("name.jpg\n") + words.trimmed();
    CRect first;
    ASSERT_TRUE(f.list.GetItemRect(0, &first, LVIR_BOUNDS));
    QString text;
    CRect area;
    ASSERT_TRUE(f.list.OnToolTip(CPoint(first.left + 5, first.top + 5), &text, &area));
    const QStringList lines = text.split(QLatin1Char('\n'));
    ASSERT_GT(lines.size(), 2);
    EXPECT_EQ(lines.front(), "name.jpg");
    const QFontMetrics metrics(QToolTip::font());
    for (const QString& line : lines)
        EXPECT_LE(metrics.horizontalAdvance(line), 600) << line.toStdString();
    EXPECT_EQ(lines.mid(1).join(QLatin1Char(' ')).simplified(), words.simplified());
    EXPECT_EQ(area.ToQRect(), first.ToQRect());
    f.list.tip.clear();
    EXPECT_FALSE(f.list.OnToolTip(CPoint(first.left + 5, first.top + 5), &text, &area));
}

} // namespace
