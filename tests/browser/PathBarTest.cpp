/*
 * Tests the path bar's list of recently visited folders and how it treats typed paths. Every test
 * starts with the stored history cleared and a fresh temporary folder as the root, and each bar is
 * a child of one shared panel. The history is read back from the profile only after the bar that
 * wrote it has been destroyed, and a new bar loads it again. Two table-driven suites check stored
 * values that cannot be read and typed text confirmed by Return, by leaving with Tab, or by
 * picking an entry.
 */
#include "browser/PathBar.h"

#include "browser/BrowseBar.h"
#include "mail/wizard/WizardTestSupport.h"
#include "platform/framework/WindowStyles.h"
#include "platform/framework/core/Profile.h"
#include "res/FrameResources.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>

namespace {

// Profile section and entry that hold the history bytes; the tests write and read them directly to
// see what the bar stores.
const QString kSection = QStringLiteral("Recent Visited Path");
const QString kEntry = QStringLiteral("Visited Path");

// Returns the drop-down texts in list order, so they can be compared with History().
QStringList ComboItems(const CPathBar& bar)
{
    QStringList items;
    for (int i = 0; i < bar.Combo()->count(); ++i)
        items.append(bar.Combo()->itemText(i));
    return items;
}

class PathBarTest : public ::testing::Test {
protected:
    // Resources are loaded once for the suite, before any bar is created.
    static void SetUpTestSuite() { InitFrameResources(); }
    void SetUp() override
    {
        // An empty value reads as no folders (see the "Empty" case), so every test starts with an
        // empty history.
        WriteProfileBinary(kSection, kEntry, QByteArray());
        // m_root is the temporary folder as a QString; folder paths are built on it and it
        // replaces "%1" in the typed cases.
        m_root = QString::fromStdString(m_dir.path().string());
    }

    // A folder of the test folder, made when missing.
    QString Folder(const QString& name)
    {
        std::filesystem::create_directories((m_dir.path() / name.toStdString()));
        // The path is joined with '/', and tests compare History() against exactly this spelling.
        return m_root + u'/' + name;
    }
    std::unique_ptr<CPathBar> NewBar()
    {
        auto bar = std::make_unique<CPathBar>();
        // A failed Create only records a failure; the bar is still returned so the test can go on.
        EXPECT_TRUE(bar->Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, 400, 30}, &m_panel, 125));
        return bar;
    }

    lxtest::TempDir m_dir;
    QString m_root;
    // Parent widget for every bar a test creates.
    QWidget m_panel;
};

TEST_F(PathBarTest, StoredHistoryKeepsTheArchiveLayout)
{
    // A 16-bit count, then each folder with a length byte, newest first.
    const QByteArray stored("\x02\x00\x02/a\x04/b c", 10);
    // The same bytes are checked in both directions, so saving and loading both follow the
    // documented layout.
    EXPECT_EQ(CPathBar::SaveHistory({"/a", "/b c"}), stored);
    EXPECT_EQ(CPathBar::LoadHistory(stored), (QStringList{"/a", "/b c"}));
}

TEST_F(PathBarTest, KeepsTheTenNewestFoldersNewestFirst)
{
    QStringList visited;
    // Eleven folders, f0 to f10; prepending puts the newest first, so visited[0] is f10 and
    // visited[10] is f0.
    for (int i = 0; i <= 10; ++i)
        visited.prepend(Folder(QStringLiteral("f%1").arg(i)));
    const QStringList newest = visited.mid(0, CPathBar::kHistorySize);
    {
        auto bar = NewBar();
        // Walking backwards sets f0 first and f10 last, which leaves the bar newest first, in the
        // same order as visited.
        for (auto it = visited.crbegin(); it != visited.crend(); ++it)
            bar->SetPath(*it);
        // A folder already recorded moves nothing.
        bar->SetPath(visited[4]);
        EXPECT_EQ(bar->History(), newest);
        EXPECT_EQ(ComboItems(*bar), newest);
        // The edit field shows the folder just set, even though the list order did not change.
        EXPECT_EQ(bar->Combo()->currentText(), visited[4]);
        EXPECT_TRUE(bar->IsInHistory(visited[9]));
        EXPECT_FALSE(bar->IsInHistory(visited[10]));
    }
    // Read after the bar's scope has ended, so this is the value that bar left behind.
    const std::optional<QByteArray> stored = GetProfileBinary(kSection, kEntry);
    ASSERT_TRUE(stored);
    EXPECT_EQ(CPathBar::LoadHistory(*stored), newest);

    // The next run lists them again, without the folders deleted in between.
    std::filesystem::remove_all(visited[2].toStdString());
    QStringList left = newest;
    left.removeAt(2);
    // A new bar loads the stored value when it is created and skips folders that no longer exist.
    auto again = NewBar();
    EXPECT_EQ(again->History(), left);
    EXPECT_EQ(ComboItems(*again), left);
}

TEST_F(PathBarTest, AStoredResourcePathIsDroppedAtTheNextStart)
{
    // ":/res" is a Qt resource path; loading drops it and keeps only the real folder.
    WriteProfileBinary(kSection, kEntry, CPathBar::SaveHistory({":/res", Folder("a")}));
    auto bar = NewBar();
    EXPECT_EQ(bar->History(), QStringList{Folder("a")});
}

struct StoredCase {
    const char* name;
    int truncate;       // bytes cut off the end of the stored value of a, b
    const char* bytes;  // or this value instead, when not null
    int expected;       // folders read: 0 or 2
};

// Lets gtest print a case by its name in failure output.
void PrintTo(const StoredCase& c, std::ostream* os)
{
    *os << c.name;
}

class StoredHistory : public PathBarTest, public ::testing::WithParamInterface<StoredCase> {};

TEST_P(StoredHistory, ValueThatCannotBeReadGivesAnEmptyHistory)
{
    const StoredCase& c = GetParam();
    const QStringList folders{Folder("a"), Folder("b")};
    // Starts from a valid saved history of a and b, then either cuts bytes off the end or replaces
    // the value with the case's own bytes.
    QByteArray value = CPathBar::SaveHistory(folders);
    value.chop(c.truncate);
    if (c.bytes)
        value = QByteArray(c.bytes);
    WriteProfileBinary(kSection, kEntry, value);
    auto bar = NewBar();
    // mid(0, 0) is empty and mid(0, 2) is both folders, matching the two allowed outcomes.
    EXPECT_EQ(bar->History(), folders.mid(0, c.expected));
    EXPECT_EQ(ComboItems(*bar), folders.mid(0, c.expected));
    // The bar works as usual afterwards.
    bar->SetPath(Folder("c"));
    EXPECT_EQ(bar->History().first(), Folder("c"));
}

// Every case except Whole must load nothing; LastByteMissing shows that one missing byte drops the
// whole history, not only the last folder.
const StoredCase kStoredCases[] = {
    {"Whole", 0, nullptr, 2},
    {"Empty", 0, "", 0},
    {"LastByteMissing", 1, nullptr, 0},
    {"CountOnly", 0, "\x02", 0},
    {"CountBeyondTheData", 0, "\x09\x00\x02/a", 0},
    {"HugeCount", 0, "\xff\xff\xff\xff\xff\x7f\x02/a", 0},
    {"StringLengthBeyondTheData", 0, "\x01\x00\xff\xff\x7f/a", 0},
};

// Each instance is named after its case.
INSTANTIATE_TEST_SUITE_P(Table, StoredHistory, ::testing::ValuesIn(kStoredCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct TypedCase {
    const char* name;
    const char* text;   // "%1": the test folder, which holds the folders a, "a ", b and c and the file f.jpg
    const char* how;    // "return", "tab" (leaving the text) or "pick" (the entry with the text)
    bool browses;
    bool refused;       // "Please enter a valid path" shown
    const char* goesTo = nullptr; // where it browses, when not the text itself
};

// Lets gtest print a case by its name in failure output.
void PrintTo(const TypedCase& c, std::ostream* os)
{
    *os << c.name;
}

class TypedPath : public PathBarTest, public ::testing::WithParamInterface<TypedCase> {};

TEST_P(TypedPath, OnlyExistingFoldersAreBrowsed)
{
    const TypedCase& c = GetParam();
    const QString a = Folder("a");
    const QString b = Folder("b");
    const QString folderC = Folder("c");
    Folder("a ");
    lxtest::WriteFile(m_dir / "f.jpg", "x");
    // The back and forward lists are globals, so they are cleared to hold only this test's
    // navigation.
    g_backList.clear();
    g_forwardList.clear();
    CBrowseBar browse(32803, QStringLiteral("Browse"), nullptr);
    auto bar = NewBar();
    // With the bar present, selecting a records it, so together with the two SetPath calls the
    // history becomes b, c, a. Selecting a again keeps that order and leaves a as the shown folder
    // that refused cases stay on.
    browse.SelectFolder(a, false);
    bar->SetPath(folderC);
    bar->SetPath(b);
    browse.SelectFolder(a, false);
    const QStringList before{b, folderC, a};
    ASSERT_EQ(bar->History(), before);

    // Texts without "%1", such as "a" or ":/res", come through unchanged.
    const QString text = QString::fromUtf8(c.text).arg(m_root);
    // Typed: the last character comes from the keyboard, so the text counts as edited; a line
    // break at the end comes with a paste.
    const QString keyed = text.endsWith(u'\n') ? text.chopped(1) : text;
    // Example "%1/b\n": the edit text is set to "%1/", a key press types "b", and the "\n" is
    // inserted afterwards as a paste would. For "a", the edit text is empty and the key press
    // types "a".
    bar->Combo()->setEditText(keyed.chopped(1));
    QKeyEvent key(QEvent::KeyPress, 0, Qt::NoModifier, keyed.right(1));
    QApplication::sendEvent(bar->Combo(), &key);
    bar->Combo()->lineEdit()->insert(text.mid(keyed.size()));
    // Compared as std::string so a mismatch prints readably.
    ASSERT_EQ(bar->Combo()->currentText().toStdString(), text.toStdString());
    // Catches the next message box; Text() stays empty when none is shown.
    wizardtest::NextMessageBox box;
    if (c.how == std::string("return")) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(bar->Combo(), &press);
    } else if (c.how == std::string("tab")) {
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(bar->Combo(), &out);
    } else {
        // Emits activation for the entry whose text matches, for example the recorded folder c.
        emit bar->Combo()->activated(bar->Combo()->findText(text));
    }
    // Lets queued handling finish before the results are checked.
    QApplication::processEvents();

    // The expected shown folder: a when nothing is browsed, goesTo when it is given, otherwise the
    // cleaned text, so "%1/b/" becomes "%1/b".
    const QString browsed = !c.browses ? a : c.goesTo ? QString::fromUtf8(c.goesTo).arg(m_root) : QDir::cleanPath(text);
    EXPECT_EQ(browse.GetSelectedPath(), browsed);
    // A browse from a pushes a onto the back list; a refusal leaves the list empty.
    EXPECT_EQ(g_backList, c.browses ? QStringList{a} : QStringList{});
    EXPECT_EQ(box.Text(), c.refused ? QStringLiteral("Please enter a valid path") : QString());
    // The browsed folder is put in front only when it is new: the root is added, while a picked c
    // is already recorded and leaves the history as it was.
    const bool recorded = c.browses && !before.contains(browsed);
    EXPECT_EQ(bar->History(), recorded ? QStringList{browsed} + before : before);
}

// "a " exists as a folder, so a trailing blank names it; a leading blank makes the path one that
// does not exist. The Tab cases show that leaving the field never browses, even with a recorded
// entry's text.
const TypedCase kTypedCases[] = {
    {"FolderAndReturn", "%1", "return", true, false},
    {"FolderWithSlashAndReturn", "%1/b/", "return", true, false},
    {"FileIsRefused", "%1/f.jpg", "return", false, true},
    {"MissingPathIsRefused", "%1/nothing", "return", false, true},
    {"RelativePathIsRefused", "a", "return", false, true},
    {"TrailingBlankIsPartOfTheName", "%1/a ", "return", true, false},
    {"LeadingBlankIsPartOfThePath", " %1/a", "return", false, true},
    {"TrailingLineBreakIsCut", "%1/b\n", "return", true, false, "%1/b"},
    {"ResourceFolderIsRefused", ":/res", "return", false, true},
    {"TabDoesNothing", "%1", "tab", false, false},
    {"TabOnAnEntryDoesNothing", "%1/c", "tab", false, false},
    {"PickedEntryIsBrowsed", "%1/c", "pick", true, false},
};

INSTANTIATE_TEST_SUITE_P(Table, TypedPath, ::testing::ValuesIn(kTypedCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
