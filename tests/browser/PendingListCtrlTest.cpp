/*
 * Tests the image basket list. It checks the rectangle a picture gets inside a cell, that adding
 * the browser list's selection copies records in list order without duplicates, and that renaming
 * a file on disk renames its basket entry. It also checks that copies added without thumbnails get
 * them from the thumbnail thread and are drawn. The browser tests reach the basket through the
 * frame's basket pane and tray, and the last test builds a tray on its own.
 */
#include "browser/PendingListCtrl.h"

#include "FileListTestSupport.h"
#include "support/QtPrinters.h"
#include "browser/ImageBasketBar.h"
#include "browser/PendingTrayWnd.h"
#include "platform/framework/ListCtrlTypes.h"
#include "platform/framework/WindowStyles.h"

#include <QImage>

#include <gtest/gtest.h>

using lxtest::Q;
using namespace std::chrono_literals;

namespace {

TEST(PendingListCtrlTest, PicturesLargerThanTheAreaShrinkByTheirLargerRatio)
{
    // A 60 × 60 area whose top-left corner is (10, 20).
    const CRect area(10, 20, 70, 80);   // 60 × 60
    // A picture larger than the area is scaled by its larger ratio and centred. Example 120 × 60:
    // the width ratio of 2 wins, giving 60 × 30 with top 20 + (60 − 30) / 2 = 35. Example 50 × 61:
    // height wins, the width becomes 50·60/61 = 49, and left is 10 + 5 = 15.
    const struct {
        const char* title;
        int w, h;
        CRect expected;
    } cases[] = {
        {"small keeps its size, centred", 30, 20, CRect(25, 40, 55, 60)},
        {"exactly the area", 60, 60, CRect(10, 20, 70, 80)},
        {"wider: by width", 120, 60, CRect(10, 35, 70, 65)},
        {"taller: by height", 45, 90, CRect(25, 20, 55, 80)},
        {"taller only in height", 50, 61, CRect(15, 20, 64, 80)},
        {"same ratio both ways: by width", 90, 90, CRect(10, 20, 70, 80)},
        {"truncated, not rounded", 70, 64, CRect(10, 23, 70, 77)},
        {"no picture", 0, 10, CRect()},
    };
    // Example "truncated": 70 × 64 scales by 60/70, so the height 54.86 becomes 54, top 23 and
    // bottom 77. A zero width gives an empty rectangle.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        const CRect r = BasketPictureRect(c.w, c.h, area);
        EXPECT_EQ(r.left, c.expected.left);
        EXPECT_EQ(r.top, c.expected.top);
        EXPECT_EQ(r.right, c.expected.right);
        EXPECT_EQ(r.bottom, c.expected.bottom);
    }
}

// Linear search by full path; returns -1 when no record matches.
int IndexOf(const CThumbListCtrl& list, const QString& path)
{
    for (int i = 0; i < list.GetItemCount(); ++i)
        if (list.GetRecord(i)->m_strPath == path)
            return i;
    return -1;
}

// Clears selection and focus on every item, then selects the given paths. The order of paths does
// not affect the result.
void SelectOnly(CThumbListCtrl& list, const std::vector<QString>& paths)
{
    for (int i = 0; i < list.GetItemCount(); ++i)
        list.SetItemState(i, 0, LVIS_SELECTED | LVIS_FOCUSED);
    for (const QString& path : paths)
        list.SetItemState(IndexOf(list, path), LVIS_SELECTED, LVIS_SELECTED);
}

TEST(PendingListCtrlTest, AddToBasketCopiesTheSelectedRecordsOnce)
{
    lxtest::TempDir tmp;
    const auto dir = tmp / "pics", other = tmp / "other";
    std::filesystem::create_directories(dir / "sub");
    std::filesystem::create_directories(other);
    const QString a = Q(dir / "a.png"), b = Q(dir / "b.png"), c = Q(dir / "c.png"), sub = Q(dir / "sub");
    ASSERT_TRUE(lxtest::WritePicture(dir / "a.png", 200, 150, RGBQUAD{0, 0, 255, 0}));
    ASSERT_TRUE(lxtest::WritePicture(dir / "b.png", 40, 30, RGBQUAD{0, 255, 0, 0}));
    ASSERT_TRUE(lxtest::WritePicture(dir / "c.png", 60, 200, RGBQUAD{255, 0, 0, 0}));
    lxtest::BrowserFixture f;
    ASSERT_TRUE(f.loaded);
    ASSERT_TRUE(f.Show(Q(dir)));
    CPendingListCtrl* basket = f.frame->BasketPane()->Tray()->PendingList();
    ASSERT_NE(basket, nullptr);
    // The basket from the tray is the same object as the global pending list and the pane's
    // accessor.
    EXPECT_EQ(g_pPendingList.get(), basket);
    EXPECT_EQ(f.frame->BasketPane()->GetPendingList(), basket);

    CFileItem* original = f.list->GetRecord(IndexOf(*f.list, a));
    ASSERT_NE(original, nullptr);
    ASSERT_TRUE(original->m_thumb.IsValid());
    // The original is marked as cut so the test can check that the copy does not carry the flag.
    original->m_bCut = 1;
    const QString name = original->m_strName;
    // The thumbnail size is kept before the original's thumbnail is destroyed below.
    const DWORD thumbW = original->m_thumb.GetWidth(), thumbH = original->m_thumb.GetHeight();

    // The command is enabled and reaches the list through the frame's route.
    SelectOnly(*f.list, {c, a});
    EXPECT_TRUE(UpdateCmdUI(f.frame.get(), ID_ADD_TO_BASKET).m_enabled.value_or(false));
    ASSERT_TRUE(ExecuteCommand(f.frame.get(), ID_ADD_TO_BASKET));
    QStringList inListOrder;
    for (const CFileItem* record : f.list->SelectedRecords())
        inListOrder << record->m_strPath;
    EXPECT_EQ(basket->Paths(), inListOrder);

    // Again with one more: the two already there are refused, the new one and a folder go last.
    SelectOnly(*f.list, {a, b, c, sub});
    f.list->AddSelectionToTray();
    QStringList expected = inListOrder;
    for (const CFileItem* record : f.list->SelectedRecords())
        if (!expected.contains(record->m_strPath))
            expected << record->m_strPath;
    EXPECT_EQ(basket->Paths(), expected);
    EXPECT_EQ(basket->GetItemCount(), 4);

    // The copy is the basket's own: no cut flag, its own thumbnail, untouched by the list.
    const CFileItem* copy = basket->GetRecord(IndexOf(*basket, a));
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, original);
    EXPECT_EQ(copy->m_bCut, 0);
    // The original's name is changed and its thumbnail destroyed, then the list shows another
    // folder; the copy must keep its own values through all of this.
    original->m_strName = QStringLiteral("changed");
    original->m_thumb.Destroy();
    ASSERT_TRUE(f.Show(Q(other)));   // the list's records are gone
    EXPECT_EQ(copy->m_strName, name);
    EXPECT_EQ(copy->m_strPath, a);
    ASSERT_TRUE(copy->m_thumb.IsValid());
    EXPECT_EQ(copy->m_thumb.GetWidth(), thumbW);
    EXPECT_EQ(copy->m_thumb.GetHeight(), thumbH);
    // m_nWidth is the picture's own width of 200, not the thumbnail's.
    EXPECT_EQ(copy->m_nWidth, 200);
}

TEST(PendingListCtrlTest, RenamingAFileInTheShownFolderRenamesItsBasketEntry)
{
    lxtest::TempDir tmp;
    const auto dir = tmp / "pics";
    std::filesystem::create_directories(dir);
    ASSERT_TRUE(lxtest::WritePicture(dir / "a.png", 20, 20, RGBQUAD{0, 0, 255, 0}));
    lxtest::BrowserFixture f;
    ASSERT_TRUE(f.Show(Q(dir)));
    CPendingListCtrl* basket = f.frame->BasketPane()->Tray()->PendingList();
    SelectOnly(*f.list, {Q(dir / "a.png")});
    f.list->AddSelectionToTray();
    ASSERT_EQ(basket->Paths(), QStringList{Q(dir / "a.png")});

    std::filesystem::rename(dir / "a.png", dir / "b.png");
    // The basket follows the rename through events, polled for up to 20 seconds; on failure the
    // current paths are printed.
    EXPECT_TRUE(lxtest::ProcessEventsUntil([&] { return basket->Paths() == QStringList{Q(dir / "b.png")}; }, 20s))
        << basket->Paths().join(' ').toStdString();
    EXPECT_EQ(basket->GetRecord(0)->m_strName, QStringLiteral("b.png"));
}

TEST(PendingListCtrlTest, CopiesWithoutThumbnailsGetThemAndTheCellsShowThem)
{
    lxtest::TempDir tmp;
    const struct {
        const char* name;
        int w, h;
        QColor colour;
    } pictures[] = {
        {"wide.png", 200, 150, QColor(255, 0, 0)},
        {"tall.png", 60, 200, QColor(0, 0, 255)},
        {"small.png", 20, 16, QColor(0, 200, 0)},
        {"square.bmp", 300, 300, QColor(200, 200, 0)},
    };
    QWidget host;
    host.resize(600, 300);
    host.show();
    auto* tray = new CPendingTrayWnd;
    ASSERT_TRUE(tray->Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, 600, 300}, &host, 112));
    CPendingListCtrl* basket = tray->PendingList();
    // The thread is stopped so the copies go in without thumbnails; it is restarted after all four
    // are added, and the test waits until it stops running.
    basket->StopThumbnailThread();
    for (const auto& p : pictures) {
        const QString path = Q(tmp / p.name);
        // RGBQUAD takes blue, green, red, so each file gets the case's solid colour.
        ASSERT_TRUE(lxtest::WritePicture(tmp / p.name, p.w, p.h,
                                         RGBQUAD{BYTE(p.colour.blue()), BYTE(p.colour.green()), BYTE(p.colour.red()), 0}));
        CFileItem record;
        record.m_strPath = path;
        record.m_nFormat = BYTE(GetImageFormatFromFileName(path));
        ASSERT_EQ(ReadFileItemInfo(path, &record), 1);
        basket->AddItemCopy(&record);
    }
    basket->StartThumbnailThread();
    ASSERT_TRUE(lxtest::ProcessEventsUntil([&] { return !basket->IsRunning(); }, 20s));

    // All four cells fit in the 600 × 300 tray, so every picture is visible.
    const auto [first, last] = basket->GetVisibleRange();
    ASSERT_EQ(first, 0);
    ASSERT_EQ(last, int(std::size(pictures)) - 1);
    // One viewport grab is checked with GetItemRect coordinates, so the item rectangles are in
    // viewport coordinates.
    const QImage shot = basket->viewport()->grab().toImage();
    for (int i = first; i <= last; ++i) {
        SCOPED_TRACE(pictures[i].name);
        const CFileItem* record = basket->GetRecord(i);
        ASSERT_TRUE(record->m_thumb.IsValid());
        EXPECT_TRUE(record->m_bThumbReady);
        RECT icon{};
        ASSERT_TRUE(basket->GetItemRect(i, &icon, LVIR_ICON));
        const QPoint centre((icon.left + icon.right) / 2, (icon.top + icon.bottom) / 2);
        // The centre pixel has the picture's solid colour, which shows the thumbnail is drawn in
        // the cell.
        EXPECT_EQ(shot.pixelColor(centre), pictures[i].colour);
        // The cell's red outline, one pixel inside the icon rectangle.
        EXPECT_EQ(shot.pixelColor(icon.left + 1, centre.y()), QColor(255, 0, 0));
        EXPECT_EQ(shot.pixelColor(centre.x(), icon.top + 1), QColor(255, 0, 0));
    }
}

} // namespace
