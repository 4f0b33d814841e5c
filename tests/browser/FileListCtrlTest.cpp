#include "browser/FileListCtrl.h"

#include "FileListTestSupport.h"
#include "browser/FileListToolBar.h"
#include "browser/PendingListCtrl.h"
#include "browser/PendingTrayWnd.h"
#include "controls/FlatSliderCtrl.h"
#include "support/LargeFiles.h"
#include "support/OwnTime.h"
#include "support/Sanitizers.h"

#include <gtest/gtest.h>

#include <QHeaderView>

#include <fstream>
#include <map>

using lxtest::Q;
using namespace std::chrono_literals;

namespace {

// A folder with a sub-folder and three pictures; "big.bmp" is padded to 2,000,000 bytes.
struct PictureFolder {
    PictureFolder()
    {
        std::filesystem::create_directory(dir / "album");
        EXPECT_TRUE(lxtest::WritePicture(dir / "b.jpg", 64, 48, RGBQUAD{0, 0, 255, 0}));
        EXPECT_TRUE(lxtest::WritePicture(dir / "a.png", 30, 20, RGBQUAD{0, 255, 0, 0}));
        EXPECT_TRUE(lxtest::WritePicture(dir / "big.bmp", 40, 30, RGBQUAD{255, 0, 0, 0}));
        std::filesystem::resize_file(dir / "big.bmp", 2000000);
    }
    lxtest::TempDir dir;
};

TEST(FileListCtrlTest, EachViewModeSetsStyleImagesAndThumbnailSwitch)
{
    lxtest::BrowserFixture f;
    ASSERT_TRUE(f.loaded);
    const int cellHeight = g_nThumbHeight + 2 * THUMB_MARGIN + THUMB_CAPTION;
    struct Case {
        int mode;
        DWORD view;
        int imageList;
        CSize imageSize;
        BOOL thumbnails;
    };
    const Case cases[] = {
        {VIEW_ICONS, LVS_ICON, LVSIL_NORMAL, CSize(32, 32), 0},
        {VIEW_DETAILS, LVS_REPORT, LVSIL_SMALL, CSize(16, 16), 0},
        {VIEW_SMALL_ICONS, LVS_SMALLICON, LVSIL_SMALL, CSize(16, 16), 0},
        {VIEW_LIST, LVS_LIST, LVSIL_SMALL, CSize(16, 16), 0},
        {VIEW_THUMBNAILS, LVS_ICON, LVSIL_NORMAL, CSize(g_nThumbWidth, cellHeight), 1},
        {VIEW_DETAILS_THUMBNAILS, LVS_REPORT, LVSIL_SMALL, CSize(g_nThumbWidth, cellHeight), 1},
    };
    // Every mode entered from two different modes, so no state is left over from the last.
    for (int from : {VIEW_ICONS, VIEW_THUMBNAILS}) {
        for (const Case& c : cases) {
            f.list->SetViewMode(from);
            f.list->SetViewMode(c.mode);
            SCOPED_TRACE(testing::Message() << "mode " << c.mode << " from " << from);
            EXPECT_EQ(f.list->GetViewMode(), c.mode);
            EXPECT_EQ(f.list->GetStyle() & LVS_TYPEMASK, c.view);
            EXPECT_EQ(CImageList::GetIconSize(f.list->GetImageList(c.imageList)), c.imageSize);
            EXPECT_EQ(f.list->m_bThumbnails, c.thumbnails);
        }
    }
    f.list->SetViewMode(7);
    EXPECT_EQ(f.list->GetViewMode(), VIEW_DETAILS_THUMBNAILS);
}

TEST(FileListCtrlTest, ReportColumnsShowTheRecordsTexts)
{
    PictureFolder folder;
    lxtest::BrowserFixture f;
    ASSERT_TRUE(f.Show(Q(folder.dir.path())));

    const QHeaderView* header = f.list->GetHeaderCtrl();
    const struct {
        const char* text;
        int width;
    } columns[] = {{"FileName", 200}, {"Size", 100}, {"Type", 150}, {"Resolution", 120}, {"Frames", 50}, {"Creation Date", 120}};
    ASSERT_EQ(f.list->GetColumnCount(), 6);
    for (int c = 0; c < 6; ++c) {
        EXPECT_EQ(header->model()->headerData(c, Qt::Horizontal).toString(), columns[c].text);
        EXPECT_EQ(f.list->GetColumnWidth(c), columns[c].width);
    }

    struct Row {
        const char* name;
        const char* size;
        const char* resolution;
        const char* frames;
    };
    const Row rows[] = {
        {"album", "", "", ""},
        {"big.bmp", "1.91 MBs", "40 x 30 x 24", "1"},
        {"b.jpg", "", "64 x 48 x 24", "1"},
        {"a.png", "", "30 x 20 x 24", "1"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        int index = -1;
        for (int i = 0; i < f.list->GetItemCount(); ++i)
            if (f.list->GetItemText(i, COL_NAME) == row.name)
                index = i;
        ASSERT_GE(index, 0);
        const CFileItem* item = f.list->GetRecord(index);
        if (*row.size)
            EXPECT_EQ(f.list->GetItemText(index, COL_SIZE), row.size);
        else if (item->m_bFolder)
            EXPECT_EQ(f.list->GetItemText(index, COL_SIZE), "");
        else
            EXPECT_EQ(f.list->GetItemText(index, COL_SIZE), FileSizeText(item->m_nSize, "MBs"));
        EXPECT_EQ(f.list->GetItemText(index, COL_TYPE), item->m_strType);
        EXPECT_FALSE(item->m_strType.isEmpty());
        EXPECT_EQ(f.list->GetItemText(index, COL_RESOLUTION), row.resolution);
        EXPECT_EQ(f.list->GetItemText(index, COL_FRAMES), row.frames);
        EXPECT_EQ(f.list->GetItemText(index, COL_CREATED), item->m_strCreated);
    }

    QString tip;
    theApp.m_env.m_bListTooltips = 1;
    int big = -1, album = -1;
    for (int i = 0; i < f.list->GetItemCount(); ++i) {
        if (f.list->GetRecord(i)->m_strName == "big.bmp")
            big = i;
        if (f.list->GetRecord(i)->m_strName == "album")
            album = i;
    }
    ASSERT_TRUE(f.list->GetItemTipText(big, &tip));
    EXPECT_TRUE(tip.startsWith("File Name     : big.bmp \nResolution    : 40 x 30 x 24 bits \n"
                               "File Size     : 1.91 MB \nFrames        : 1 \nCreation Date : "))
        << tip.toStdString();
    EXPECT_FALSE(f.list->GetItemTipText(album, &tip)) << "a folder has no tooltip";
    EXPECT_FALSE(f.list->GetItemTipText(f.list->GetItemCount(), &tip));
}

// Files whose header gives no picture are listed with their name, size, type and date only:
// the resolution, frame count, tooltip and status pane hold no zeros made up for them.
TEST(FileListCtrlTest, UnreadableFilesAreListedWithoutInventedValues)
{
    lxtest::TempDir dir;
    ASSERT_TRUE(lxtest::WritePicture(dir / "good.jpg", 64, 48, RGBQUAD{0, 0, 255, 0}));
    const struct {
        const char* name;
        std::string bytes;
        const char* ext;
    } broken[] = {
        {"cut-before-its-size.jpg", lxtest::ReadFile(dir / "good.jpg").substr(0, 20), "jpg"},
        {"text-named-as.png", "this is not a picture at all", "png"},
        {"empty.gif", "", "gif"},
    };
    for (const auto& b : broken)
        lxtest::WriteFile(dir / b.name, b.bytes);
    theApp.m_env.m_bListTooltips = 1;
    lxtest::BrowserFixture f;
    ASSERT_TRUE(f.Show(Q(dir.path())));

    auto indexOf = [&](const char* name) {
        for (int i = 0; i < f.list->GetItemCount(); ++i)
            if (f.list->GetItemText(i, COL_NAME) == name)
                return i;
        return -1;
    };
    for (const auto& b : broken) {
        SCOPED_TRACE(b.name);
        const int index = indexOf(b.name);
        ASSERT_GE(index, 0);
        EXPECT_EQ(f.list->GetItemText(index, COL_SIZE), FileSizeText(std::int64_t(b.bytes.size()), "MBs"));
        EXPECT_EQ(f.list->GetItemText(index, COL_RESOLUTION), "");
        EXPECT_EQ(f.list->GetItemText(index, COL_FRAMES), "");
        QString tip;
        ASSERT_TRUE(f.list->GetItemTipText(index, &tip));
        EXPECT_TRUE(tip.contains("\nResolution    :  \n")) << tip.toStdString();
        EXPECT_TRUE(tip.contains("\nFrames        :  \n")) << tip.toStdString();

        for (int i = 0; i < f.list->GetItemCount(); ++i)
            f.list->SetItemState(i, 0, LVIS_SELECTED | LVIS_FOCUSED);
        f.list->SetItemState(index, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        EXPECT_EQ(f.StatusPane(3), b.ext);
    }
    const int good = indexOf("good.jpg");
    ASSERT_GE(good, 0);
    EXPECT_EQ(f.list->GetItemText(good, COL_RESOLUTION), "64 x 48 x 24");
    EXPECT_EQ(f.list->GetItemText(good, COL_FRAMES), "1");
}

// Records with the given names and keys, listed in this order.
struct SortCase {
    const char* title;
    int column;
    BOOL ascending;
    std::vector<std::string> expected;
};

void PrintTo(const SortCase& c, std::ostream* os)
{
    *os << c.title;
}

class FileListSort : public ::testing::TestWithParam<SortCase> {};

TEST_P(FileListSort, OrdersTheListAndKeepsEqualKeysInPlace)
{
    lxtest::TempDir dir;
    // name, size, width, frames, creation time, creation text; the texts sort unlike the times.
    struct Entry {
        const char* name;
        std::int64_t size;
        int width, frames;
        std::int64_t created;
        const char* createdText;
    };
    const Entry entries[] = {
        {"b.jpg", 300, 10, 1, 2000, "Mon Jan  2 00:00:00 2026"},
        {"B.jpg", 100, 30, 3, 1000, "Wed Jan  1 00:00:00 2025"},
        {"é.jpg", 300, 20, 1, 3000, "Fri Jan  3 00:00:00 2027"},
        {"a.jpg", 200, 10, 2, 2000, "Mon Jan  2 00:00:00 2026"},
        {"Z.jpg", 300, 20, 1, 4000, "Sat Jan  4 00:00:00 2028"},
    };
    for (const Entry& e : entries)
        ASSERT_TRUE(lxtest::WritePicture(dir / std::filesystem::u8path(e.name), 4, 4, RGBQUAD{0, 0, 0, 0}));
    lxtest::BrowserFixture f;
    ASSERT_TRUE(f.Show(Q(dir.path())));
    // Put the records in a known order with known keys, then sort as the commands do.
    f.pane->OnSort(ID_SORT_BY_NAME);
    f.pane->OnSort(ID_SORT_ASCENDING);
    for (int i = 0; i < f.list->GetItemCount(); ++i) {
        CFileItem* item = f.list->GetRecord(i);
        for (const Entry& e : entries)
            if (item->m_strName == QString::fromUtf8(e.name)) {
                item->m_nSize = e.size;
                item->m_nWidth = e.width;
                item->m_nFrames = e.frames;
                item->m_tCreated = e.created;
                item->m_strCreated = QString::fromLatin1(e.createdText);
            }
    }
    const SortCase& c = GetParam();
    f.pane->OnSort(ID_SORT_BY_NAME + UINT(c.column));
    f.pane->OnSort(c.ascending ? ID_SORT_ASCENDING : ID_SORT_DESCENDING);
    QStringList expected;
    for (const std::string& name : c.expected)
        expected << QString::fromStdString(name);
    EXPECT_EQ(f.Names(), expected);
    EXPECT_EQ(f.list->GetSortColumn(), c.column);
    CCmdUI ui = UpdateCmdUI(f.frame.get(), ID_SORT_BY_NAME + UINT(c.column));
    EXPECT_EQ(ui.m_check, 1);
    ui = UpdateCmdUI(f.frame.get(), c.ascending ? ID_SORT_ASCENDING : ID_SORT_DESCENDING);
    EXPECT_EQ(ui.m_check, 1);
}

// Before each sort the list is in name order: B, Z, a, b, é.
INSTANTIATE_TEST_SUITE_P(
    Columns, FileListSort,
    ::testing::Values(
        SortCase{"NamesInByteOrder", COL_NAME, TRUE, {"B.jpg", "Z.jpg", "a.jpg", "b.jpg", "é.jpg"}},
        SortCase{"NamesDescending", COL_NAME, FALSE, {"é.jpg", "b.jpg", "a.jpg", "Z.jpg", "B.jpg"}},
        SortCase{"SizeKeepsEqualsInOrder", COL_SIZE, TRUE, {"B.jpg", "a.jpg", "Z.jpg", "b.jpg", "é.jpg"}},
        SortCase{"SizeDescendingKeepsEqualsInOrder", COL_SIZE, FALSE, {"Z.jpg", "b.jpg", "é.jpg", "a.jpg", "B.jpg"}},
        SortCase{"Width", COL_RESOLUTION, TRUE, {"a.jpg", "b.jpg", "Z.jpg", "é.jpg", "B.jpg"}},
        SortCase{"Frames", COL_FRAMES, TRUE, {"Z.jpg", "b.jpg", "é.jpg", "a.jpg", "B.jpg"}},
        SortCase{"CreationByTimeNotText", COL_CREATED, TRUE, {"B.jpg", "a.jpg", "b.jpg", "é.jpg", "Z.jpg"}}),
    [](const auto& info) { return std::string(info.param.title); });

TEST(FileListCtrlTest, ByteOrderPutsCharactersBeyondTheBasicPlaneLast)
{
    CFileItem a, b;
    a.m_strName = QString::fromUtf8("\xF0\x9F\x98\x80");  // U+1F600, a surrogate pair in UTF-16
    b.m_strName = QString::fromUtf8("\xEF\xBC\xA1");      // U+FF21
    EXPECT_GT(CompareFileItems(a, b, COL_NAME), 0);
    EXPECT_LT(CompareFileItems(b, a, COL_NAME), 0);
    EXPECT_EQ(CompareFileItems(a, a, COL_NAME), 0);
    EXPECT_EQ(CompareFileItems(a, b, 9), 0);
}

TEST(FileListCtrlTest, ShortenedNamesNeverReachBeforeTheirStart)
{
    const auto width = [](const QString& text) { return int(text.size()) * 6; };
    const struct {
        const char* name;
        int room;
        const char* shown;
    } cases[] = {
        {"a.jpg", 6, "a...jpg"},
        {"ab.jpg", 6, "b...jpg"},
        {"noextension", 6, "..noextension"},
        {".hidden", 6, "...hidden"},
        {"holiday-photo.jpeg", 72, "holio...jpeg"},
        {"holiday-photo.jpeg", 1000, "holiday-photo...jpeg"},
        {"a.b.c", 6, "b...c"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ShortenCellName(QString::fromUtf8(c.name), c.room, width), QString::fromUtf8(c.shown)) << c.name;

    EXPECT_EQ(WrapCellName("abcdefgh", 3), "abc def gh");
    EXPECT_EQ(WrapCellName("abcdef", 3), "abc def");
    EXPECT_EQ(WrapCellName("abc", 0), "abc");
}

TEST(FileListCtrlTest, ContextMenuFollowsTheSelection)
{
    CFileItem file, folder;
    folder.m_bFolder = 1;
    EXPECT_EQ(ContextMenuFor({}), IDR_MENU_NO_SELECTION);
    EXPECT_EQ(ContextMenuFor({&file, &file}), IDR_MENU_FILES);
    EXPECT_EQ(ContextMenuFor({&file, &folder}), IDR_MENU_FOLDERS);
}

TEST(FileListCtrlTest, CountAndTitleFollowTheListing)
{
    PictureFolder folder;
    lxtest::BrowserFixture f;
    theApp.m_env.m_bFullPathInTitle = 0;
    ASSERT_TRUE(f.Show(Q(folder.dir.path())));
    EXPECT_EQ(f.StatusPane(1), "4 项");
    EXPECT_EQ(f.frame->windowTitle(), "Lumrix Viewer - " + Q(folder.dir.path().filename()));
    EXPECT_TRUE(f.pane->ToolBar()->Slider()->isEnabled());
    // The slider rests while a listing's thumbnails are prepared.
    f.list->FillFolder(Q(folder.dir.path()));
    EXPECT_FALSE(f.pane->ToolBar()->Slider()->isEnabled());
    ASSERT_TRUE(lxtest::ProcessEventsUntil([&] { return f.list->IsPrepared() && !f.list->IsRunning(); }, 20s));
    EXPECT_TRUE(f.pane->ToolBar()->Slider()->isEnabled());
    theApp.m_env.m_bFullPathInTitle = 1;
    ASSERT_TRUE(f.Show(Q(folder.dir / "album")));
    EXPECT_EQ(f.StatusPane(1), "0 项");
    EXPECT_EQ(f.frame->windowTitle(), "Lumrix Viewer - " + Q(folder.dir / "album"));
}

TEST(FileListCtrlTest, ThumbnailCellsPaintInBothThumbnailModes)
{
    PictureFolder folder;
    lxtest::BrowserFixture f;
    f.frame->show();
    ASSERT_TRUE(f.Show(Q(folder.dir.path())));
    for (int mode : {VIEW_THUMBNAILS, VIEW_DETAILS_THUMBNAILS}) {
        f.list->SetViewMode(mode);
        for (int i = 0; i < f.list->GetItemCount(); ++i)
            f.list->SetItemState(i, i % 2 ? LVIS_SELECTED : 0, LVIS_SELECTED);
        const QImage shot = f.list->viewport()->grab().toImage();
        ASSERT_FALSE(shot.isNull());
        // The blue picture of b.jpg is drawn somewhere in its cell.
        bool blue = false;
        for (int y = 0; y < shot.height() && !blue; ++y)
            for (int x = 0; x < shot.width() && !blue; ++x)
                blue = shot.pixelColor(x, y) == QColor(255, 0, 0) || shot.pixelColor(x, y) == QColor(0, 0, 255);
        EXPECT_TRUE(blue) << "mode " << mode;
    }
}

// Columns holding ink in `area` of the shot: from the first to the last column with a dark pixel.
int InkWidth(const QImage& shot, const QRect& area)
{
    int first = -1, last = -1;
    for (int x = std::max(area.left(), 0); x <= std::min(area.right(), shot.width() - 1); ++x)
        for (int y = std::max(area.top(), 0); y <= std::min(area.bottom(), shot.height() - 1); ++y)
            if (qGray(shot.pixel(x, y)) < 128) {
                if (first < 0)
                    first = x;
                last = x;
                break;
            }
    return first < 0 ? 0 : last - first + 1;
}

// "R&D.jpg" shows its ampersand in the cell's name: drawn as a menu text would be, it came out
// as "RD.jpg" with the D underlined, as wide as the name without the ampersand.
TEST(FileListCtrlTest, AnAmpersandInANameIsDrawnAsItStands)
{
    lxtest::TempDir dir;
    for (const char* name : {"R&D.jpg", "RD.jpg"})
        ASSERT_TRUE(lxtest::WritePicture(dir / name, 16, 12, RGBQUAD{255, 255, 255, 0}));
    lxtest::BrowserFixture f;
    f.frame->show();
    ASSERT_TRUE(f.Show(Q(dir.path())));
    const struct {
        const char* title;
        int mode;
    } cases[] = {{"thumbnails", VIEW_THUMBNAILS}, {"details with thumbnails", VIEW_DETAILS_THUMBNAILS}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        f.list->SetViewMode(c.mode);
        for (int i = 0; i < f.list->GetItemCount(); ++i)
            f.list->SetItemState(i, 0, LVIS_SELECTED | LVIS_FOCUSED);
        const QImage shot = f.list->viewport()->grab().toImage();
        std::map<QString, int> widths;
        for (int i = 0; i < f.list->GetItemCount(); ++i) {
            CRect icon, label, bounds;
            f.list->GetItemRect(i, &icon, LVIR_ICON);
            f.list->GetItemRect(i, &label, LVIR_LABEL);
            f.list->GetItemRect(i, &bounds, LVIR_BOUNDS);
            // Below the picture and its caption in thumbnails; the name column in the report.
            const QRect area = c.mode == VIEW_THUMBNAILS ? QRect(QPoint(bounds.left, icon.bottom), QPoint(bounds.right - 1, bounds.bottom - 1))
                                                         : label.ToQRect();
            widths[f.list->GetRecord(i)->m_strName] = InkWidth(shot, area);
        }
        ASSERT_GT(widths["RD.jpg"], 0);
        EXPECT_GE(widths["R&D.jpg"] - widths["RD.jpg"], 3) << widths["R&D.jpg"] << " against " << widths["RD.jpg"];
    }
}

// A selected item's yellow caption is drawn on a band it can be read on: the look's own
// highlight where it is dark, the classic dark blue where the look's highlight is pale. The
// basket's selected cells take the same colour.
TEST(FileListCtrlTest, SelectedCaptionsSitOnADarkHighlight)
{
    lxtest::TempDir dir;
    ASSERT_TRUE(lxtest::WritePicture(dir / "a.png", 8, 8, RGBQUAD{255, 255, 255, 0}));
    lxtest::BrowserFixture f;
    f.frame->show();
    ASSERT_TRUE(f.Show(Q(dir.path())));
    f.list->SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    ASSERT_TRUE(ExecuteCommand(f.frame.get(), ID_ADD_TO_BASKET));
    CPendingListCtrl* basket = f.frame->BasketPane()->Tray()->PendingList();
    ASSERT_EQ(basket->GetItemCount(), 1);
    basket->SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);

    const int lookBefore = f.frame->CurrentLook();
    const struct {
        const char* title;
        UINT look;
        QColor band;
    } cases[] = {
        {"Windows XP: its own blue", ID_VIEW_APPLOOK_WINXP, QColor(49, 106, 197)},
        {"Office 2003: pale yellow replaced", ID_VIEW_APPLOOK_2003, QColor(10, 36, 106)},
        {"Office XP: pale grey-blue replaced", ID_VIEW_APPLOOK_XP, QColor(10, 36, 106)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        ASSERT_TRUE(ExecuteCommand(f.frame.get(), c.look));
        RECT icon{};
        ASSERT_TRUE(f.list->GetItemRect(0, &icon, LVIR_ICON));
        // The thumbnail cell is the box's width plus 12, centred in the icon rectangle.
        const int left = icon.left + (icon.right - icon.left - (g_nThumbWidth + 12)) / 2;
        const QImage list = f.list->viewport()->grab().toImage();
        EXPECT_EQ(list.pixelColor(left + 2, icon.top + 2), c.band) << "cell";
        EXPECT_EQ(list.pixelColor(left + 2, icon.bottom + 2), c.band) << "caption band";
        ASSERT_TRUE(basket->GetItemRect(0, &icon, LVIR_ICON));
        EXPECT_EQ(basket->viewport()->grab().toImage().pixelColor(icon.left + 4, icon.top + 4), c.band) << "basket";
    }
    ExecuteCommand(f.frame.get(), UINT(lookBefore));
}

constexpr std::uint64_t kGiB = std::uint64_t(1) << 30;

// A 1 GB TIFF whose directory lies at its end, 1 GB of zeros named like a TIFF and 1 GB that is
// no picture: listing the folder, its thumbnails, the properties probe and the preview of each
// read headers only.
TEST(FileListCtrlTest, HugeFilesCostOnlyTheirHeaders)
{
    lxtest::TempDir dir;
    ASSERT_TRUE(lxtest::WriteSparseTiff(dir / "scan.tif", kGiB, 16000, 16000));
    for (const char* name : {"zeros.tif", "movie.mkv"}) {
        lxtest::WriteFile(dir / name, "");
        std::filesystem::resize_file(dir / name, kGiB);
    }
    lxtest::BrowserFixture f;
    f.frame->show();
    lxtest::ResetPeakMemory();
    const std::uint64_t memory = lxtest::MemoryKb();
    const std::uint64_t read = lxtest::BytesRead();
    ASSERT_TRUE(f.Show(Q(dir.path())));
    CFileItem properties;
    properties.m_nFormat = CXIMAGE_FORMAT_TIF;
    EXPECT_EQ(ReadFileItemInfo(Q(dir / "scan.tif"), &properties), 1);
    for (int i = 0; i < f.list->GetItemCount(); ++i) {
        for (int j = 0; j < f.list->GetItemCount(); ++j)
            f.list->SetItemState(j, i == j ? LVIS_SELECTED | LVIS_FOCUSED : 0, LVIS_SELECTED | LVIS_FOCUSED);
        // Time for the preview's worker to read whatever it was given.
        lxtest::ProcessEventsFor(500ms);
    }
    EXPECT_LT(lxtest::BytesRead() - read, std::uint64_t(16) << 20);
    EXPECT_LT(lxtest::PeakMemoryKb() - memory, lxtest::MemoryBoundKb(32u * 1024)) << "kB more at the peak";
    EXPECT_EQ(f.Names(), QStringList({QStringLiteral("scan.tif"), QStringLiteral("zeros.tif")}));
    EXPECT_EQ(properties.m_nWidth, 16000);
    EXPECT_EQ(properties.m_nHeight, 16000);
}

// The thumbnail of a large picture is being read when the user picks another folder: the read
// stops within its chunk and the list moves on at once.
TEST(FileListCtrlTest, SwitchingAwayFromALargePictureReturnsAtOnce)
{
    lxtest::TempDir dir;
    ASSERT_TRUE(lxtest::WriteSparseBmp(dir / "big.bmp", 6000, 6000));
    std::filesystem::create_directory(dir / "other");
    lxtest::BrowserFixture f;
    f.list->FillFolder(Q(dir.path()));
    ASSERT_TRUE(lxtest::ProcessEventsUntil([&] { return f.list->IsRunning() != 0; }, 20s));
    lxtest::ProcessEventsFor(30ms);
    lxtest::ProcessCpuClock work;
    QElapsedTimer switching;
    switching.start();
    f.list->FillFolder(Q(dir / "other"));
    // The read stopped within its chunk instead of going to its end: the switch cost next to
    // no processor time, and returned long before a whole read could have, however busy the
    // machine.
    EXPECT_LT(work.Restart(), lxtest::AtOnceMs(50));
    EXPECT_LT(switching.elapsed(), lxtest::AtOnceMs(5000));
    EXPECT_TRUE(f.Show(Q(dir / "other")));
}

// A folder of 20,000 files named like pictures, a few of them real, that takes a while to list.
struct LargeFolder {
    LargeFolder()
    {
        for (int i = 0; i < 20000; ++i)
            lxtest::WriteFile(dir / ("p" + std::to_string(i) + ".png"), "not a picture");
        for (const char* name : {"gone.jpg", "old.jpg"})
            EXPECT_TRUE(lxtest::WritePicture(dir / name, 16, 12, RGBQUAD{0, 0, 255, 0}));
    }
    lxtest::TempDir dir;
};

// A long listing cut short by a folder that cannot be read, or by no folder at all, still
// ends its preparation: the thumbnail-size slider comes back.
TEST(FileListCtrlTest, ListingCutShortGivesTheSliderBack)
{
    LargeFolder folder;
    const struct {
        const char* title;
        QString next;
    } cases[] = {{"unreadable folder", Q(folder.dir / "missing")}, {"no folder", QString()}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        lxtest::BrowserFixture f;
        f.list->FillFolder(Q(folder.dir.path()));
        if (!f.list->IsListing())
            GTEST_SKIP() << "the folder was listed before FillFolder returned";
        EXPECT_FALSE(f.pane->ToolBar()->Slider()->isEnabled());
        f.list->FillFolder(c.next);
        EXPECT_TRUE(f.pane->ToolBar()->Slider()->isEnabled());
        EXPECT_TRUE(f.list->IsPrepared());
    }
}

// While a large folder is listed the view says so, and files removed, renamed or added
// meanwhile are seen in the list it ends with.
TEST(FileListCtrlTest, ChangesWhileAFolderIsListedReachItsList)
{
    LargeFolder folder;
    lxtest::TempDir empty;
    lxtest::BrowserFixture f;
    f.frame->show();
    ASSERT_TRUE(f.Show(Q(empty.path())));
    const QImage nothing = f.list->viewport()->grab().toImage();
    EXPECT_EQ(f.StatusPane(1), "0 项");

    f.list->FillFolder(Q(folder.dir.path()));
    if (!f.list->IsListing())
        GTEST_SKIP() << "the folder was listed before FillFolder returned";
    EXPECT_EQ(f.StatusPane(1), "正在读取文件夹...");
    EXPECT_NE(f.list->viewport()->grab().toImage(), nothing);
    std::filesystem::remove(folder.dir / "gone.jpg");
    std::filesystem::rename(folder.dir / "old.jpg", folder.dir / "new.jpg");
    ASSERT_TRUE(lxtest::WritePicture(folder.dir / "added.jpg", 16, 12, RGBQUAD{0, 255, 0, 0}));

    ASSERT_TRUE(lxtest::ProcessEventsUntil([&] { return !f.list->IsListing(); }, 60s));
    lxtest::ProcessEventsFor(300ms);   // changes that were still on their way
    const QStringList names = f.Names();
    EXPECT_EQ(names.size(), 20002);
    for (const char* name : {"new.jpg", "added.jpg"})
        EXPECT_EQ(names.count(QString::fromLatin1(name)), 1) << name;
    for (const char* name : {"gone.jpg", "old.jpg"})
        EXPECT_FALSE(names.contains(QString::fromLatin1(name))) << name;
    EXPECT_EQ(f.StatusPane(1), "20002 项");
}

} // namespace
