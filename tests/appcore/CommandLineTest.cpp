/*
 * Checks how a start command line becomes a start decision. Each table row's arguments, with "@"
 * replaced by a temporary folder, go through ParseCommandLine with that folder as the base and
 * then through DecideStart. The resulting action and absolute path are compared with the row.
 * SetUp builds the folder's files before each row, so rows can tell existing files, folders and
 * missing paths apart.
 */
#include "appcore/CommandLine.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QDir>

namespace {

struct StartCase {
    const char* name;
    QStringList args;            // "@" stands for the test folder
    StartAction action;
    QString path;                // relative to the test folder; empty for none
};

class CommandLineTest : public ::testing::TestWithParam<StartCase> {
protected:
    // A name with a blank, a non-ASCII name and a text file that is no picture back the rows that
    // rejoin split names and the row where any existing file opens the viewer.
    void SetUp() override
    {
        std::filesystem::create_directories(dir / "pics" / "sub");
        lxtest::WriteFile(dir / "pics" / "a.jpg", "x");
        lxtest::WriteFile(dir / "pics" / "b c.jpg", "x");
        lxtest::WriteFile(dir / "pics" / "说明 图.png", "x");
        lxtest::WriteFile(dir / "pics" / "note.txt", "x");
        root = QString::fromStdString(dir.path().string());
    }

    lxtest::TempDir dir;
    QString root;
};

TEST_P(CommandLineTest, DecidesAsTheTableSays)
{
    const StartCase& c = GetParam();
    QStringList args;
    // The loop takes each argument by value, so the replacement changes a copy and the shared
    // table row stays as written.
    for (QString arg : c.args)
        args.append(arg.replace(u'@', root));
    const StartDecision decision = DecideStart(ParseCommandLine(args, root));
    EXPECT_EQ(decision.action, c.action);
    // An empty expected path means the decision must carry a null QString. Otherwise the row's
    // path is joined to the folder, so "pics/sub/" must come back as root + "/pics/sub" without
    // the trailing slash.
    EXPECT_EQ(decision.path, c.path.isEmpty() ? QString() : root + u'/' + c.path);
}

const StartCase kStartCases[] = {
    {"NothingOpensTheBrowser", {}, StartAction::Browser, {}},
    {"EdWithRelativeFileOpensViewer", {"/ed", "pics/a.jpg"}, StartAction::Viewer, "pics/a.jpg"},
    {"SwitchIsLowerCasedBeforeEd", {"/ED", "@/pics/a.jpg"}, StartAction::Viewer, "pics/a.jpg"},
    {"UAloneRemovesFileTypes", {"/u"}, StartAction::UnregisterFileTypes, {}},
    {"UWithFolderRemovesFileTypes", {"/u", "pics"}, StartAction::UnregisterFileTypes, {}},
    {"UpperUAloneIsNotU", {"/U"}, StartAction::Browser, {}},
    {"UWithFileIsAnOtherSwitch", {"/u", "pics/a.jpg"}, StartAction::Browser, {}},
    {"EdAloneOpensBrowserWithItsRule", {"/ed"}, StartAction::Browser, {}},
    {"OtherSwitchWithFileIgnoresTheFile", {"/x", "@/pics/a.jpg"}, StartAction::Browser, {}},
    {"OtherSwitchWithFolderBrowsesIt", {"/x", "pics"}, StartAction::Browser, "pics"},
    {"FolderOpensBrowserThere", {"pics/sub/"}, StartAction::Browser, "pics/sub"},
    {"MissingFolderIsPassedOn", {"gone/away"}, StartAction::Browser, "gone/away"},
    {"QuotedFileLosesItsQuotes", {"\"@/pics/a.jpg\""}, StartAction::Viewer, "pics/a.jpg"},
    {"UnquotedBlankIsRejoined", {"pics/b", "c.jpg"}, StartAction::Viewer, "pics/b c.jpg"},
    {"NonAsciiNameWithBlank", {"/ed", "@/pics/说明 图.png"}, StartAction::Viewer, "pics/说明 图.png"},
    {"SwitchAtTheEndLeavesNoPath", {"pics/a.jpg", "/ed"}, StartAction::Browser, {}},
    {"LaterSwitchReplacesEarlier", {"/a", "/ed", "pics/a.jpg"}, StartAction::Viewer, "pics/a.jpg"},
    {"FileOfNoFormatStillOpensViewer", {"pics/note.txt"}, StartAction::Viewer, "pics/note.txt"},
};

INSTANTIATE_TEST_SUITE_P(Table, CommandLineTest, ::testing::ValuesIn(kStartCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Given only "/", the root folder exists and is taken as the path rather than read as a switch.
TEST(CommandLine, ExistingRootIsAPathNotASwitch)
{
    const CommandLine line = ParseCommandLine({"/"}, QDir::tempPath());
    EXPECT_FALSE(line.hasSwitch);
    EXPECT_EQ(line.path, QStringLiteral("/"));
}

} // namespace
