/*
 * Checks the shell-information helpers against real files in a temporary folder. Type names and
 * icon indexes must depend on the file name's extension, ignoring case, and never on content. A
 * folder must be told apart from a file whatever its name. Icons come back at each registry size,
 * display names keep the name as given, and the special-folder lookup gives a path only for an id
 * it knows.
 */
#include "platform/shell/ShellInfo.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

TEST(ShellInfoTest, TypeNamesAndIconsFollowTheExtension)
{
    lxtest::TempDir dir;
    // A folder named like a picture, to show that the folder test comes before the extension test.
    std::filesystem::create_directory(dir / "sub.jpg");
    // Not a real JPEG; its type must still come from ".jpg".
    lxtest::WriteFile(dir / "a.jpg", "no picture inside");
    lxtest::WriteFile(dir / "b.JPG", "x");
    lxtest::WriteFile(dir / "c.png", "x");
    const auto q = [&](const char* name) { return QString::fromStdString((dir / name).string()); };

    // Type names are matched by the name only, and a folder is a folder whatever its name.
    EXPECT_EQ(GetShellTypeName(q("a.jpg")), GetShellTypeName(q("b.JPG")));
    EXPECT_NE(GetShellTypeName(q("a.jpg")), GetShellTypeName(q("c.png")));
    EXPECT_NE(GetShellTypeName(q("sub.jpg")), GetShellTypeName(q("a.jpg")));
    EXPECT_FALSE(GetShellTypeName(q("c.png")).isEmpty());

    const int jpg = GetShellIconIndex(q("a.jpg"));
    EXPECT_EQ(GetShellIconIndex(q("b.JPG")), jpg);
    // The folder's icon differs from the JPEG icon, although both names end in ".jpg".
    EXPECT_NE(GetShellIconIndex(q("sub.jpg")), jpg);
    // Each icon is drawn at the size asked for, so its width equals kSmall or kLarge.
    for (int size : {CShellIconRegistry::kSmall, CShellIconRegistry::kLarge})
        EXPECT_EQ(CShellIconRegistry::Instance().GetIcon(jpg, size).width(), size);

    EXPECT_EQ(GetShellDisplayName(q("b.JPG")), "b.JPG");
    EXPECT_EQ(GetShellDisplayName("/"), "/");
    EXPECT_FALSE(GetSpecialFolderPath(CSIDL_MYPICTURES).isEmpty());
    // An id the lookup does not know yields an empty path rather than some default folder.
    EXPECT_TRUE(GetSpecialFolderPath(0x7777).isEmpty());
}

} // namespace
