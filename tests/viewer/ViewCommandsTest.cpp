#include "viewer/ViewCommands.h"

#include "ViewerTestSupport.h"
#include "platform/clipboard/ClipboardFiles.h"
#include "platform/fileops/dialogs/FileOpQuestions.h"

#include "appcore/Launchers.h"
#include "appcore/ViewerApp.h"
#include "mail/wizard/EmailWizard.h"
#include "platform/kit/qt/KitClipboard.h"
#include "platform/scanner/core/SaneLibrary.h"
#include "print/dialogs/PrintImagesDlg.h"
#include "records/FileItem.h"
#include "res/FrameResources.h"
#include "res/StringTable.h"
#include "support/FailingDisk.h"
#include "support/KitPictures.h"
#include "support/OwnTime.h"
#include "support/SanePassThrough.h"
#include "support/ScratchMount.h"
#include "support/ScanDialogs.h"
#include "viewer/EditFrameWnd.h"
#include "platform/docking/KitStatusBar.h"
#include "viewer/core/EffectParams.h"

#include <QClipboard>
#include <QComboBox>
#include <QFileDialog>
#include <QMimeData>
#include <QPointer>
#include <QWizard>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>

#include <sys/xattr.h>

using namespace std::chrono_literals;

namespace {

using kittest::Colours;
using kittest::Grid;
using namespace viewertest;

QString PathOf(const std::filesystem::path& p)
{
    return QString::fromStdString(p.string());
}

QWidget* NoBrowser(const QString&)
{
    return new QWidget;
}

// Three frames of one pixel: black, white and red.
std::string ThreeFrameGif()
{
    const unsigned char bytes[] = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x81, 0, 0,
                                   0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0xFF,
                                   0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 0x44, 0x01, 0,
                                   0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 0x4C, 0x01, 0,
                                   0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 0x54, 0x01, 0,
                                   0x3B};
    return std::string(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

// The viewer frame on pictures p0.bmp, p1.bmp, ... of 24 x 16 pixels, each of its own colours.
class ViewCommandsTest : public testing::Test {
protected:
    static void SetUpTestSuite() { InitFrameResources(); }
    void SetUp() override
    {
        g_launchers.createBrowser = &NoBrowser;
        g_launchers.createViewer = &CreateViewerFrame;
        theApp.SetMainWindow(nullptr);
    }
    void TearDown() override
    {
        theApp.DestroyViewerFrame();
        theApp.SetMainWindow(nullptr);
    }

    QStringList Pictures(int count)
    {
        QStringList paths;
        for (int i = 0; i < count; ++i) {
            CImageEx picture = Pattern(24, 16);
            picture.SetPixelColor(0, 0, RGBQUAD{BYTE(i * 40), 0, 0, 0});
            const auto file = dir / ("p" + std::to_string(i) + ".bmp");
            EXPECT_TRUE(picture.Save(file, CXIMAGE_FORMAT_BMP));
            paths << PathOf(file);
        }
        return paths;
    }
    // The viewer made as the program makes it, once it shows the current picture.
    CEditFrameWnd* Open(const QStringList& paths, int current)
    {
        CEditFrameWnd* frame = OpenViewer(paths, current);
        if (frame) {
            EXPECT_TRUE(WaitForPicture(frame, current));
            // SANE starts on a worker; the scan command waits for it.
            EXPECT_TRUE(lxtest::ProcessEventsUntil([frame] { return !frame->View()->IsSourceManagerLoading(); })) << "SANE started";
        }
        return frame;
    }
    static bool Enabled(CEditFrameWnd* frame, UINT id) { return UpdateCmdUI(frame, id).m_enabled.value_or(false); }
    static QStringList List(CEditFrameWnd* frame)
    {
        QStringList paths;
        for (int i = 0; i < frame->GetCount(); ++i)
            paths << frame->PathAt(i);
        return paths;
    }
    static void Change(CEditFrameWnd* frame)
    {
        ASSERT_TRUE(ExecuteCommand(frame, ID_IMAGE_MIRROR));
        ASSERT_TRUE(lxtest::ProcessEventsUntil([frame] { return !frame->View()->IsBusy(); }, 5s));
    }

    lxtest::TempDir dir;
};

// Which of the view's commands are on: without a picture, with one, and while the worker runs
// (then only Exit). Scanning needs only SANE, which the tests have.
TEST_F(ViewCommandsTest, EnableStates)
{
    struct Row {
        UINT id;
        bool empty, picture;
    } rows[] = {
        {ID_FILE_OPEN, true, true},           {ID_FILE_SAVE, false, true},
        {ID_FILE_SAVE_AS, false, true},       {ID_FILE_CLOSE, false, true},
        {ID_VIEWER_COPY_IMAGE, false, true},  {ID_VIEWER_PRINT, false, true},
        {ID_VIEWER_SEND_MAIL, false, true},   {ID_VIEWER_BROWSE, true, true},
        {ID_VIEWER_EXIT, true, true},         {ID_VIEWER_NEXT_FRAME, false, false},
        {ID_VIEWER_FIRST_FRAME, false, false}, {ID_VIEWER_ACQUIRE, true, true},
        {ID_VIEWER_COPY_TO, false, true},     {ID_WALLPAPER_CENTER, false, true},
        {ID_WALLPAPER_RESTORE, true, true},   {ID_EDIT_COPY, false, true},
    };
    CEditFrameWnd* empty = Open({}, -1);
    ASSERT_NE(empty, nullptr);
    for (const Row& r : rows)
        EXPECT_EQ(Enabled(empty, r.id), r.empty) << "no picture " << r.id;
    theApp.DestroyViewerFrame();

    CEditFrameWnd* frame = Open(Pictures(1), 0);
    ASSERT_NE(frame, nullptr);
    for (const Row& r : rows)
        EXPECT_EQ(Enabled(frame, r.id), r.picture) << "picture " << r.id;

    EffectParams.p[0] = 600;
    frame->View()->StartOperation(ID_IMAGE_GAUSSIAN_BLUR, true, false);
    ASSERT_TRUE(frame->View()->IsBusy());
    for (const Row& r : rows)
        EXPECT_EQ(Enabled(frame, r.id), r.id == ID_VIEWER_EXIT) << "busy " << r.id;
    frame->View()->CancelOperation();
}

// Frame commands step through a three-frame GIF; each step shows that frame's pixel and title,
// and the commands that would leave the file are off at its ends.
TEST_F(ViewCommandsTest, FramesOfAThreeFrameGif)
{
    const auto file = dir / "three.gif";
    lxtest::WriteFile(file, ThreeFrameGif());
    CEditFrameWnd* frame = Open({PathOf(file)}, 0);
    ASSERT_NE(frame, nullptr);
    CImageEditWnd* view = frame->View();
    ASSERT_EQ(view->GetFrameCount(), 3);
    struct Step {
        UINT command;
        int frame;
        std::uint32_t colour;
    } steps[] = {
        {ID_VIEWER_NEXT_FRAME, 1, 0xFFFFFF}, {ID_VIEWER_NEXT_FRAME, 2, 0xFF0000}, {ID_VIEWER_PREV_FRAME, 1, 0xFFFFFF},
        {ID_VIEWER_FIRST_FRAME, 0, 0x000000}, {ID_VIEWER_LAST_FRAME, 2, 0xFF0000},
    };
    EXPECT_FALSE(Enabled(frame, ID_VIEWER_PREV_FRAME));
    EXPECT_FALSE(Enabled(frame, ID_VIEWER_FIRST_FRAME));
    for (const Step& s : steps) {
        ASSERT_TRUE(ExecuteCommand(frame, s.command)) << s.command;
        ASSERT_TRUE(WaitForPicture(*view, PathOf(file)));
        EXPECT_EQ(view->GetFrame(), s.frame);
        EXPECT_EQ(Colours(*view->GetImage())[0][0], s.colour);
        EXPECT_TRUE(frame->windowTitle().endsWith(QStringLiteral(" : %1").arg(s.frame + 1))) << frame->windowTitle().toStdString();
        EXPECT_EQ(Enabled(frame, ID_VIEWER_NEXT_FRAME), s.frame < 2);
        EXPECT_EQ(Enabled(frame, ID_VIEWER_LAST_FRAME), s.frame < 2);
        EXPECT_EQ(Enabled(frame, ID_VIEWER_PREV_FRAME), s.frame > 0);
        EXPECT_EQ(Enabled(frame, ID_VIEWER_FIRST_FRAME), s.frame > 0);
    }
    // A changed frame asks first; Cancel keeps it.
    Change(frame);
    MessageBoxAnswerer cancel(QMessageBox::Cancel);
    EXPECT_TRUE(ExecuteCommand(frame, ID_VIEWER_FIRST_FRAME));
    EXPECT_EQ(cancel.shown, 1);
    EXPECT_EQ(view->GetFrame(), 2);
    EXPECT_TRUE(view->IsModified());
}

// On a desktop the program cannot drive, the wallpaper commands say so instead of passing
// silently.
TEST_F(ViewCommandsTest, WallpaperCommandsShowWhyTheyFailed)
{
    CEditFrameWnd* frame = Open(Pictures(1), 0);
    ASSERT_NE(frame, nullptr);
    ASSERT_TRUE(lxtest::ProcessEventsUntil([frame] { return !frame->View()->IsBusy() && frame->View()->HasImage(); }, 5s));
    const QByteArray saved = qgetenv("XDG_CURRENT_DESKTOP");
    qputenv("XDG_CURRENT_DESKTOP", "LXQt");
    for (UINT id : {ID_WALLPAPER_CENTER, ID_WALLPAPER_RESTORE}) {
        MessageBoxAnswerer ok(QMessageBox::Ok);
        EXPECT_TRUE(ExecuteCommand(frame, id));
        EXPECT_EQ(ok.shown, 1) << id;
        EXPECT_EQ(ok.texts.value(0), QStringLiteral("这个桌面环境不能由本程序设置墙纸，请在桌面的设置中更换墙纸。")) << id;
    }
    qputenv("XDG_CURRENT_DESKTOP", saved);
}

struct FormatCase {
    const char* extension;
    bool exact;   // every pixel comes back as it was
};

// Save As writes each format of the save filter; the written file is shown as a new entry
// before the one it came from, and reads back at the picture's size.
TEST_F(ViewCommandsTest, SaveAsEachFormatAndBack)
{
    const FormatCase cases[] = {
        {"bmp", true}, {"jpg", false}, {"gif", false}, {"png", true},  {"tif", true},  {"tga", true},
        {"pcx", true}, {"wbmp", false}, {"wmf", false}, {"ras", true}, {"pnm", true}, {"pgx", false},
    };
    const QStringList pictures = Pictures(1);
    CEditFrameWnd* frame = Open(pictures, 0);
    ASSERT_NE(frame, nullptr);
    CImageEditWnd* view = frame->View();
    const Grid original = Colours(*view->GetImage());
    for (const FormatCase& c : cases) {
        SCOPED_TRACE(c.extension);
        ASSERT_TRUE(frame->ShowImageAt(frame->GetCount() - 1));
        ASSERT_TRUE(WaitForPicture(frame, frame->GetCount() - 1));
        ASSERT_EQ(view->GetPath(), pictures[0]);
        const int before = frame->GetCount();
        const QString target = PathOf(dir / (std::string("saved.") + c.extension));
        FileDialogAnswerer answer({target});
        ASSERT_TRUE(ExecuteCommand(frame, ID_FILE_SAVE_AS));
        EXPECT_EQ(answer.shown, 1);
        // The own name is proposed with the JPEG entry of the filter chosen.
        EXPECT_EQ(answer.proposed.value(0), pictures[0]);
        EXPECT_TRUE(answer.filters.value(0).startsWith(QStringLiteral("JPEG Files")));
        ASSERT_EQ(frame->GetCount(), before + 1);
        ASSERT_TRUE(WaitForPicture(frame, before - 1));
        EXPECT_EQ(view->GetPath(), target);
        EXPECT_FALSE(view->IsModified());
        ASSERT_EQ(view->GetImage()->GetWidth(), 24u);
        ASSERT_EQ(view->GetImage()->GetHeight(), 16u);
        if (c.exact) {
            EXPECT_EQ(Colours(*view->GetImage()), original);
        }
    }
}

// A Photoshop file of 2 x 2 pixels, eight bits per channel, uncompressed.
std::string TwoByTwoPsd()
{
    const auto be16 = [](int v) { return std::string{char(v >> 8), char(v & 0xFF)}; };
    const auto be32 = [&](int v) { return be16(v >> 16) + be16(v & 0xFFFF); };
    std::string psd = "8BPS" + be16(1) + std::string(6, '\0') + be16(3) + be32(2) + be32(2) + be16(8) + be16(3);
    psd += be32(0) + be32(0) + be32(0) + be16(0);
    psd += std::string("\xFF\x00\x00\xFF", 4) + std::string("\x00\xFF\x00\x80", 4) + std::string("\x00\x00\xFF\x40", 4);
    return psd;
}

// Save on a file the program cannot write opens Save As with the name given the extension of
// the type chosen, following the type the user picks; the picture is written in that type.
TEST_F(ViewCommandsTest, SaveOfAnUnwritableTypeProposesTheChosenOne)
{
    const auto psd = dir / "shot.psd";
    lxtest::WriteFile(psd, TwoByTwoPsd());
    CEditFrameWnd* frame = Open({PathOf(psd)}, 0);
    ASSERT_NE(frame, nullptr);
    ASSERT_TRUE(frame->View()->HasImage());
    QStringList proposed;
    QTimer watch;
    watch.setInterval(10);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        auto* types = dialog ? dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo")) : nullptr;
        if (!types)
            return;
        proposed << dialog->selectedFiles().value(0);
        // The user picks PNG, then JPEG again, then saves under the name shown.
        for (const QString& type : {QStringLiteral("Portable"), QStringLiteral("JPEG")}) {
            const int row = types->findText(type, Qt::MatchStartsWith);
            types->setCurrentIndex(row);
            emit types->activated(row);
            proposed << dialog->selectedFiles().value(0);
        }
        static_cast<QDialog*>(dialog)->accept();
    });
    watch.start();
    Choose(frame, ID_FILE_SAVE);
    watch.stop();
    const QString jpg = PathOf(dir / "shot.jpg");
    EXPECT_EQ(proposed, (QStringList{jpg, PathOf(dir / "shot.png"), jpg}));
    CImageEx written;
    ASSERT_TRUE(written.Load(jpg.toStdString(), CXIMAGE_FORMAT_JPG)) << written.GetLastError();
    EXPECT_EQ(written.GetWidth(), 2u);
    EXPECT_EQ(frame->View()->GetPath(), jpg);
    EXPECT_EQ(lxtest::ReadFile(psd), TwoByTwoPsd());
}

// Save and Save As never lose what is on disk: a failed write keeps the file and the changes
// and says why; under its own name the picture counts as saved; a two-frame file goes to
// Save As and stays as it was.
TEST_F(ViewCommandsTest, SavingKeepsFilesAndChanges)
{
    const QStringList pictures = Pictures(2);
    CEditFrameWnd* frame = Open(pictures, 1);
    ASSERT_NE(frame, nullptr);
    CImageEditWnd* view = frame->View();

    Change(frame);
    const std::string before = lxtest::ReadFile(pictures[1].toStdString());
    // Replacing a file under a name of no picture format: the kit refuses and says so. Then
    // the picture goes over its own file, then a three-frame file is saved.
    const auto notes = dir / "notes.xyz";
    lxtest::WriteFile(notes, "keep me");
    const auto gif = dir / "three.gif";
    lxtest::WriteFile(gif, ThreeFrameGif());
    const QString copy = PathOf(dir / "copy.png");
    // Every box is answered, so nothing unexpected can hold the test up; the counts tell.
    MessageBoxAnswerer yes(QMessageBox::Yes);
    FileDialogAnswerer answer({PathOf(notes), pictures[1], copy});

    ASSERT_TRUE(ExecuteCommand(frame, ID_FILE_SAVE_AS));
    EXPECT_EQ(yes.shown, 2);   // replace, then the kit's error
    EXPECT_TRUE(view->IsModified());
    EXPECT_EQ(List(frame), pictures);
    EXPECT_EQ(lxtest::ReadFile(notes), "keep me");
    EXPECT_EQ(lxtest::ReadFile(pictures[1].toStdString()), before);

    ASSERT_TRUE(ExecuteCommand(frame, ID_FILE_SAVE_AS));
    EXPECT_EQ(yes.shown, 3);   // replace
    EXPECT_FALSE(view->IsModified());
    EXPECT_EQ(List(frame), pictures);
    EXPECT_NE(lxtest::ReadFile(pictures[1].toStdString()), before);

    ASSERT_TRUE(frame->ReplaceFileList({PathOf(gif)}, 0));
    ASSERT_TRUE(WaitForPicture(frame, 0));
    Change(frame);
    ASSERT_TRUE(ExecuteCommand(frame, ID_FILE_SAVE));
    EXPECT_EQ(answer.shown, 3);
    EXPECT_EQ(answer.proposed.value(2), PathOf(gif));
    EXPECT_EQ(yes.shown, 3);
    EXPECT_EQ(lxtest::ReadFile(gif), ThreeFrameGif());
    EXPECT_EQ(view->GetPath(), copy);
    EXPECT_EQ(List(frame), (QStringList{copy, PathOf(gif)}));
}

// A photo of noise, which PNG cannot pack: its save takes a while.
CImageEx NoisePhoto(int width, int height)
{
    CImageEx photo;
    EXPECT_TRUE(photo.Create(width, height, 24));
    std::uint32_t seed = 12345;
    for (DWORD y = 0; y < photo.GetHeight(); ++y) {
        BYTE* row = photo.GetBits(y);
        for (DWORD i = 0; i < photo.GetEffWidth(); ++i) {
            seed = seed * 1664525u + 1013904223u;
            row[i] = BYTE(seed >> 24);
        }
    }
    return photo;
}

enum class DuringSave { Nothing, CloseWindow, EditCommand };

struct LargeSaveCase {
    const char* name;
    UINT command;
    DuringSave during;
};

class LargeSaveTest : public ViewCommandsTest, public testing::WithParamInterface<LargeSaveCase> {};

// Save and Save As of a large PNG, chosen from the menu: the window goes on painting while the
// picture is written (the interface thread's timer keeps firing) and the status bar's progress
// moves; a close of the window meanwhile waits for the save and then closes it, an edit command
// meanwhile does nothing; the file holds the edited picture whole and nothing is lost.
TEST_P(LargeSaveTest, TheWindowPaintsWhileThePictureIsWritten)
{
    const LargeSaveCase& c = GetParam();
    const auto file = dir / "photo.png";
    ASSERT_TRUE(NoisePhoto(2400, 1600).Save(file, CXIMAGE_FORMAT_PNG));
    CEditFrameWnd* frame = Open({PathOf(file)}, 0);
    ASSERT_NE(frame, nullptr);
    CImageEditWnd* view = frame->View();
    Change(frame);
    const int undoSteps = view->GetUndoIndex();
    const Grid edited = Colours(*view->GetImage());
    const auto target = c.command == ID_FILE_SAVE ? file : dir / "copy.png";
    FileDialogAnswerer answer({PathOf(target)});
    MessageBoxAnswerer questions(QMessageBox::Cancel);

    // What the interface thread did while the command ran, once the save dialog had gone: its
    // own processor time between two ticks, which a busy machine's scheduler does not stretch.
    bool inCommand = false, acted = false;
    int ticks = 0;
    std::set<long> progress;
    lxtest::ThreadCpuClock sinceTick;
    std::int64_t longestGapMs = 0;
    QTimer tick;
    tick.setInterval(5);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const std::int64_t gapMs = sinceTick.Restart();
        if (!inCommand || QApplication::activeModalWidget())
            return;
        ++ticks;
        longestGapMs = std::max(longestGapMs, gapMs);
        CKitStatusBar* status = frame->StatusBar();
        if (status->HasPaneProgressBar(kPaneProgress))
            progress.insert(status->PaneProgress(kPaneProgress));
        if (acted || progress.empty() || *progress.rbegin() == 0)
            return;
        acted = true;
        if (c.during == DuringSave::CloseWindow)
            frame->close();
        else if (c.during == DuringSave::EditCommand)
            ExecuteCommand(frame, ID_IMAGE_MIRROR);
    });
    tick.start();
    inCommand = true;
    Choose(frame, c.command);
    inCommand = false;
    tick.stop();

    EXPECT_GE(ticks, 3) << "the window never painted while the picture was written";
    EXPECT_GE(progress.size(), 2u) << "the progress never moved";
    EXPECT_LT(longestGapMs, 250) << "the interface thread worked " << longestGapMs << " ms between two paints";
    EXPECT_EQ(answer.shown, c.command == ID_FILE_SAVE_AS ? 1 : 0);
    CImageEx written;
    ASSERT_TRUE(written.Load(target, CXIMAGE_FORMAT_PNG)) << written.GetLastError();
    EXPECT_TRUE(Colours(written) == edited) << "the file does not hold the edited picture";
    if (c.during == DuringSave::CloseWindow) {
        EXPECT_TRUE(lxtest::ProcessEventsUntil([frame] { return !frame->isVisible(); }, 10s)) << "the viewer never closed";
    } else {
        ASSERT_TRUE(lxtest::ProcessEventsUntil([view] { return !view->IsLoading() && !view->IsBusy(); }, 10s));
        // Save As to a new name shows the new file; Save keeps the picture and its undo steps.
        EXPECT_EQ(view->GetPath(), PathOf(target));
        EXPECT_EQ(view->GetUndoIndex(), c.command == ID_FILE_SAVE ? undoSteps : 0);
        EXPECT_FALSE(view->IsModified());
        EXPECT_TRUE(Colours(*view->GetImage()) == edited) << "the picture changed while it was saved";
    }
    EXPECT_EQ(questions.shown, 0) << questions.texts.join('|').toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Saves, LargeSaveTest,
    testing::Values(LargeSaveCase{"Save", ID_FILE_SAVE, DuringSave::Nothing},
                    LargeSaveCase{"SaveAs", ID_FILE_SAVE_AS, DuringSave::Nothing},
                    LargeSaveCase{"SaveThenCloseTheWindow", ID_FILE_SAVE, DuringSave::CloseWindow},
                    LargeSaveCase{"SaveAsThenCloseTheWindow", ID_FILE_SAVE_AS, DuringSave::CloseWindow},
                    LargeSaveCase{"SaveThenAnEdit", ID_FILE_SAVE, DuringSave::EditCommand}),
    [](const testing::TestParamInfo<LargeSaveCase>& info) { return std::string(info.param.name); });

// A save that fails (the disk fills) while a close of the window waits for it, the frame
// deleting itself on close as in the program: the failure is told first, then the close asks
// about the unsaved picture, and only then does the window go.
TEST_F(ViewCommandsTest, FailedSaveWithACloseMeanwhileIsToldBeforeTheWindowGoes)
{
    lxtest::ScratchMount small("size=16m");
    ASSERT_TRUE(small.Mounted()) << small.Why();
    const auto file = small / "big.png";
    ASSERT_TRUE(NoisePhoto(2400, 1600).Save(file, CXIMAGE_FORMAT_PNG));
    auto* frame = qobject_cast<CEditFrameWnd*>(CreateViewerFrame({PathOf(file)}, 0));
    ASSERT_NE(frame, nullptr);
    ASSERT_TRUE(frame->testAttribute(Qt::WA_DeleteOnClose));
    ASSERT_TRUE(WaitForPicture(frame, 0));
    const QPointer<CEditFrameWnd> alive(frame);
    Change(frame);
    MessageBoxAnswerer answers(QMessageBox::No);
    QTimer closer;
    closer.setInterval(5);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (alive && alive->View()->IsSaving() && !QApplication::activeModalWidget()) {
            closer.stop();
            alive->close();
        }
    });
    closer.start();
    Choose(frame, ID_FILE_SAVE);
    ASSERT_TRUE(lxtest::ProcessEventsUntil([&] { return alive.isNull(); }, 10s)) << "the viewer never went";
    ASSERT_EQ(answers.texts.size(), 2) << answers.texts.join(u'|').toStdString();
    EXPECT_TRUE(answers.texts[0].contains(QStringLiteral("No space left on device"))) << answers.texts[0].toStdString();
    EXPECT_EQ(answers.texts[1], LoadStringRes(IDS_SAVE_CHANGES));
}

// What a save meets that the user should still know of, though the picture is saved.
enum class SaveLeftover { FolderNotSynced, EarlierSaveInterrupted };

struct NotedSaveCase {
    const char* name;
    UINT command;
    SaveLeftover leftover;
};

class NotedSaveTest : public ViewCommandsTest, public testing::WithParamInterface<NotedSaveCase> {};

// Save or Save As, chosen from the menu, into a folder that cannot be synced, or over a file
// whose earlier save was interrupted and left its old contents in a copy: the picture is saved,
// nothing is left unsaved, and a box tells the kit's note on it.
TEST_P(NotedSaveTest, TheNoteIsToldAndThePictureSaved)
{
    const NotedSaveCase& c = GetParam();
    const QStringList pictures = Pictures(1);
    CEditFrameWnd* frame = Open(pictures, 0);
    ASSERT_NE(frame, nullptr);
    CImageEditWnd* view = frame->View();
    Change(frame);
    const Grid edited = Colours(*view->GetImage());
    const std::filesystem::path target = c.command == ID_FILE_SAVE ? std::filesystem::path(pictures[0].toStdString()) : dir / "copy.bmp";
    std::optional<lxtest::FailingDisk> disk;
    std::string note;
    if (c.leftover == SaveLeftover::FolderNotSynced) {
        disk.emplace(dir.path(), lxtest::FailingDisk::Fails::SyncOfFolder);
        note = "Saved, but its folder could not be synced, so the new file may not outlast a power cut "
               "(Input/output error): " + target.string();
    } else {
        const std::string copy = target.string() + ".before-save";
        lxtest::WriteFile(copy, "the old picture");
        // The mark the saver sets on a copy once it holds the old contents whole.
        ASSERT_EQ(::setxattr(copy.c_str(), "user.lumrix.before-save", "1", 1, 0), 0);
        note = "An earlier save of this file was interrupted; its old contents are kept in " + copy;
    }
    FileDialogAnswerer answer({PathOf(target)});
    MessageBoxAnswerer ok(QMessageBox::Ok);

    Choose(frame, c.command);

    EXPECT_EQ(ok.texts.join(QLatin1Char('|')).toStdString(), "图像已保存，但请注意:\n" + note);
    EXPECT_FALSE(view->IsModified());
    CImageEx written;
    ASSERT_TRUE(written.Load(target, CXIMAGE_FORMAT_BMP)) << written.GetLastError();
    EXPECT_EQ(Colours(written), edited);
}

INSTANTIATE_TEST_SUITE_P(
    Saves, NotedSaveTest,
    testing::Values(NotedSaveCase{"SaveInAFolderThatCannotBeSynced", ID_FILE_SAVE, SaveLeftover::FolderNotSynced},
                    NotedSaveCase{"SaveAsWhereAnEarlierSaveWasInterrupted", ID_FILE_SAVE_AS, SaveLeftover::EarlierSaveInterrupted}),
    [](const testing::TestParamInfo<NotedSaveCase>& info) { return std::string(info.param.name); });

// Save As onto a link that leads where nothing is yet keeps the link: the picture goes where
// it leads; a link into a folder that is not there (a card not mounted) refuses the save with
// a text naming the link and where it leads, and the changes stay unsaved.
TEST_F(ViewCommandsTest, SaveAsOntoALinkToAMissingFileKeepsTheLink)
{
    const QStringList pictures = Pictures(1);
    CEditFrameWnd* frame = Open(pictures, 0);
    ASSERT_NE(frame, nullptr);
    CImageEditWnd* view = frame->View();
    std::filesystem::create_directory(dir / "card");
    const auto there = dir / "there.bmp", nowhere = dir / "nowhere.bmp";
    const auto card = dir / "card" / "photo.bmp", unmounted = dir / "usb-not-mounted" / "photo.bmp";
    std::filesystem::create_symlink(card, there);
    std::filesystem::create_symlink(unmounted, nowhere);
    Change(frame);
    const Grid changed = Colours(*view->GetImage());
    MessageBoxAnswerer yes(QMessageBox::Yes);
    FileDialogAnswerer answer({PathOf(nowhere), PathOf(there)});

    ASSERT_TRUE(ExecuteCommand(frame, ID_FILE_SAVE_AS));
    EXPECT_EQ(yes.texts.value(yes.shown - 1).toStdString(), "Can't write file (the link leads to " + unmounted.string()
                                                                + ", whose folder does not exist): " + nowhere.string());
    EXPECT_TRUE(view->IsModified());
    EXPECT_EQ(std::filesystem::read_symlink(nowhere), unmounted);

    ASSERT_TRUE(ExecuteCommand(frame, ID_FILE_SAVE_AS));
    EXPECT_FALSE(view->IsModified());
    EXPECT_EQ(std::filesystem::read_symlink(there), card);
    CImageEx written;
    ASSERT_TRUE(written.Load(card, CXIMAGE_FORMAT_BMP)) << written.GetLastError();
    EXPECT_EQ(Colours(written), changed);
    EXPECT_EQ(answer.shown, 2);
}

// Open shows a file already listed without adding it, and puts a new one before the current
// entry; Close never closes the first entry and after the last one shows the one before.
TEST_F(ViewCommandsTest, OpenAndCloseChangeTheList)
{
    const QStringList pictures = Pictures(4);
    const QString extra = PathOf(dir / "extra.bmp");
    ASSERT_TRUE(Pattern(5, 5).Save(extra.toStdString(), CXIMAGE_FORMAT_BMP));
    struct Case {
        const char* name;
        UINT command;
        QString chosen;
        int start;
        QStringList list;
        int current;
    } cases[] = {
        {"OpenListed", ID_FILE_OPEN, pictures[3], 1, pictures, 3},
        {"OpenNew", ID_FILE_OPEN, extra, 2, {pictures[0], pictures[1], extra, pictures[2], pictures[3]}, 2},
        {"CloseFirstDoesNothing", ID_FILE_CLOSE, {}, 0, pictures, 0},
        {"CloseMiddleShowsTheNext", ID_FILE_CLOSE, {}, 1, {pictures[0], pictures[2], pictures[3]}, 1},
        {"CloseLastShowsThePrevious", ID_FILE_CLOSE, {}, 3, {pictures[0], pictures[1], pictures[2]}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CEditFrameWnd* frame = Open(pictures, c.start);
        ASSERT_NE(frame, nullptr);
        FileDialogAnswerer answer({c.chosen});
        ASSERT_TRUE(ExecuteCommand(frame, c.command));
        EXPECT_EQ(List(frame), c.list);
        EXPECT_EQ(frame->GetCurrentIndex(), c.current);
        EXPECT_EQ(frame->View()->GetPath(), c.list[c.current]);
        EXPECT_EQ(frame->StatusBar()->PaneText(kPanePosition), QStringLiteral("%1/%2").arg(c.current + 1).arg(c.list.size()));
        theApp.DestroyViewerFrame();
    }
}

// Copy Image puts the picture, or only its selected rectangle, on the clipboard as a bitmap.
TEST_F(ViewCommandsTest, CopyImagePutsABitmapOfTheRightSize)
{
    CEditFrameWnd* frame = Open(Pictures(1), 0);
    ASSERT_NE(frame, nullptr);
    CImageEditWnd* view = frame->View();
    const Grid whole = Colours(*view->GetImage());
    struct Case {
        const char* name;
        bool select;
        RECT part;
    } cases[] = {{"Whole", false, {0, 0, 24, 16}}, {"Selection", true, {3, 2, 13, 9}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QGuiApplication::clipboard()->clear();
        if (c.select) {
            ASSERT_TRUE(ExecuteCommand(frame, ID_TOOL_SELECT));
            view->ApplyZoomMode(100);
            const CPoint a = view->ImageToClient(c.part.left, c.part.top);
            const CPoint b = view->ImageToClient(c.part.right, c.part.bottom);
            Drag(view->viewport(), {a.x, a.y}, {b.x, b.y});
            ASSERT_EQ(view->GetSelection().size(), 5u);
        }
        ASSERT_TRUE(ExecuteCommand(frame, ID_VIEWER_COPY_IMAGE));
        const QByteArray file = QGuiApplication::clipboard()->mimeData()->data(QString::fromLatin1(kClipboardDibType));
        ASSERT_GT(file.size(), 14);
        CImageEx pasted;
        // The bitmap after the 14-byte file header is the packed DIB.
        ASSERT_TRUE(pasted.CreateFromHANDLE(reinterpret_cast<const BYTE*>(file.constData()) + 14,
                                            static_cast<std::size_t>(file.size() - 14)));
        Grid want;
        for (LONG y = c.part.top; y < c.part.bottom; ++y)
            want.emplace_back(whole[y].begin() + c.part.left, whole[y].begin() + c.part.right);
        EXPECT_EQ(Colours(pasted), want);
        EXPECT_FALSE(QGuiApplication::clipboard()->image().isNull());
    }
}

// Print and mail hand the picture's file on: the print dialog lists its path, the wizard
// attaches it.
TEST_F(ViewCommandsTest, PrintAndMailTakeTheFile)
{
    const QStringList pictures = Pictures(2);
    CEditFrameWnd* frame = Open(pictures, 1);
    ASSERT_NE(frame, nullptr);
    QStringList printed, mailed;
    QTimer closer;
    closer.setInterval(10);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* print = qobject_cast<CPrintImagesDlg*>(modal)) {
            printed = print->m_paths;
            print->reject();
        } else if (auto* wizard = qobject_cast<QWizard*>(modal)) {
            mailed = g_emailWizardData.listPictures;
            wizard->reject();
        }
    });
    closer.start();
    ASSERT_TRUE(ExecuteCommand(frame, ID_VIEWER_PRINT));
    ASSERT_TRUE(ExecuteCommand(frame, ID_VIEWER_SEND_MAIL));
    EXPECT_EQ(printed, QStringList{pictures[1]});
    EXPECT_EQ(mailed, QStringList{pictures[1]});
}

// Copy puts the picture's file on the clipboard as a file list to copy.
TEST_F(ViewCommandsTest, CopyPutsTheFile)
{
    const QStringList pictures = Pictures(2);
    CEditFrameWnd* frame = Open(pictures, 1);
    ASSERT_NE(frame, nullptr);
    QGuiApplication::clipboard()->clear();
    ASSERT_TRUE(ExecuteCommand(frame, ID_EDIT_COPY));
    ClipboardFileList list;
    ASSERT_TRUE(GetFilesFromClipboard(list));
    EXPECT_EQ(list.paths, QStringList{pictures[1]});
    EXPECT_EQ(list.dropEffect, DWORD(DROPEFFECT_COPY));
}

// Copy To copies the picture's file as it is on disk into the chosen folder, and replaces a
// file there only when the user says so.
TEST_F(ViewCommandsTest, CopyToCopiesTheFile)
{
    const QStringList pictures = Pictures(1);
    CEditFrameWnd* frame = Open(pictures, 0);
    ASSERT_NE(frame, nullptr);
    Change(frame);
    const auto folder = dir / "out";
    std::filesystem::create_directories(folder);
    const FileOpQuestions saved = UserFileOpQuestions();
    OverwriteAnswer answer = OverwriteAnswer::Skip;
    UserFileOpQuestions().chooseFolder = [&](QWidget*, const QString&) { return PathOf(folder); };
    UserFileOpQuestions().askOverwrite = [&](QWidget*, const QString&) { return answer; };
    const std::string original = lxtest::ReadFile(pictures[0].toStdString());
    const auto target = folder / "p0.bmp";
    const struct {
        OverwriteAnswer answer;
        const char* before;
        bool replaced;
    } cases[] = {{OverwriteAnswer::Skip, nullptr, true}, {OverwriteAnswer::Skip, "mine", false},
                 {OverwriteAnswer::Replace, "mine", true}};
    for (const auto& c : cases) {
        std::filesystem::remove(target);
        if (c.before)
            lxtest::WriteFile(target, c.before);
        answer = c.answer;
        ASSERT_TRUE(ExecuteCommand(frame, ID_VIEWER_COPY_TO));
        EXPECT_EQ(lxtest::ReadFile(target), c.replaced ? original : std::string(c.before)) << int(c.answer);
    }
    UserFileOpQuestions() = saved;
}

// Browse closes a first-window viewer into a browser; Exit from a viewer opened over another
// main window closes both.
TEST_F(ViewCommandsTest, BrowseAndExit)
{
    CEditFrameWnd* frame = Open(Pictures(1), 0);
    ASSERT_NE(frame, nullptr);
    ASSERT_TRUE(ExecuteCommand(frame, ID_VIEWER_BROWSE));
    QWidget* browser = theApp.MainWindow();
    ASSERT_NE(browser, nullptr);
    EXPECT_NE(browser, frame);
    EXPECT_TRUE(browser->isVisible());
    EXPECT_FALSE(frame->isVisible());
    theApp.DestroyViewerFrame();

    CEditFrameWnd* viewer = Open(Pictures(1), 0);
    ASSERT_NE(viewer, nullptr);
    ASSERT_EQ(viewer->m_pPrevMainWnd, browser);
    ASSERT_TRUE(ExecuteCommand(viewer, ID_VIEWER_EXIT));
    EXPECT_FALSE(viewer->isVisible());
    EXPECT_FALSE(browser->isVisible());
    delete browser;
}

// The viewer's acquire command through its menu: one colour page at 50 dpi, saved under a new
// name and shown as a new entry before the current one, with scanimage's size and pixels.
TEST_F(ViewCommandsTest, AcquireThroughTheMenuShowsTheScannedPicture)
{
    lxtest::WriteSaneTestConfig({});
    CEditFrameWnd* frame = Open(Pictures(1), 0);
    ASSERT_NE(frame, nullptr);
    const QString saved = PathOf(dir / "scan.bmp");
    lxtest::ScanDialogDriver driver({QStringLiteral("Color"), 50, QStringLiteral("Flatbed")}, {saved});
    Choose(frame, ID_VIEWER_ACQUIRE);
    ASSERT_TRUE(lxtest::ProcessEventsUntil([&] { return frame->View()->GetPath() == saved && frame->View()->HasImage(); }));
    EXPECT_TRUE(driver.messages.isEmpty()) << driver.messages.join(u'\n').toStdString();
    EXPECT_EQ(List(frame), (QStringList{saved, PathOf(dir / "p0.bmp")}));

    lxtest::PnmPicture want;
    ASSERT_TRUE(lxtest::ScanWithScanimage("--mode Color --resolution 50", dir / "want.pnm", want));
    EXPECT_EQ(lxtest::DifferingPixels(*frame->View()->GetImage(), want), 0);
}

// The viewer, deleting itself on close as the program makes it, closed while the device takes
// 3 s to open: it closes at once, nothing goes on to the scan dialog, and nothing touches the
// gone frame or view afterwards (the sanitizer build would see it).
TEST_F(ViewCommandsTest, ClosedDuringASlowOpenClosesAndNothingFollows)
{
    lxtest::WriteSaneTestConfig({});
    lxtest::PassThroughSane sane(dir.path(), {{"LUMRIX_SANE_BLOCK", "sane_open"}, {"LUMRIX_SANE_BLOCK_MS", "3000"},
                                              {"LUMRIX_SANE_BLOCK_TIMES", "1"}});
    const QPointer<CEditFrameWnd> frame = Open(Pictures(1), 0);
    ASSERT_FALSE(frame.isNull());
    // As the program sets it.
    frame->setAttribute(Qt::WA_DeleteOnClose);
    lxtest::ScanDialogDriver driver({}, {});
    driver.closeWindow = frame;
    driver.closeWhen = [&] { return sane.Called("sane_open"); };
    Choose(frame, ID_VIEWER_ACQUIRE);
    ASSERT_TRUE(lxtest::ProcessEventsUntilDeleted(frame, 30s)) << "the viewer closed";
    EXPECT_FALSE(driver.sawScanDialog);
    EXPECT_TRUE(driver.messages.isEmpty()) << driver.messages.join(u'\n').toStdString();
}

TEST_F(ViewCommandsTest, WithoutLibsaneAcquireIsDisabled)
{
    ASSERT_TRUE(CSaneLibrary::SetLibraryName("libsane-missing.so.1"));
    CEditFrameWnd* frame = Open(Pictures(1), 0);
    ASSERT_TRUE(CSaneLibrary::SetLibraryName("libsane.so.1"));
    ASSERT_NE(frame, nullptr);
    EXPECT_FALSE(Enabled(frame, ID_VIEWER_ACQUIRE));
}

}   // namespace
