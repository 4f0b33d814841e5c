/*
 * A table-driven test runs a browser frame through scripted steps over a temporary folder tree. It
 * then checks the selected folder, the global back and forward lists and whether Back, Forward and
 * Up are enabled. It also checks that the file list and address bar show that folder, and that
 * after the frame is gone the profile's "Last Directory" holds it. SetUp builds the tree, and
 * PathOf and PathsOf turn the table's relative names into full paths.
 */
#include "browser/BrowseBar.h"

#include "FrameTestSupport.h"
#include "browser/FileListCtrl.h"
#include "browser/MainFrame.h"
#include "browser/PathBar.h"
#include "browser/ShellTree.h"
#include "platform/framework/core/CmdTarget.h"
#include "platform/framework/core/Profile.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QComboBox>

namespace {

// Steps, separated by spaces, over the folders s, s/sub, a, b and c of a test folder (names
// starting with "/" are absolute):
//   =x  the browser opens in x (no history entry)     x   the user clicks x in the tree
//   @x  x is chosen elsewhere (list, address bar)     -x  x is deleted
//   <   Back      >   Forward      ^   Up
struct HistoryCase {
    const char* name;
    const char* steps;
    const char* shown;     // the folder selected at the end
    const char* back;      // g_backList, oldest first
    const char* forward;   // g_forwardList, oldest first
    bool canUp;
};

// Makes gtest print only the case name when reporting a parameter, not the whole struct.
void PrintTo(const HistoryCase& c, std::ostream* os)
{
    *os << c.name;
}

class BrowseBarTest : public lxtest::FrameTest, public ::testing::WithParamInterface<HistoryCase> {
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        // Creating s/sub creates s as well, so s needs no call of its own.
        std::filesystem::create_directories(m_dir / "s" / "sub");
        for (const char* name : {"a", "b", "c"})
            std::filesystem::create_directories(m_dir / name);
        m_root = QString::fromStdString(m_dir.path().string());
    }

    // Relative names are joined to the temp root: "a" becomes root + "/a", while "/usr" and "/"
    // are kept as they are.
    QString PathOf(const QString& name) const { return name.startsWith(u'/') ? name : m_root + u'/' + name; }
    QStringList PathsOf(const char* names) const
    {
        QStringList paths;
        for (const QString& name : QString::fromUtf8(names).split(u' ', Qt::SkipEmptyParts))
            paths.append(PathOf(name));
        return paths;
    }

    lxtest::TempDir m_dir;
    QString m_root;
};

TEST_P(BrowseBarTest, BackForwardAndUpThroughTheHistory)
{
    const HistoryCase& c = GetParam();
    auto frame = NewFrame();
    CBrowseBar* browse = frame->BrowsePane();
    ASSERT_TRUE(g_pFileList && g_pPathBar);

    for (const QString& step : QString::fromUtf8(c.steps).split(u' ', Qt::SkipEmptyParts)) {
        // For the four prefixed steps the first character is dropped, so "=s/sub" opens
        // root/s/sub; the default branch instead uses the whole step as a tree path.
        const QString folder = PathOf(step.mid(1));
        switch (step[0].unicode()) {
        case '=': frame->OpenStartFolder(folder); break;
        case '@': browse->SelectFolder(folder, true); break;
        // Removing the folder on disk while it stays in the history is what the vanished-folder
        // cases need, so that a later Back or Forward has to skip it.
        case '-': std::filesystem::remove_all(folder.toStdString()); break;
        case '<': ExecuteCommand(frame.get(), ID_GO_BACK); break;
        case '>': ExecuteCommand(frame.get(), ID_GO_FORWARD); break;
        case '^': ExecuteCommand(frame.get(), ID_GO_UP); break;
        default: ASSERT_TRUE(browse->Tree()->SelectPath(PathOf(step))) << step.toStdString();
        }
    }

    const QString shown = PathOf(QString::fromUtf8(c.shown));
    EXPECT_EQ(browse->GetSelectedPath(), shown);
    EXPECT_EQ(g_backList, PathsOf(c.back));
    EXPECT_EQ(g_forwardList, PathsOf(c.forward));
    // Back and Forward are expected to be enabled exactly when their lists are non-empty; Up is
    // compared with the table, because it depends on whether the folder is the root.
    EXPECT_EQ(*UpdateCmdUI(frame.get(), ID_GO_BACK).m_enabled, !g_backList.isEmpty());
    EXPECT_EQ(*UpdateCmdUI(frame.get(), ID_GO_FORWARD).m_enabled, !g_forwardList.isEmpty());
    EXPECT_EQ(*UpdateCmdUI(frame.get(), ID_GO_UP).m_enabled, c.canUp);
    // What the selection shows: the list's folder and the address bar's text.
    const auto* list = frame->findChild<CFileListCtrl*>();
    const auto* pathBar = frame->findChild<CPathBar*>();
    ASSERT_TRUE(list && pathBar);
    EXPECT_EQ(g_pFileList.get(), list);
    EXPECT_EQ(g_pPathBar.get(), pathBar);
    EXPECT_EQ(list->GetFolder(), shown);
    EXPECT_EQ(pathBar->Combo()->currentText(), shown);

    // The profile is read only after the frame is destroyed, when the shown folder is expected to
    // be in "Last Directory".
    frame.reset();
    EXPECT_EQ(GetProfileString(QStringLiteral("Directory"), QStringLiteral("Last Directory")), shown);
}

// Example, "=s a b c < <": opening s records nothing, and the clicks on a, b and c leave back as
// "s a b". The first Back shows b and moves c to forward. The second shows a and appends b,
// leaving back "s" and forward "c b".
const HistoryCase kHistoryCases[] = {
    {"BackTwiceAfterThreeClicks", "=s a b c < <", "a", "s", "c b", true},
    {"ForwardReturns", "=s a b c < < >", "b", "s a", "c", true},
    {"NewFolderAfterBackKeepsForward", "=s a b < c", "c", "s a", "b", true},
    {"ChosenElsewhereRecordsToo", "=s @a @b <", "a", "s", "b", true},
    {"SameFolderAddsNothing", "=s a a @a", "a", "s", "", true},
    {"StartFolderRecordsNothing", "=s =a", "a", "", "", true},
    {"UpGoesToTheParentWithHistory", "=s/sub ^", "s", "s/sub", "", true},
    {"BackAfterUp", "=s/sub ^ <", "s/sub", "", "s", true},
    {"UpDisabledAtTheTop", "=/", "/", "", "", false},
    {"UpAtTheTopDoesNothing", "=/ ^", "/", "", "", false},
    {"UpToTheTop", "=/usr ^", "/", "/usr", "", false},
    {"VanishedFolderIsDroppedFromBack", "=s a b c -b <", "a", "s", "c", true},
    {"HistoryWorksAfterADroppedFolder", "=s a b c -b < > <", "a", "s", "c", true},
    {"VanishedFolderIsDroppedFromForward", "=s a b c < < -c > >", "b", "s a", "", true},
    {"NothingLeftToGoBackTo", "=s a -s <", "a", "", "", true},
};

// Each case name becomes the test-name suffix, so names stay single words with no spaces or
// punctuation.
INSTANTIATE_TEST_SUITE_P(Table, BrowseBarTest, ::testing::ValuesIn(kHistoryCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
