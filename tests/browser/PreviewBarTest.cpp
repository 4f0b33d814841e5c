#include "browser/PreviewBar.h"

#include "FileListTestSupport.h"
#include "browser/FileListCommands.h"
#include "browser/PathBar.h"
#include "controls/ImagePreviewWnd.h"
#include "platform/fileops/dialogs/FileOpQuestions.h"
#include "platform/framework/ListCtrlTypes.h"

#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QTest>

#include "support/OwnTime.h"
#include "support/QtPrinters.h"
#include "support/Sanitizers.h"

#include <gtest/gtest.h>

using lxtest::Q;
using namespace std::chrono_literals;

namespace {

TEST(PreviewBarTest, ThePreviewFollowsASingleSelectedPictureAndClearsOnAFolder)
{
    lxtest::TempDir tmp;
    const auto dir = tmp / "pics";
    std::filesystem::create_directories(dir / "sub");
    ASSERT_TRUE(lxtest::WritePicture(dir / "a.png", 64, 48, RGBQUAD{0, 0, 255, 0}));
    ASSERT_TRUE(lxtest::WritePicture(dir / "b.jpg", 64, 48, RGBQUAD{255, 0, 0, 0}));
    lxtest::BrowserFixture f;
    ASSERT_TRUE(f.loaded);
    f.frame->show();
    ASSERT_TRUE(f.Show(Q(dir)));
    CPreviewBar* bar = f.frame->PreviewPane();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(g_pPreviewBar.get(), bar);
    CImagePreviewWnd* preview = bar->PreviewWnd();
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(preview->GetDlgCtrlID(), UINT(IDC_PREVIEW_WND));

    const auto index = [&](const char* name) {
        for (int i = 0; i < f.list->GetItemCount(); ++i)
            if (f.list->GetRecord(i)->m_strName == QLatin1String(name))
                return i;
        return -1;
    };
    const auto centre = [&] {
        const QImage shot = preview->grab().toImage();
        return shot.pixelColor(shot.width() / 2, shot.height() / 2);
    };
    // JPEG may move a channel by a step or two.
    const auto near = [](const QColor& a, const QColor& b) {
        return std::abs(a.red() - b.red()) <= 3 && std::abs(a.green() - b.green()) <= 3 && std::abs(a.blue() - b.blue()) <= 3;
    };
    const struct {
        const char* title;
        std::vector<const char*> select;   // selected in this order, after clearing
        QString path;
        QColor colour;
    } steps[] = {
        {"a picture", {"a.png"}, Q(dir / "a.png"), QColor(255, 0, 0)},
        {"another picture", {"b.jpg"}, Q(dir / "b.jpg"), QColor(0, 0, 255)},
        {"a folder clears", {"sub"}, QString(), QColor(255, 255, 255)},
        {"a picture again", {"a.png"}, Q(dir / "a.png"), QColor(255, 0, 0)},
        {"a second selected keeps the first", {"a.png", "b.jpg"}, Q(dir / "a.png"), QColor(255, 0, 0)},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.title);
        for (int i = 0; i < f.list->GetItemCount(); ++i)
            f.list->SetItemState(i, 0, LVIS_SELECTED | LVIS_FOCUSED);
        for (const char* name : step.select)
            f.list->SetItemState(index(name), LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        EXPECT_TRUE(lxtest::ProcessEventsUntil([&] { return near(centre(), step.colour); }, 10s)) << centre().name().toStdString();
        EXPECT_EQ(preview->GetPath().toStdString(), step.path.toStdString());
    }
}

// The preview shows nothing once the list has nothing selected: after the selected picture was
// deleted or moved away through the list's commands.
TEST(PreviewBarTest, ThePreviewClearsWhenTheSelectionGoes)
{
    namespace fs = std::filesystem;
    const struct {
        const char* title;
        UINT command;
    } cases[] = {
        {"selected picture deleted", ID_FILE_DELETE},
        {"selected picture moved away", ID_FILE_MOVE_TO},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        lxtest::TempDir tmp;
        const fs::path dir = tmp / "pics", empty = tmp / "empty";
        fs::create_directories(dir);
        fs::create_directories(empty);
        ASSERT_TRUE(lxtest::WritePicture(dir / "a.png", 64, 48, RGBQUAD{0, 0, 255, 0}));
        const FileOpQuestions saved = UserFileOpQuestions();
        UserFileOpQuestions().confirmDelete = [](QWidget*, int, bool) { return true; };
        UserFileOpQuestions().shiftHeld = [] { return true; };   // for good: the Trash stays empty
        UserFileOpQuestions().chooseFolder = [&](QWidget*, const QString&) { return Q(empty); };
        lxtest::BrowserFixture f;
        f.frame->show();
        ASSERT_TRUE(f.Show(Q(dir)));
        CImagePreviewWnd* preview = f.frame->PreviewPane()->PreviewWnd();
        ASSERT_TRUE(lxtest::ProcessEventsUntil([&] { return preview->GetPath() == Q(dir / "a.png"); }, 20s)) << "a.png previewed";

        ASSERT_TRUE(ExecuteCommand(f.frame.get(), c.command));
        EXPECT_TRUE(lxtest::ProcessEventsUntil([&] { return f.list->GetItemCount() == 0; }, 20s)) << "the list emptied";
        EXPECT_EQ(preview->GetPath().toStdString(), "");
        const QImage shot = preview->grab().toImage();
        EXPECT_EQ(shot.pixelColor(shot.width() / 2, shot.height() / 2), QColor(255, 255, 255));
        UserFileOpQuestions() = saved;
    }
}

// Enters a folder as a user does: its path typed into the address bar, then Return. Returns
// the processor time in milliseconds the interface thread used for the Return key.
std::int64_t EnterFolder(lxtest::BrowserFixture& f, const QString& folder)
{
    QComboBox* combo = static_cast<CPathBar*>(f.pane->AddressBar())->Combo();
    combo->lineEdit()->selectAll();
    QTest::keyClicks(combo->lineEdit(), folder);
    lxtest::ThreadCpuClock own;
    QTest::keyClick(combo, Qt::Key_Return);
    return own.Restart();
}

// A large picture is still being decoded for the preview when the user enters another folder:
// the preview empties at once, without the interface waiting for that decode, and then shows
// the new folder's picture, if it has one, never the old one. An empty folder leaves the
// status panes as they were.
TEST(PreviewBarTest, EnteringAFolderDropsTheOldPreviewAtOnce)
{
    namespace fs = std::filesystem;
    lxtest::TempDir tmp;
    const fs::path big = tmp / "big" / "big.png";
    fs::create_directories(big.parent_path());
    // Large enough that its decode lasts beyond the folder switch, small enough that writing
    // and listing it take a loaded machine seconds, not a minute.
    ASSERT_TRUE(lxtest::WritePicture(big, 4000, 4000, RGBQUAD{0, 0, 255, 0}));
    const struct {
        const char* title;
        const char* picture;   // the entered folder's one picture; null: the folder is empty
        QColor shown;          // the preview's centre once the folder is shown
        const char* type;      // status pane 3 then
    } cases[] = {
        {"empty folder", nullptr, QColor(255, 255, 255), "4000x4000x24 png"},
        {"folder with a picture", "green.png", QColor(0, 255, 0), "64x48x24 png"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        const fs::path entered = tmp / c.title;
        fs::create_directories(entered);
        if (c.picture) {
            ASSERT_TRUE(lxtest::WritePicture(entered / c.picture, 64, 48, RGBQUAD{0, 255, 0, 0}));
        }
        const QString shown = c.picture ? Q(entered / c.picture) : QString();
        lxtest::BrowserFixture f;
        f.frame->show();
        EnterFolder(f, Q(big.parent_path()));
        ASSERT_TRUE(lxtest::ProcessEventsUntil([&] { return f.list->IsPrepared() && !f.list->IsRunning(); }, 60s)) << "big.png listed";
        CImagePreviewWnd* preview = f.frame->PreviewPane()->PreviewWnd();
        ASSERT_TRUE(lxtest::ProcessEventsUntil([&] { return preview->GetPath() == Q(big); }, 60s)) << "big.png previewed";
        // Picked again: the preview decodes it anew, and is at it when the folder changes.
        f.list->SetItemState(0, 0, LVIS_SELECTED | LVIS_FOCUSED);
        f.list->SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        lxtest::ProcessEventsFor(30ms);

        // The interface thread itself does next to nothing for the switch (2-3 ms on a quiet
        // machine); decoding the rest of the old picture on it would take hundreds.
        EXPECT_LT(EnterFolder(f, Q(entered)), lxtest::AtOnceMs(40)) << "ms of the interface's processor time";
        EXPECT_EQ(f.list->GetFolder(), Q(entered));
        EXPECT_EQ(preview->GetPath().toStdString(), "");
        const auto centre = [&] {
            const QImage shot = preview->grab().toImage();
            return shot.pixelColor(shot.width() / 2, shot.height() / 2);
        };
        EXPECT_EQ(centre(), QColor(255, 255, 255));
        bool oldShown = false;
        EXPECT_TRUE(lxtest::ProcessEventsUntil([&] {
            oldShown = oldShown || preview->GetPath() == Q(big);
            return preview->GetPath() == shown && centre() == c.shown;
        }, 20s)) << "the preview showing " << shown.toStdString();
        EXPECT_FALSE(oldShown);
        EXPECT_EQ(f.StatusPane(3).toStdString(), c.type);
    }
}

} // namespace
