#include "browser/PreviewBar.h"

#include "FileListTestSupport.h"
#include "browser/FileListCommands.h"
#include "controls/ImagePreviewWnd.h"
#include "platform/fileops/dialogs/FileOpQuestions.h"
#include "platform/framework/ListCtrlTypes.h"

#include <QImage>

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

using lxtest::Q;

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
        EXPECT_TRUE(lxtest::SpinUntil([&] { return near(centre(), step.colour); }, 10000)) << centre().name().toStdString();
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
        ASSERT_TRUE(lxtest::SpinUntil([&] { return preview->GetPath() == Q(dir / "a.png"); })) << "a.png previewed";

        ASSERT_TRUE(ExecuteCommand(f.frame.get(), c.command));
        EXPECT_TRUE(lxtest::SpinUntil([&] { return f.list->GetItemCount() == 0; })) << "the list emptied";
        EXPECT_EQ(preview->GetPath().toStdString(), "");
        const QImage shot = preview->grab().toImage();
        EXPECT_EQ(shot.pixelColor(shot.width() / 2, shot.height() / 2), QColor(255, 255, 255));
        UserFileOpQuestions() = saved;
    }
}

} // namespace
