#include "app/AboutDlg.h"

#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include <QPushButton>

namespace {

TEST(AboutDlg, ShowsFourCreditBlocksAndTheWebAddress)
{
    CAboutDlg dialog(nullptr);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("关于 Lumrix Viewer"));
    const QStringList blocks = dialog.m_strCredits.split(QStringLiteral("\n\n"));
    // ASSERT stops the test before the block indexes below, when there are fewer than four blocks.
    ASSERT_GE(blocks.size(), 4);
    EXPECT_TRUE(blocks[0].startsWith(QStringLiteral("Programming:\n")));
    EXPECT_TRUE(blocks[1].startsWith(QStringLiteral("Design:\n")));
    EXPECT_TRUE(blocks[2].contains(QStringLiteral("libtiff")));
    // The TIFF library's notice, with its warranty disclaimer, closes the credits.
    EXPECT_TRUE(dialog.m_strCredits.contains(QStringLiteral("Copyright (c) 1988-1997 Sam Leffler")));
    EXPECT_TRUE(dialog.m_strCredits.endsWith(QStringLiteral("OR PERFORMANCE OF THIS SOFTWARE.")));

    auto* credits = dialog.findChild<QPlainTextEdit*>(QStringLiteral("control-1162"));
    ASSERT_NE(credits, nullptr);
    EXPECT_TRUE(credits->isReadOnly());
    EXPECT_EQ(credits->toPlainText(), dialog.m_strCredits);
    auto* link = dialog.findChild<QPushButton*>(QStringLiteral("control-1041"));
    ASSERT_NE(link, nullptr);
    EXPECT_TRUE(link->text().startsWith(QStringLiteral("https://")));
}

} // namespace
