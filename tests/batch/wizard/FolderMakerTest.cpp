/*
 * Checks CFolderMaker's two static calls against a temporary folder. Each parameterised case may
 * first make folders or a plain file inside it, then builds the target path and expects
 * CreateDirectoryPath to succeed exactly when IsExistingDirectory afterwards finds a directory
 * there. A second test gives IsExistingDirectory a folder, the root, a file, a missing path and an
 * empty string.
 */
#include "batch/wizard/FolderMaker.h"

#include "support/TempDir.h"

#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

struct FolderCase {
    const char* title;
    const char* existing;  // made before the call, below the temporary folder ("" none)
    const char* blocker;   // a plain file made there ("" none)
    const char* path;      // below the temporary folder; a leading '!' makes it relative
    bool created;
};

class FolderMakerTest : public ::testing::TestWithParam<FolderCase> {};

TEST_P(FolderMakerTest, CreatesTheWholePathBelowItsExistingAncestor)
{
    const FolderCase& c = GetParam();
    lxtest::TempDir temp;
    const QString root = QString::fromStdString(temp.path().string());
    if (*c.existing)
        std::filesystem::create_directories(temp / c.existing);
    if (*c.blocker)
        lxtest::WriteFile(temp / c.blocker, "x");
    // A path marked with '!' drops the mark and is used as given, so "!output" becomes the
    // relative "output". Any other path is joined to the temporary root with a slash.
    const QString path = c.path[0] == '!' ? QString::fromLatin1(c.path + 1) : root + QLatin1Char('/') + c.path;

    // Both calls share one expected value. A refused path must leave no directory behind, and a
    // successful one must leave one.
    EXPECT_EQ(CFolderMaker::CreateDirectoryPath(path), c.created);
    EXPECT_EQ(CFolderMaker::IsExistingDirectory(path), c.created);
}

// In AFileStandsInTheWay the plain file a blocks a/b, so creation fails and no directory exists
// afterwards. TheFolderExistsAlready expects success for a path that was already complete.
INSTANTIATE_TEST_SUITE_P(
    Paths, FolderMakerTest,
    ::testing::Values(FolderCase{"ThreeLevelsBelowAnExistingFolder", "", "", "a/b/c", true},
                      FolderCase{"PartOfThePathExists", "a/b", "", "a/b/c/d", true},
                      FolderCase{"TheFolderExistsAlready", "a/b", "", "a/b", true},
                      FolderCase{"TrailingSlash", "", "", "a/b/", true},
                      FolderCase{"RelativeNameIsRefused", "", "", "!output", false},
                      FolderCase{"RelativePathIsRefused", "", "", "!output/sub", false},
                      FolderCase{"AFileStandsInTheWay", "", "a", "a/b", false}),
    [](const auto& info) { return std::string(info.param.title); });

TEST(FolderMaker, TellsFoldersFromFilesAndMissingPaths)
{
    lxtest::TempDir temp;
    lxtest::WriteFile(temp / "file", "x");
    EXPECT_TRUE(CFolderMaker::IsExistingDirectory(QString::fromStdString(temp.path().string())));
    EXPECT_TRUE(CFolderMaker::IsExistingDirectory(QStringLiteral("/")));
    EXPECT_FALSE(CFolderMaker::IsExistingDirectory(QString::fromStdString((temp / "file").string())));
    EXPECT_FALSE(CFolderMaker::IsExistingDirectory(QString::fromStdString((temp / "missing").string())));
    EXPECT_FALSE(CFolderMaker::IsExistingDirectory(QString()));
}

} // namespace
