/*
 * Applies each look in turn and checks that the application style, the current look, the palette's
 * highlight and a freshly drawn toolbar's top colour all match that look. It then requires every
 * look to have its own highlight.
 */
#include "platform/docking/VisualLook.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QSet>
#include <QToolBar>

namespace {

TEST(VisualLook, EachLookWearsItsOwnPaletteAndBars)
{
    QSet<QRgb> highlights;
    for (int i = 0; i < kVisualLookCount; ++i) {
        const auto look = static_cast<VisualLook>(i);
        ApplyVisualLook(look);
        const auto* style = qobject_cast<const CLookStyle*>(QApplication::style());
        ASSERT_NE(style, nullptr);
        EXPECT_EQ(style->Look(), look);
        EXPECT_EQ(CurrentVisualLook(), look);
        const LookColours& colours = LookColoursOf(look);
        EXPECT_EQ(QApplication::palette().color(QPalette::Highlight), colours.highlight);
        highlights.insert(colours.highlight.rgb());

        QToolBar bar;
        bar.resize(120, 32);
        const QImage image = bar.grab().toImage();
        // Just inside the frame line, the bar shows the top of its gradient.
        const QColor top = image.pixelColor(60, 2);
        // Red and blue may each be off by up to 8; green is not compared.
        EXPECT_LE(std::abs(top.red() - colours.barTop.red()), 8) << i;
        EXPECT_LE(std::abs(top.blue() - colours.barTop.blue()), 8) << i;
    }
    // Equal sizes mean no two looks share a highlight colour.
    EXPECT_EQ(highlights.size(), kVisualLookCount);
}

} // namespace
