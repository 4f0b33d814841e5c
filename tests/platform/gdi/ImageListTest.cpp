/*
 * Exercises CImageList: a strip wider than one cell splits into cells with consecutive indices,
 * and removal shifts later pictures down. A mask colour draws as the target or the background
 * colour, and a handle attached to a second holder outlives the list that made it.
 */
#include "platform/gdi/DC.h"
#include "platform/gdi/ImageList.h"

#include "PixelPicture.h"

#include <gtest/gtest.h>

namespace {

// One row of square cells, each filled with the next colour: three colours at cell 2 give a 6 x 2
// image.
QImage Strip(std::initializer_list<QColor> colours, int cell)
{
    QImage image(cell * static_cast<int>(colours.size()), cell, QImage::Format_ARGB32);
    int x = 0;
    for (const QColor& c : colours) {
        for (int i = 0; i < cell; ++i)
            for (int y = 0; y < cell; ++y)
                image.setPixelColor(x + i, y, c);
        x += cell;
    }
    return image;
}

TEST(ImageListTest, AStripAddsOnePicturePerCell)
{
    CImageList list;
    ASSERT_TRUE(list.Create(2, 2, ILC_COLOR32, 4, 4));
    // Add answers the index of the strip's first cell: red, green and blue take 0 to 2, so black
    // lands at 3.
    EXPECT_EQ(list.Add(Strip({Qt::red, Qt::green, Qt::blue}, 2)), 0);
    EXPECT_EQ(list.Add(Strip({Qt::black}, 2)), 3);
    ASSERT_EQ(list.GetImageCount(), 4);
    EXPECT_EQ(list.GetImage(1).pixelColor(1, 1), QColor(Qt::green));
    EXPECT_TRUE(list.Remove(0));
    EXPECT_EQ(list.GetImage(0).pixelColor(0, 0), QColor(Qt::green));
    EXPECT_FALSE(list.Remove(7));
}

TEST(ImageListTest, MaskColourBecomesTransparentAndBackgroundShowsThrough)
{
    CImageList list;
    list.Create(3, 1, ILC_COLOR32 | ILC_MASK, 1, 1);
    QImage picture(3, 1, QImage::Format_ARGB32);
    picture.setPixelColor(0, 0, Qt::red);
    picture.setPixelColor(1, 0, Qt::magenta);
    picture.setPixelColor(2, 0, Qt::red);
    list.Add(picture, RGB(255, 0, 255));

    QImage target(3, 2, QImage::Format_ARGB32_Premultiplied);
    target.fill(Qt::white);
    CDC dc;
    dc.Attach(&target);
    // Magenta is the mask colour: ILD_TRANSPARENT lets the white target show in the middle, while
    // ILD_NORMAL fills it with the blue background.
    list.Draw(&dc, 0, CPoint(0, 0), ILD_TRANSPARENT);
    list.SetBkColor(RGB(0, 0, 255));
    list.Draw(&dc, 0, CPoint(0, 1), ILD_NORMAL);
    dc.Detach();
    EXPECT_EQ(lxtest::Picture(target, lxtest::DefaultLegend()), (std::vector<std::string>{"r.r", "rbr"}));
}

TEST(ImageListTest, AListLivesWhileAnyHolderKeepsIt)
{
    CImageList shared;
    {
        CImageList owner;
        owner.Create(1, 1, ILC_COLOR32, 1, 1);
        owner.Add(Strip({Qt::red}, 1));
        shared.Attach(owner.GetSafeHandle());
    }
    ASSERT_NE(shared.GetSafeHandle(), nullptr);
    EXPECT_EQ(shared.GetImage(0).pixelColor(0, 0), QColor(Qt::red));
}

} // namespace
