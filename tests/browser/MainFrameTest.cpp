#include "browser/MainFrame.h"

#include "app/OptionSheet.h"

#include "FileListTestSupport.h"
#include "FrameTestSupport.h"
#include "appcore/EnvManager.h"
#include "appcore/TerminationHandler.h"
#include "appcore/ViewerApp.h"
#include "browser/BrowseBar.h"
#include "browser/BrowserPanes.h"
#include "browser/FileListCommands.h"
#include "browser/FileListCtrl.h"
#include "browser/PathBar.h"
#include "imaging/ImageEx.h"
#include "platform/docking/DockPane.h"
#include "platform/docking/KitStatusBar.h"
#include "platform/docking/KitToolBar.h"
#include "platform/docking/Workspace.h"
#include "platform/framework/CommandActions.h"
#include "platform/framework/core/Profile.h"
#include "platform/registry/RegistryStore.h"
#include "platform/scanner/ScannerStrings.h"
#include "platform/scanner/core/SaneLibrary.h"
#include "res/FrameResources.h"
#include "res/StringTable.h"
#include "support/CaseNames.h"
#include "support/ChildProcess.h"
#include "support/EventLoopWait.h"
#include "support/Sanitizers.h"
#include "support/SanePassThrough.h"
#include "support/ScanDialogs.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <csignal>
#include <cstring>
#include <fstream>
#include <map>
#include <thread>

#include <sys/syscall.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using namespace std::chrono_literals;

namespace {

const QList<int> kToolbarButtons{32905, 32906, 32907, 32908, 32978, 32910, 57607, 57664, 33030};

class MainFrameTest : public lxtest::FrameTest {
protected:
    static QStringList TopMenuTitles(CMainFrame& frame)
    {
        QStringList titles;
        for (QAction* action : frame.menuBar()->actions())
            titles.append(action->text());
        return titles;
    }
};

// The panes reach one another through process-wide pointers: while the frame lives they name
// its panes, and once it is closed (for the viewer) none of them may lead to a destroyed pane.
TEST_F(MainFrameTest, PanePointersNameTheFramesPanesAndGoWithThem)
{
    auto frame = NewFrame();
    EXPECT_EQ(g_pBrowseBar.get(), frame->BrowsePane());
    EXPECT_EQ(g_pPreviewBar.get(), frame->PreviewPane());
    EXPECT_EQ(g_pImageBasketBar.get(), frame->BasketPane());
    EXPECT_EQ(g_pPendingList.get(), frame->BasketPane()->GetPendingList());
    EXPECT_EQ(g_pFileList.get(), frame->findChild<CFileListCtrl*>());
    EXPECT_EQ(g_pPathBar.get(), frame->findChild<CPathBar*>());

    frame.reset();
    EXPECT_FALSE(g_pBrowseBar);
    EXPECT_FALSE(g_pPreviewBar);
    EXPECT_FALSE(g_pImageBasketBar);
    EXPECT_FALSE(g_pPendingList);
    EXPECT_FALSE(g_pFileList);
    EXPECT_FALSE(g_pPathBar);
}

TEST_F(MainFrameTest, ShowsItsBarsPanesAndStatusPanes)
{
    auto frame = NewFrame();
    EXPECT_EQ(TopMenuTitles(*frame), (QStringList{"文件(&F)", "编辑(&E)", "查看(&V)", "工具(&T)", "帮助(&H)"}));

    CKitToolBar* bar = frame->ToolBar(AFX_IDW_TOOLBAR);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->windowTitle(), QStringLiteral("标准"));
    // As loaded, and again after the user resets the toolbar.
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(bar->ButtonIds(), kToolbarButtons);
        auto* slideShow = qobject_cast<QToolButton*>(bar->ButtonWidget(ID_SLIDE_SHOW));
        ASSERT_NE(slideShow, nullptr);
        ASSERT_NE(slideShow->menu(), nullptr);
        const QList<QAction*> entries = slideShow->menu()->actions();
        ASSERT_EQ(entries.size(), 2);
        EXPECT_EQ(entries[0]->text(), QStringLiteral("幻灯播放"));
        EXPECT_EQ(entries[1]->text(), QStringLiteral("设置..."));
        frame->ResetToolBar(AFX_IDW_TOOLBAR);
    }

    CKitStatusBar* status = frame->StatusBar();
    ASSERT_EQ(status->PaneCount(), 8);
    const int widths[] = {100, 100, 150, 180};
    for (int pane = 1; pane <= 4; ++pane)
        EXPECT_EQ(status->PaneWidth(pane), widths[pane - 1]);
    frame->SetStatusPaneText(2, QStringLiteral("1.00 MB"));
    EXPECT_EQ(status->PaneText(2), QStringLiteral("1.00 MB"));

    EXPECT_EQ(frame->BrowsePane()->windowTitle(), QStringLiteral("目录浏览"));
    EXPECT_EQ(frame->PreviewPane()->windowTitle(), QStringLiteral("预览"));
    EXPECT_EQ(frame->BasketPane()->windowTitle(), QStringLiteral("待处理图片"));
    EXPECT_EQ(frame->dockWidgetArea(frame->BrowsePane()), Qt::LeftDockWidgetArea);
    EXPECT_EQ(frame->dockWidgetArea(frame->PreviewPane()), Qt::LeftDockWidgetArea);
    EXPECT_EQ(frame->dockWidgetArea(frame->BasketPane()), Qt::BottomDockWidgetArea);
    EXPECT_EQ(g_pImageBasketBar.get(), frame->BasketPane());
    EXPECT_EQ(g_pPreviewBar.get(), frame->PreviewPane());
    EXPECT_TRUE(theApp.IsFramePublished(SLOT_BROWSER));
    // The basket pane keeps 250 pixels of height while it floats, none while docked.
    for (bool floating : {true, false}) {
        frame->BasketPane()->setFloating(floating);
        EXPECT_EQ(frame->BasketPane()->widget()->minimumHeight(), floating ? 250 : 0) << floating;
    }
}

TEST_F(MainFrameTest, PaneTogglesStayInStepWithVisibility)
{
    auto frame = NewFrame();
    frame->show();
    for (int id : {ID_VIEW_BROWSE, ID_VIEW_PREVIEW, ID_VIEW_BASKET, ID_VIEW_TOOLBAR}) {
        EXPECT_TRUE((UpdateCmdUI(frame.get(), UINT(id)).m_check == 1)) << id;
        ExecuteCommand(frame.get(), UINT(id));
        EXPECT_FALSE(frame->IsBarVisible(id)) << id;
        EXPECT_FALSE((UpdateCmdUI(frame.get(), UINT(id)).m_check == 1)) << id;
        ExecuteCommand(frame.get(), UINT(id));
        EXPECT_TRUE(frame->IsBarVisible(id)) << id;
        EXPECT_TRUE((UpdateCmdUI(frame.get(), UINT(id)).m_check == 1)) << id;
    }
}

TEST_F(MainFrameTest, CommandsWithoutHandlerAreDisabledAndAppCommandsEnabled)
{
    auto frame = NewFrame();
    const auto enabled = [&](UINT id) { return *UpdateCmdUI(frame.get(), id).m_enabled; };
    EXPECT_FALSE(enabled(32929));   // copy-to belongs to the file list
    EXPECT_TRUE(enabled(ID_APP_ABOUT));
    EXPECT_TRUE(enabled(ID_SLIDE_SHOW));
    EXPECT_TRUE(enabled(ID_INDICATOR_ITEMS));
    EXPECT_FALSE(enabled(ID_GO_BACK));
}

// The options and file-type commands open the options sheet at the general and file-type pages.
TEST_F(MainFrameTest, OptionsOpenAtTheirPage)
{
    g_launchers.showOptions = &COptionSheet::Run;
    auto frame = NewFrame();
    const struct {
        UINT command;
        int page;
    } cases[] = {{ID_OPTIONS, COptionSheet::PAGE_GENERAL}, {ID_FILE_ASSOCIATIONS, COptionSheet::PAGE_FILE_TYPES}};
    for (const auto& c : cases) {
        int page = -1;
        QString caption;
        QTimer::singleShot(0, [&] {
            if (auto* sheet = qobject_cast<COptionSheet*>(QApplication::activeModalWidget())) {
                page = sheet->GetActiveIndex();
                caption = sheet->windowTitle();
                sheet->reject();
            }
        });
        ASSERT_TRUE(frame->Commands()->SendCommand(c.command));
        EXPECT_EQ(page, c.page) << c.command;
        EXPECT_EQ(caption, "Application Options");
    }
}

// OK on the options sheet makes the thumbnails again with the look it sets (a folder's cell
// showing the pictures inside it, no border or shadow): the list shows what F5 would show,
// without F5.
TEST(MainFrameOptionsTest, ThumbnailLookChangesOnOk)
{
    g_launchers.showOptions = &COptionSheet::Run;
    lxtest::TempDir dir;
    std::filesystem::create_directory(dir / "album");
    ASSERT_TRUE(lxtest::WritePicture(dir / "album" / "inside.png", 60, 40, RGBQUAD{255, 0, 0, 0}));
    ASSERT_TRUE(lxtest::WritePicture(dir / "b.png", 40, 60, RGBQUAD{0, 255, 0, 0}));
    CEnvManager& env = theApp.m_env;
    const CEnvManager saved = env;
    env.m_bThumbShadow = 1;
    env.m_bThumbBorder = 1;
    env.m_bFolderThumbnails = 0;
    lxtest::BrowserFixture f;
    f.frame->show();
    ASSERT_TRUE(ExecuteCommand(f.frame.get(), ID_VIEW_THUMBNAILS));
    ASSERT_TRUE(f.Show(lxtest::Q(dir.path())));
    auto shot = [&] {
        QApplication::processEvents();
        EXPECT_TRUE(lxtest::ProcessEventsUntil([&] { return f.list->IsPrepared() && !f.list->IsRunning(); }, 60s));
        return f.list->viewport()->grab().toImage();
    };
    const QImage before = shot();

    QTimer::singleShot(0, [] {
        auto* sheet = qobject_cast<COptionSheet*>(QApplication::activeModalWidget());
        ASSERT_NE(sheet, nullptr);
        sheet->SetActivePage(COptionSheet::PAGE_THUMBNAIL);
        for (int id : {1188, 1189, 1192})
            sheet->GetPage(COptionSheet::PAGE_THUMBNAIL)->GetDlgItem<QAbstractButton>(id)->click();
        sheet->accept();
    });
    ASSERT_TRUE(f.frame->Commands()->SendCommand(ID_OPTIONS));
    EXPECT_EQ(env.m_bFolderThumbnails, 1);
    const QImage afterOk = shot();
    EXPECT_NE(afterOk, before);

    ASSERT_TRUE(f.frame->Commands()->SendCommand(ID_VIEW_REFRESH));
    EXPECT_EQ(shot(), afterOk) << "F5 changed what OK left";
    env = saved;
}

TEST_F(MainFrameTest, ChosenLookSurvivesARestart)
{
    {
        auto frame = NewFrame();
        ExecuteCommand(frame.get(), ID_VIEW_APPLOOK_2000);
        EXPECT_EQ(UpdateCmdUI(frame.get(), ID_VIEW_APPLOOK_2000).m_check, 1);
        EXPECT_EQ(UpdateCmdUI(frame.get(), ID_VIEW_APPLOOK_2003).m_check, 0);
    }
    EXPECT_EQ(GetProfileInt(QStringLiteral("Browser_chs"), QStringLiteral("ApplicationLook"), 0),
              UINT(ID_VIEW_APPLOOK_2000));
    ApplyVisualLook(VisualLook::Office2003);
    auto again = NewFrame();
    EXPECT_EQ(again->CurrentLook(), ID_VIEW_APPLOOK_2000);
    EXPECT_EQ(CurrentVisualLook(), VisualLook::Office2000);
    ExecuteCommand(again.get(), ID_VIEW_APPLOOK_2003);
}

TEST_F(MainFrameTest, ToolbarsPlaceholderOpensAsTheToggleMenu)
{
    auto frame = NewFrame();
    QMenu* popup = nullptr;
    for (QMenu* menu : frame->menuBar()->findChildren<QMenu*>())
        if (menu->actions().contains(frame->Commands()->Action(ID_VIEW_TOOLBARS_PLACEHOLDER)))
            popup = menu;
    ASSERT_NE(popup, nullptr);
    emit popup->aboutToShow();
    QList<int> ids;
    for (QAction* action : popup->actions())
        if (CommandIdOf(action))
            ids.append(CommandIdOf(action));
    EXPECT_EQ(ids, (QList<int>{ID_VIEW_TOOLBAR, ID_VIEW_BROWSE, ID_VIEW_PREVIEW, ID_VIEW_BASKET, ID_VIEW_CUSTOMIZE}));
    std::unique_ptr<QMenu> context(frame->createPopupMenu());
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(context->actions().size(), 6);
}

TEST_F(MainFrameTest, StartFolderThatCannotBeShownGivesTheHomeFolder)
{
    lxtest::TempDir dir;
    lxtest::WriteFile(dir / "picture.jpg", "x");
    const QString root = QString::fromStdString(dir.path().string());
    const struct {
        QString start;
        QString shown;
    } cases[] = {
        {root, root},
        {root + QStringLiteral("/missing"), QDir::homePath()},
        {root + QStringLiteral("/picture.jpg"), QDir::homePath()},
    };
    for (const auto& c : cases) {
        auto frame = NewFrame();
        frame->OpenStartFolder(c.start);
        EXPECT_EQ(frame->FolderNavigator()->GetSelectedPath(), c.shown) << c.start.toStdString();
    }
}

struct StartFolderCase {
    const char* name;
    bool startInLast;
    bool lastExists;
    bool fixedExists;
    const char* expected;   // "last", "fixed" or "pictures"
};

class StartFolderRule : public ::testing::TestWithParam<StartFolderCase> {};

TEST_P(StartFolderRule, PicksAsTheOptionsSay)
{
    const StartFolderCase& c = GetParam();
    lxtest::TempDir dir;
    const QString root = QString::fromStdString(dir.path().string());
    const QString last = root + QStringLiteral("/last");
    const QString fixed = root + QStringLiteral("/fixed");
    const QString pictures = root + QStringLiteral("/pictures");
    if (c.lastExists)
        std::filesystem::create_directories(dir / "last");
    if (c.fixedExists)
        std::filesystem::create_directories(dir / "fixed");
    CEnvManager env;
    env.m_bStartInLastFolder = c.startInLast;
    env.m_strStartFolder = fixed;
    const QString expected = QString::fromLatin1(c.expected);
    EXPECT_EQ(ChooseStartFolder(env, last, pictures),
              expected == u"last" ? last : expected == u"fixed" ? fixed : pictures);
}

const StartFolderCase kStartFolderCases[] = {
    {"LastFolderWhenItExists", true, true, true, "last"},
    {"DeletedLastFolderFallsBackToPictures", true, false, true, "pictures"},
    {"FixedFolderWhenItExists", false, true, true, "fixed"},
    {"MissingFixedFolderFallsBackToLast", false, true, false, "last"},
};

INSTANTIATE_TEST_SUITE_P(Table, StartFolderRule, ::testing::ValuesIn(kStartFolderCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct HandOverCase {
    const char* name;
    const char* content;    // null: no file; "@link": a link to a file holding a folder
    const char* selected;   // the folder the Browse pane shows afterwards
    int error;              // the system error the browser then shows, 0 for none
};

// The text of the message box the browser shows without waiting for it, closed; empty if none.
QString TakeShownMessage(QWidget* frame)
{
    QCoreApplication::processEvents();
    auto* box = frame->findChild<QMessageBox*>();
    if (!box)
        return {};
    const QString text = box->text();
    box->close();
    return text;
}

// "%1" in a case stands for the test's folder, which holds "start" and "相片 集".

class HandOverFile : public MainFrameTest, public ::testing::WithParamInterface<HandOverCase> {};

TEST_P(HandOverFile, BrowsesTheFolderOnItsFirstLineAndDeletesIt)
{
    const HandOverCase& c = GetParam();
    lxtest::TempDir folders;
    const QString root = QString::fromStdString(folders.path().string());
    std::filesystem::create_directories(folders / "start");
    std::filesystem::create_directories(folders / "相片 集");
    std::filesystem::create_directories(folders / "elsewhere");
    auto frame = NewFrame();
    frame->OpenStartFolder(root + QStringLiteral("/start"));
    const QString path = HandOverFilePath();
    ASSERT_FALSE(path.isEmpty());
    lxtest::TempDir other;
    if (c.content && QByteArray(c.content) == "@link") {
        lxtest::WriteFile(other / "target", (root + QStringLiteral("/elsewhere\n")).toStdString());
        std::filesystem::create_symlink(other / "target", path.toStdString());
    } else if (c.content) {
        lxtest::WriteFile(path.toStdString(), QString::fromUtf8(c.content).arg(root).toStdString());
    }
    // Another program hands the folder over as the browser's slot says.
    std::atomic<bool> answered{false};
    std::thread sender([&] {
        answered = SendToSharedSlot(SLOT_BROWSER, kUpdateImageFileMessage, QString(), 5000);
    });
    lxtest::ProcessEventsUntil([&] { return answered.load(); }, std::chrono::seconds(5));
    sender.join();
    // The browser takes the message once the sender has its answer.
    QCoreApplication::processEvents();
    EXPECT_TRUE(answered);
    EXPECT_EQ(frame->FolderNavigator()->GetSelectedPath(), QString::fromUtf8(c.selected).arg(root));
    EXPECT_FALSE(QFileInfo::exists(path) && !QFileInfo(path).isSymLink());
    EXPECT_EQ(TakeShownMessage(frame.get()), c.error ? QString::fromLocal8Bit(std::strerror(c.error)) : QString());
    std::filesystem::remove(path.toStdString());
}

const HandOverCase kHandOverCases[] = {
    {"FirstLineIsTheFolder", "%1/相片 集\r\n/ignored\n", "%1/相片 集", 0},
    {"EmptyFirstLineOnlyRaises", "\n%1/elsewhere\n", "%1/start", 0},
    {"NoFileChangesNothing", nullptr, "%1/start", ENOENT},
    {"LinkIsNotFollowed", "@link", "%1/start", ELOOP},
};

INSTANTIATE_TEST_SUITE_P(Table, HandOverFile, ::testing::ValuesIn(kHandOverCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A hand-over that arrives when no private folder can be had for its file (the runtime folder
// became readable by others, and a file stands where the fallback folder would be made): the
// browser says so, not the text of whatever error came last.
TEST_F(MainFrameTest, HandOverWithoutAPrivateFolderSaysSo)
{
    auto frame = NewFrame();
    const std::filesystem::path runtime = qEnvironmentVariable("XDG_RUNTIME_DIR").toStdString();
    ASSERT_EQ(runtime, QDir::tempPath().toStdString());
    const std::filesystem::path blocker = runtime / ("lumrixviewer-" + std::to_string(getuid()));
    lxtest::WriteFile(blocker, "");
    std::filesystem::permissions(runtime, std::filesystem::perms::group_read | std::filesystem::perms::group_exec,
                                 std::filesystem::perm_options::add);
    ASSERT_TRUE(HandOverFilePath().isEmpty());
    errno = ENOSPC;
    SendMessage(frame.get(), UpdateImageFileMessageId());
    const QString said = LoadStringRes(IDS_NO_HANDOVER_FOLDER);
    EXPECT_FALSE(said.isEmpty());
    EXPECT_EQ(TakeShownMessage(frame.get()), said);
    std::filesystem::permissions(runtime, std::filesystem::perms::group_all, std::filesystem::perm_options::remove);
    std::filesystem::remove(blocker);
}

} // namespace

namespace {

struct ScanSaveCase {
    const char* name;
    const char* file;    // under the test folder
    bool saved;
};

class ScanSave : public ::testing::TestWithParam<ScanSaveCase> {};

TEST_P(ScanSave, WritesOrSaysWhyNot)
{
    const ScanSaveCase& c = GetParam();
    lxtest::TempDir dir;
    CxImage image;
    ASSERT_TRUE(image.Create(4, 3, 24));
    const QString path = QString::fromStdString(dir.path().string()) + u'/' + QString::fromUtf8(c.file);
    QString reason;
    EXPECT_EQ(SaveScannedImage(image, path, reason), c.saved);
    EXPECT_EQ(QFileInfo::exists(path), c.saved);
    EXPECT_EQ(reason.isEmpty(), c.saved);
}

const ScanSaveCase kScanSaveCases[] = {
    {"Bitmap", "scan 1.bmp", true},
    {"FolderThatDoesNotExist", "missing/scan.bmp", false},
    {"NameOfNoFormat", "scan.txt", false},
};

INSTANTIATE_TEST_SUITE_P(Table, ScanSave, ::testing::ValuesIn(kScanSaveCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace

namespace {

class MainFrameScanTest : public lxtest::FrameTest {
protected:
    static QAction* Acquire(CMainFrame& frame) { return frame.Commands()->Action(ID_ACQUIRE); }
    // SANE starts on a worker after the window is made; its scan command waits for it.
    static bool WaitForScanCommand(CMainFrame& frame, std::chrono::milliseconds limit = 10s)
    {
        return lxtest::ProcessEventsUntil([&] {
            frame.Commands()->UpdateActions();
            return Acquire(frame)->isEnabled();
        }, limit);
    }
    static QString PathIn(const lxtest::TempDir& dir, const char* name) { return QString::fromStdString((dir / name).string()); }
    // A scan from the menu, ended by 取消 once the device reads; returns when it has ended.
    static void ScanCancelledWhileTheDeviceReads(CMainFrame& frame, lxtest::ScanDialogDriver& driver,
                                                 const lxtest::PassThroughSane& sane)
    {
        driver.cancelWhen = [&sane] { return sane.Called("sane_read"); };
        ASSERT_TRUE(WaitForScanCommand(frame)) << "the scan command enabled";
        Acquire(frame)->trigger();
        ASSERT_TRUE(lxtest::ProcessEventsUntil([&] { return driver.cancelled.isValid() && !frame.IsSourceOpen(); }, 30s))
            << "the first scan ended by 取消";
    }
};

// The acquire command as the menu gives it: the test device chosen, a grey page at 100 dpi
// scanned and saved where the user says, with scanimage's size and pixels.
TEST_F(MainFrameScanTest, AcquireThroughTheMenuSavesTheScannedPicture)
{
    lxtest::WriteSaneTestConfig({});
    lxtest::TempDir dir;
    auto frame = NewFrame();
    const QString saved = PathIn(dir, "scan.png");
    lxtest::ScanDialogDriver driver({QStringLiteral("Gray"), 100, QStringLiteral("Flatbed")}, {saved});
    QMenu* fileMenu = frame->menuBar()->actions().at(0)->menu();
    ASSERT_TRUE(fileMenu->actions().contains(Acquire(*frame)));
    ASSERT_TRUE(WaitForScanCommand(*frame)) << "the scan command enabled";
    Acquire(*frame)->trigger();
    ASSERT_TRUE(lxtest::ProcessEventsUntil([&] { return driver.saveDialogs == 1 && !frame->IsSourceOpen(); }));
    EXPECT_TRUE(driver.messages.isEmpty()) << driver.messages.join(u'\n').toStdString();

    CxImage picture;
    ASSERT_TRUE(picture.Load((dir / "scan.png").string(), CXIMAGE_FORMAT_PNG)) << picture.GetLastError();
    lxtest::PnmPicture want;
    ASSERT_TRUE(lxtest::ScanWithScanimage("--mode Gray --resolution 100", dir / "want.pnm", want));
    EXPECT_EQ(lxtest::DifferingPixels(picture, want), 0);
}

class FeederName : public MainFrameScanTest, public testing::WithParamInterface<const char*> {};

// The test backend's feeder under names that say nothing of a feeder: every one of its ten
// sheets arrives through the acquire command, each saved where the user says.
TEST_P(FeederName, GivesEveryPage)
{
    lxtest::WriteSaneTestConfig({});
    lxtest::TempDir dir;
    const QString source = QString::fromUtf8(GetParam());
    lxtest::PassThroughSane sane(dir.path(), {{"LUMRIX_SANE_RENAME_SOURCE", "Automatic Document Feeder=" + source.toStdString()}});
    auto frame = NewFrame();
    QStringList paths;
    for (int page = 1; page <= 10; ++page)
        paths << PathIn(dir, ("page" + std::to_string(page) + ".bmp").c_str());
    lxtest::ScanDialogDriver driver({QStringLiteral("Gray"), 25, source}, paths);
    ASSERT_TRUE(WaitForScanCommand(*frame)) << "the scan command enabled";
    Acquire(*frame)->trigger();
    ASSERT_TRUE(lxtest::ProcessEventsUntil([&] { return driver.sawScanDialog && !frame->IsSourceOpen(); }, 60s));
    EXPECT_TRUE(driver.messages.isEmpty()) << driver.messages.join(u'\n').toStdString();
    EXPECT_EQ(driver.saveDialogs, 10);
    for (const QString& path : paths)
        EXPECT_TRUE(QFileInfo::exists(path)) << path.toStdString();
}

INSTANTIATE_TEST_SUITE_P(PassThrough, FeederName,
                         testing::Values("Document Tray", "Sheet Stack", "Automatic Document Feeder(left aligned)"),
                         lxtest::PrintedName());

// sane_init that takes 5 s: the window is up before it returns, and its scan command is enabled
// once it has.
TEST_F(MainFrameScanTest, SlowSaneStartNeverHoldsTheWindow)
{
    lxtest::WriteSaneTestConfig({});
    lxtest::TempDir dir;
    lxtest::PassThroughSane sane(dir.path(), {{"LUMRIX_SANE_BLOCK", "sane_init"}, {"LUMRIX_SANE_BLOCK_MS", "5000"}});
    auto frame = NewFrame();
    frame->show();
    frame->Commands()->UpdateActions();
    EXPECT_TRUE(frame->isVisible());
    EXPECT_FALSE(sane.Called("sane_init-returned")) << "the window waited for SANE";
    EXPECT_FALSE(Acquire(*frame)->isEnabled());
    ASSERT_TRUE(WaitForScanCommand(*frame, 30s)) << "the scan command enabled once SANE started";
    EXPECT_TRUE(sane.Called("sane_init-returned"));
}

// 取消 while the device reads for 3 s more whatever it is told, and at once a new scan: the new
// scan waits for the old read instead of calling into the device meanwhile, and succeeds.
TEST_F(MainFrameScanTest, NewScanRightAfterCancelWaitsForTheCancelledRead)
{
    lxtest::WriteSaneTestConfig({});
    lxtest::TempDir dir;
    lxtest::PassThroughSane sane(dir.path(), {{"LUMRIX_SANE_BLOCK", "sane_read"}, {"LUMRIX_SANE_BLOCK_MS", "3000"},
                                              {"LUMRIX_SANE_BLOCK_TIMES", "1"}});
    auto frame = NewFrame();
    const QString saved = PathIn(dir, "second.bmp");
    lxtest::ScanDialogDriver driver({QStringLiteral("Gray"), 25, QStringLiteral("Flatbed")}, {saved});
    ASSERT_NO_FATAL_FAILURE(ScanCancelledWhileTheDeviceReads(*frame, driver, sane));
    ASSERT_FALSE(sane.Called("sane_read-returned")) << "the cancelled read still runs when the new scan starts";
    Acquire(*frame)->trigger();
    ASSERT_TRUE(lxtest::ProcessEventsUntil([&] { return driver.saveDialogs == 1 && !frame->IsSourceOpen(); }, 30s))
        << "the second scan saved";
    EXPECT_TRUE(driver.messages.isEmpty()) << driver.messages.join(u'\n').toStdString();
    EXPECT_TRUE(QFileInfo::exists(saved));
    const std::vector<std::string> overlapping = sane.Overlapping();
    EXPECT_TRUE(overlapping.empty()) << overlapping.front() << " came while another call ran; see " << sane.log;
}

// Whether the scanner list shows and says the scanner is busy.
bool ListSaysBusy()
{
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible() && window->objectName() == QLatin1String("select-source"))
            for (const QLabel* label : window->findChildren<QLabel*>())
                if (label->text() == LoadStringRes(IDS_SCANNER_BUSY))
                    return true;
    return false;
}

// 取消 while the device goes on reading for 12 s, past the 10 s a scan waits for it, and at once
// a new scan: its scanner list says the scanner is busy, and once the device has let go it lists
// the scanners, and the scan goes on to save its page.
TEST_F(MainFrameScanTest, ScannerListOfADeviceThatLetsGoAfterTheBoundScans)
{
    lxtest::WriteSaneTestConfig({});
    lxtest::TempDir dir;
    lxtest::PassThroughSane sane(dir.path(), {{"LUMRIX_SANE_BLOCK", "sane_read"}, {"LUMRIX_SANE_BLOCK_MS", "12000"},
                                              {"LUMRIX_SANE_BLOCK_TIMES", "1"}});
    auto frame = NewFrame();
    const QString saved = PathIn(dir, "after.bmp");
    lxtest::ScanDialogDriver driver({QStringLiteral("Gray"), 25, QStringLiteral("Flatbed")}, {saved});
    ASSERT_NO_FATAL_FAILURE(ScanCancelledWhileTheDeviceReads(*frame, driver, sane));

    bool saidBusy = false;
    QTimer busy;
    QObject::connect(&busy, &QTimer::timeout, [&] { saidBusy = saidBusy || ListSaysBusy(); });
    busy.start(10);
    Acquire(*frame)->trigger();
    ASSERT_TRUE(lxtest::ProcessEventsUntil([&] { return driver.saveDialogs == 1 && !frame->IsSourceOpen(); }, 30s))
        << "the scan after the device let go saved its page; messages: " << driver.messages.join(u'\n').toStdString();
    EXPECT_TRUE(saidBusy) << "the list said the scanner was busy while the device read on";
    EXPECT_TRUE(driver.messages.isEmpty()) << driver.messages.join(u'\n').toStdString();
    EXPECT_TRUE(QFileInfo::exists(saved));
}

// How the program ends while SANE is busy: the process run by QuitInChild, the folder of its
// call log, and what the log shows at the end.
struct QuitCase {
    const char* name;
    std::map<std::string, std::string> sane;   // the pass-through library's settings
    bool cancelScan;                           // 取消 during a scan, then the window closes
    bool exitReturns;                          // sane_exit returned before the process ended
};

void PrintTo(const QuitCase& c, std::ostream* os)
{
    *os << c.name;
}

const QuitCase kQuitCases[] = {
    // sane_exit takes 5 s: the process ends without waiting for it.
    {"SlowSaneExit", {{"LUMRIX_SANE_BLOCK", "sane_exit"}, {"LUMRIX_SANE_BLOCK_MS", "5000"}}, false, false},
    // The cancelled read goes on for half a second: the device is closed and SANE ended all
    // the same.
    {"RightAfterCancel",
     {{"LUMRIX_SANE_BLOCK", "sane_read"}, {"LUMRIX_SANE_BLOCK_MS", "500"}, {"LUMRIX_SANE_BLOCK_TIMES", "1"}},
     true, true},
};

constexpr const char* kQuitChild = "LUMRIX_QUIT_CASE";
constexpr const char* kQuitLogFolder = "LUMRIX_QUIT_LOG_FOLDER";

// Run by the test below in a child process: the window is opened, scans when asked, and is
// closed; the process then ends as the program's does.
TEST_F(MainFrameScanTest, QuitInChild)
{
    const char* name = std::getenv(kQuitChild);
    if (!name)
        GTEST_SKIP() << "runs in the child of QuitWhileSaneIsBusy";
    const QuitCase* c = std::find_if(std::begin(kQuitCases), std::end(kQuitCases),
                                     [name](const QuitCase& q) { return std::string(q.name) == name; });
    ASSERT_NE(c, std::end(kQuitCases));
    lxtest::WriteSaneTestConfig({});
    // Kept to the process's end: how the process ends with SANE is what is looked at.
    static const auto* const sane = new lxtest::PassThroughSane(std::getenv(kQuitLogFolder), c->sane);
    auto frame = NewFrame();
    ASSERT_TRUE(WaitForScanCommand(*frame)) << "the scan command enabled";
    if (c->cancelScan) {
        lxtest::ScanDialogDriver driver({QStringLiteral("Gray"), 25, QStringLiteral("Flatbed")}, {});
        driver.cancelWhen = [] { return sane->Called("sane_read"); };
        Acquire(*frame)->trigger();
        ASSERT_TRUE(lxtest::ProcessEventsUntil([&] { return driver.cancelled.isValid(); }, 30s)) << "取消 pressed";
    }
    frame.reset();
}

class QuitWhileSaneIsBusy : public MainFrameScanTest, public testing::WithParamInterface<QuitCase> {};

TEST_P(QuitWhileSaneIsBusy, EndsSaneWithinABoundedWait)
{
    const QuitCase& c = GetParam();
    lxtest::TempDir dir;
    const lxtest::ChildTestRun child =
        lxtest::RunTestInChild("MainFrameScanTest.QuitInChild",
                               std::string(kQuitChild) + "=" + c.name + " " + kQuitLogFolder + "='" + dir.path().string() + "'",
                               dir / "child.txt", 60);
    ASSERT_TRUE(WIFEXITED(child.status)) << child.output;
    EXPECT_EQ(WEXITSTATUS(child.status), 0) << "124: the child did not end within 60 s\n" << child.output;
    EXPECT_NE(child.output.find("[  PASSED  ] 1 test"), std::string::npos) << child.output;
    const lxtest::SaneCallLog sane(dir / "sane-calls.log");
    EXPECT_TRUE(sane.Called("sane_exit")) << sane.log;
    EXPECT_EQ(sane.Called("sane_exit-returned"), c.exitReturns) << sane.log;
    if (c.cancelScan) {
        EXPECT_TRUE(sane.Called("sane_read-returned")) << sane.log;
        EXPECT_TRUE(sane.Called("sane_close-returned")) << sane.log;
    }
}

INSTANTIATE_TEST_SUITE_P(PassThrough, QuitWhileSaneIsBusy, testing::ValuesIn(kQuitCases), lxtest::PrintedName());

constexpr const char* kSilentDeviceChild = "LUMRIX_SILENT_DEVICE";
constexpr const char* kSilentDeviceEnd = "LUMRIX_SILENT_DEVICE_END";

// The browser as the program makes it, deleting itself when closed.
CMainFrame* NewProgramFrame()
{
    auto* frame = new CMainFrame;
    EXPECT_TRUE(frame->LoadFrame());
    frame->show();
    return frame;
}

// Run by the test below in a child process, as the blocked read stays blocked to the end.
TEST_F(MainFrameScanTest, SilentDeviceInChild)
{
    if (!std::getenv(kSilentDeviceChild))
        GTEST_SKIP() << "runs in the children of SilentDevice";
    lxtest::WriteSaneTestConfig({});
    static const auto* const sane = new lxtest::PassThroughSane(
        std::getenv(kSilentDeviceChild),
        {{"LUMRIX_SANE_BLOCK", "sane_read"}, {"LUMRIX_SANE_BLOCK_MS", "1000000000"}, {"LUMRIX_SANE_BLOCK_TIMES", "1"}});
    const QPointer<CMainFrame> frame = NewProgramFrame();
    theApp.SetMainWindow(frame);
    ASSERT_TRUE(WaitForScanCommand(*frame)) << "the scan command enabled";
    lxtest::ScanDialogDriver driver({QStringLiteral("Gray"), 25, QStringLiteral("Flatbed")}, {});
    driver.cancelWhen = [] { return sane->Called("sane_read"); };
    Acquire(*frame)->trigger();
    ASSERT_TRUE(lxtest::ProcessEventsUntil([&] { return driver.cancelled.isValid() && !frame->IsSourceOpen(); }, 30s))
        << "the scan ended by 取消";

    // Again: the search is left with Cancel, and the device used last is waited for.
    driver.cancelSearch = true;
    if (std::getenv(kSilentDeviceEnd) == std::string("TerminatedWhileWaiting")) {
        InstallTerminationHandler();
        QTimer terminate;
        QObject::connect(&terminate, &QTimer::timeout, [&] {
            if (QApplication::activeWindow() && QApplication::activeWindow()->objectName() == QLatin1String("scanner-busy")) {
                terminate.stop();
                ::raise(SIGTERM);
            }
        });
        terminate.start(10);
        Acquire(*frame)->trigger();
        EXPECT_FALSE(terminate.isActive()) << "SIGTERM came during the wait";
        ASSERT_TRUE(lxtest::ProcessEventsUntilDeleted(frame)) << "the window went";
        return;
    }
    // The wait given up with 取消.
    driver.giveUpWait = true;
    Acquire(*frame)->trigger();
    ASSERT_TRUE(driver.gaveUp.isValid()) << "a busy indicator offered 取消";
    EXPECT_EQ(frame->LastResult(), TWRC_CANCEL);
    EXPECT_TRUE(driver.messages.isEmpty()) << driver.messages.join(u'\n').toStdString();
    frame->Commands()->UpdateActions();
    EXPECT_TRUE(Acquire(*frame)->isEnabled());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "the busy cursor stayed";

    // And again, waiting it out: the device is told as not answering, by its name.
    driver.giveUpWait = false;
    Acquire(*frame)->trigger();
    ASSERT_EQ(driver.messages.size(), 1);
    EXPECT_TRUE(driver.messages[0].contains(QLatin1String(lxtest::kSaneTestDevice))) << driver.messages[0].toStdString();
    EXPECT_TRUE(driver.messages[0].contains(QStringLiteral("没有响应"))) << driver.messages[0].toStdString();
    EXPECT_FALSE(sane->Called("sane_read-returned"));

    // 退出 as the menu gives it.
    frame->Commands()->Action(ID_APP_EXIT)->trigger();
    ASSERT_TRUE(lxtest::ProcessEventsUntilDeleted(frame)) << "the window went";
}

// A device whose cancelled read never returns: a new scan's wait for it can be given up, the
// next one tells the device as not answering, and 退出 ends the process within the exit's
// bounds, the read still blocked; or SIGTERM during the wait ends it so.
class SilentDevice : public MainFrameScanTest, public testing::WithParamInterface<const char*> {};

TEST_P(SilentDevice, IsGivenUpAndToldAndTheProgramEnds)
{
    lxtest::TempDir dir;
    const lxtest::ChildTestRun child =
        lxtest::RunTestInChild("MainFrameScanTest.SilentDeviceInChild",
                               std::string(kSilentDeviceChild) + "='" + dir.path().string() + "' " + kSilentDeviceEnd + "=" + GetParam(),
                               dir / "child.txt", 90);
    EXPECT_TRUE(lxtest::ChildPassed(child));
    const lxtest::SaneCallLog sane(dir / "sane-calls.log");
    EXPECT_FALSE(sane.Called("sane_read-returned")) << sane.log;
}

INSTANTIATE_TEST_SUITE_P(PassThrough, SilentDevice, testing::Values("Exit", "TerminatedWhileWaiting"), lxtest::PrintedName());

struct CloseDuringOpenCase {
    const char* name;
    const char* blocked;   // the call the device is slow in when the window is closed
};

void PrintTo(const CloseDuringOpenCase& c, std::ostream* os)
{
    *os << c.name;
}

class ClosedDuringADeviceCall : public MainFrameScanTest, public testing::WithParamInterface<CloseDuringOpenCase> {};

// The window, deleting itself on close as the program makes it, closed while the device takes
// 3 s: it closes at once, nothing goes on to the scan dialog, and nothing touches the gone
// window afterwards (the sanitizer build would see it).
TEST_P(ClosedDuringADeviceCall, ClosesAndNothingFollows)
{
    const CloseDuringOpenCase& c = GetParam();
    lxtest::WriteSaneTestConfig({});
    lxtest::TempDir dir;
    {
        lxtest::PassThroughSane sane(dir.path(), {{"LUMRIX_SANE_BLOCK", c.blocked}, {"LUMRIX_SANE_BLOCK_MS", "3000"},
                                                  {"LUMRIX_SANE_BLOCK_TIMES", "1"}});
        const QPointer<CMainFrame> frame = NewProgramFrame();
        ASSERT_TRUE(WaitForScanCommand(*frame)) << "the scan command enabled";
        lxtest::ScanDialogDriver driver({}, {});
        driver.closeWindow = frame;
        driver.closeWhen = [&] { return sane.Called(c.blocked); };
        Acquire(*frame)->trigger();
        ASSERT_TRUE(lxtest::ProcessEventsUntilDeleted(frame, 30s)) << "the window closed";
        EXPECT_FALSE(driver.sawScanDialog);
        EXPECT_TRUE(driver.messages.isEmpty()) << driver.messages.join(u'\n').toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(PassThrough, ClosedDuringADeviceCall,
                         testing::Values(CloseDuringOpenCase{"InOpen", "sane_open"},
                                         CloseDuringOpenCase{"InReadingOptions", "sane_control_option"}),
                         lxtest::PrintedName());

// How a scan command is ended from outside, in a child process: the window's close, 退出, or
// SIGTERM sent with kill() 0.2 s after the device was seen in `endIn` (after a whole scan when
// null). The child then ends in order with the window's state written, and no call into the
// device starts after the end but those that let go of it.
enum class Ending { Close, Exit, Terminate };

struct EndedScanCase {
    const char* name;
    std::map<std::string, std::string> sane;   // the pass-through library's settings
    const char* endIn;
    Ending ending;
};

void PrintTo(const EndedScanCase& c, std::ostream* os)
{
    *os << c.name;
}

const std::map<std::string, std::string> kEndlessOpen = {{"LUMRIX_SANE_BLOCK", "sane_open"},
                                                         {"LUMRIX_SANE_BLOCK_MS", "1000000000"}};
const std::map<std::string, std::string> kSlowList = {{"LUMRIX_SANE_BLOCK", "sane_get_devices"},
                                                      {"LUMRIX_SANE_BLOCK_MS", "3000"}};
const std::map<std::string, std::string> kSlowStart = {
    {"LUMRIX_SANE_BLOCK", "sane_start"}, {"LUMRIX_SANE_BLOCK_MS", "2000"}, {"LUMRIX_SANE_BLOCK_TIMES", "1"}};
// Every option call takes a while, so the read of the options is long under way at the end.
const std::map<std::string, std::string> kSlowOptions = {{"LUMRIX_SANE_BLOCK", "sane_control_option"},
                                                         {"LUMRIX_SANE_BLOCK_MS", "300"}};

const EndedScanCase kEndedScanCases[] = {
    {"ClosedInAnOpenThatNeverReturns", kEndlessOpen, "sane_open", Ending::Close},
    {"ExitInAnOpenThatNeverReturns", kEndlessOpen, "sane_open", Ending::Exit},
    {"TerminatedInAnOpenThatNeverReturns", kEndlessOpen, "sane_open", Ending::Terminate},
    {"ClosedDuringTheScannerList", kSlowList, "sane_get_devices", Ending::Close},
    {"TerminatedDuringTheScannerList", kSlowList, "sane_get_devices", Ending::Terminate},
    {"TerminatedInAPageStart", kSlowStart, "sane_start", Ending::Terminate},
    {"ClosedWhileTheOptionsAreRead", kSlowOptions, "sane_control_option", Ending::Close},
    {"TerminatedAfterAScan", {}, nullptr, Ending::Terminate},
};

constexpr const char* kEndedScanChild = "LUMRIX_ENDED_SCAN";
constexpr const char* kEndedScanFolder = "LUMRIX_ENDED_SCAN_FOLDER";

// Ends the command as `ending` says, first noting the moment in the call log.
void EndScanCommand(Ending ending, CMainFrame& frame, const lxtest::SaneCallLog& log)
{
    std::ofstream(log.log, std::ios::app) << "ended " << syscall(SYS_gettid) << '\n';
    switch (ending) {
    case Ending::Close: frame.close(); break;
    case Ending::Exit: frame.Commands()->Action(ID_APP_EXIT)->trigger(); break;
    case Ending::Terminate: ::kill(getpid(), SIGTERM); break;
    }
}

TEST_F(MainFrameScanTest, EndedScanInChild)
{
    const char* name = std::getenv(kEndedScanChild);
    if (!name)
        GTEST_SKIP() << "runs in the children of EndedScan";
    const EndedScanCase* c = std::find_if(std::begin(kEndedScanCases), std::end(kEndedScanCases),
                                          [name](const EndedScanCase& e) { return std::string(e.name) == name; });
    ASSERT_NE(c, std::end(kEndedScanCases));
    const std::filesystem::path folder = std::getenv(kEndedScanFolder);
    lxtest::WriteSaneTestConfig({});
    WriteProfileString(QStringLiteral("Scanner"), QStringLiteral("Default Source"), QLatin1String(lxtest::kSaneTestDevice));
    // Kept to the process's end: how the process ends with SANE is what is looked at.
    static const auto* const sane = new lxtest::PassThroughSane(folder, c->sane);
    const QPointer<CMainFrame> frame = NewProgramFrame();
    theApp.SetMainWindow(frame);
    InstallTerminationHandler();
    ASSERT_TRUE(WaitForScanCommand(*frame)) << "the scan command enabled";
    const QString saved = QString::fromStdString((folder / "scan.png").string());
    lxtest::ScanDialogDriver driver({QStringLiteral("Gray"), 25, QStringLiteral("Flatbed")}, {saved});
    bool seen = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        const bool due = c->endIn ? sane->Called(c->endIn) : driver.saveDialogs == 1 && !frame->IsSourceOpen();
        if (seen || !due)
            return;
        seen = true;
        const int delayMs = c->ending == Ending::Terminate && c->endIn ? 200 : 0;
        QTimer::singleShot(delayMs, [&] { EndScanCommand(c->ending, *frame, *sane); });
    });
    watch.start(10);
    QTimer::singleShot(0, [&] { Acquire(*frame)->trigger(); });
    QApplication::exec();
    ASSERT_TRUE(seen) << "the device was never in " << (c->endIn ? c->endIn : "a whole scan");
    EXPECT_TRUE(lxtest::ProcessEventsUntilDeleted(frame)) << "the window went";
    EXPECT_EQ(QFileInfo::exists(saved), c->endIn == nullptr);
    // The window wrote its state as it closed.
    std::ifstream settings(RegistryStore::FilePath(RegHive::CurrentUser).toStdString());
    const std::string text{std::istreambuf_iterator<char>(settings), std::istreambuf_iterator<char>()};
    EXPECT_NE(text.find("ToolbarToolTips"), std::string::npos) << text;
}

class EndedScan : public MainFrameScanTest, public testing::WithParamInterface<EndedScanCase> {};

TEST_P(EndedScan, EndsInOrderAndStartsNoDeviceCall)
{
    const EndedScanCase& c = GetParam();
    lxtest::TempDir dir;
    const lxtest::ChildTestRun child = lxtest::RunTestInChild(
        "MainFrameScanTest.EndedScanInChild",
        std::string(kEndedScanChild) + "=" + c.name + " " + kEndedScanFolder + "='" + dir.path().string() + "'",
        dir / "child.txt", 60);
    EXPECT_TRUE(lxtest::ChildPassed(child));
    const lxtest::SaneCallLog sane(dir / "sane-calls.log");
    bool ended = false;
    for (const auto& [call, thread] : sane.Calls()) {
        const bool lettingGo = call.starts_with("sane_close") || call.starts_with("sane_exit") ||
                               call.starts_with("sane_cancel") || call.ends_with("-returned");
        EXPECT_TRUE(!ended || lettingGo) << call << " began after the end; see " << sane.log;
        ended |= call == "ended";
    }
    EXPECT_TRUE(ended) << sane.log;
}

INSTANTIATE_TEST_SUITE_P(PassThrough, EndedScan, testing::ValuesIn(kEndedScanCases), lxtest::PrintedName());

// 取消 pressed while the feeder's first page is saved: the job ends before it asks the feeder
// for another sheet.
TEST_F(MainFrameScanTest, CancelDuringAPagesSaveStartsNoFurtherSheet)
{
    lxtest::WriteSaneTestConfig({});
    lxtest::TempDir dir;
    lxtest::PassThroughSane sane(dir.path(), {});
    auto frame = NewFrame();
    const QStringList paths{PathIn(dir, "page1.png"), PathIn(dir, "page2.png")};
    lxtest::ScanDialogDriver driver({QStringLiteral("Color"), 100, QStringLiteral("Automatic Document Feeder")}, paths);
    driver.cancelAtSave = 1;
    driver.press = [](QAbstractButton* button) { QTest::mouseClick(button, Qt::LeftButton); };
    ASSERT_TRUE(WaitForScanCommand(*frame)) << "the scan command enabled";
    Acquire(*frame)->trigger();
    ASSERT_TRUE(lxtest::ProcessEventsUntil([&] { return driver.cancelled.isValid() && !frame->IsSourceOpen(); }, 60s))
        << "the scan ended by 取消";
    EXPECT_TRUE(QFileInfo::exists(paths[0])) << "the page being saved is kept";
    EXPECT_EQ(driver.saveDialogs, 1);
    int starts = 0;
    for (const auto& [call, thread] : sane.Calls())
        starts += call == "sane_start";
    EXPECT_EQ(starts, 1) << "see " << sane.log;
}

constexpr const char* kNeverScannedChild = "LUMRIX_NEVER_SCANNED";

void SayWhatTheExitWaitedFor()
{
    const CSaneLibrary::ExitWaits waits = CSaneLibrary::WaitedAtExit();
    std::printf("exit waited for devices: %d, sane: %d\n", int(waits.devices), int(waits.sane));
    std::fflush(stdout);
}

// Run by the test below in a child process: the browser as the program makes it, SANE started,
// nothing scanned, then SIGTERM.
TEST_F(MainFrameScanTest, NeverScannedInChild)
{
    if (!std::getenv(kNeverScannedChild))
        GTEST_SKIP() << "runs in the child of NeverScannedEndsWithoutWaitingOnSane";
    // Registered before SANE's own exit work, so it runs after it.
    std::atexit(SayWhatTheExitWaitedFor);
    lxtest::WriteSaneTestConfig({});
    const QPointer<CMainFrame> frame = NewProgramFrame();
    theApp.SetMainWindow(frame);
    ASSERT_TRUE(WaitForScanCommand(*frame)) << "the scan command enabled";
    InstallTerminationHandler();
    ::raise(SIGTERM);
    QApplication::exec();
    EXPECT_TRUE(frame.isNull() || !frame->isVisible());
}

TEST_F(MainFrameScanTest, NeverScannedEndsWithoutWaitingOnSane)
{
    lxtest::TempDir dir;
    const lxtest::ChildTestRun child = lxtest::RunTestInChild(
        "MainFrameScanTest.NeverScannedInChild", std::string(kNeverScannedChild) + "=1", dir / "child.txt", 60);
    EXPECT_TRUE(lxtest::ChildPassed(child));
    EXPECT_NE(child.output.find("exit waited for devices: 0, sane: 0"), std::string::npos) << child.output;
}

constexpr const char* kHeldOnceChild = "LUMRIX_SCAN_HELD_ONCE";
// A colour page of 200 x 200 mm at 1200 dpi, as the picture holds it.
constexpr std::size_t kLargePage = std::size_t(9449) * 9449 * 3;

// Counts the window's paints while a save runs: from its save dialog's answer until its file
// is there.
class PaintsDuringSaves : public QObject {
public:
    PaintsDuringSaves(QWidget* window, const lxtest::ScanDialogDriver& driver, const QStringList& paths)
        : perSave(paths.size(), 0), m_driver(driver), m_paths(paths)
    {
        window->installEventFilter(this);
        QObject::connect(&m_repaint, &QTimer::timeout, window, qOverload<>(&QWidget::update));
        m_repaint.start(10);
    }
    std::vector<int> perSave;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const int save = m_driver.saveDialogs - 1;
        if (event->type() == QEvent::Paint && save >= 0 && save < m_paths.size() && !QFileInfo::exists(m_paths[save]))
            ++perSave[std::size_t(save)];
        return QObject::eventFilter(watched, event);
    }

private:
    const lxtest::ScanDialogDriver& m_driver;
    const QStringList m_paths;
    QTimer m_repaint;
};

// Run by the test below in a child process whose address space is capped at what it uses plus
// the large page and 200 MB: room for the page once, not twice. Three large pages are scanned
// from the feeder through the acquire command and saved as BMP, TIFF and JPEG; the memory the
// process holds grows by the page and at most 64 MB more, and the window paints while each
// page is written.
TEST_F(MainFrameScanTest, LargePageHeldOnceInChild)
{
    if (!std::getenv(kHeldOnceChild))
        GTEST_SKIP() << "runs in the child of LargePagesAreSavedHeldOnceWhileTheWindowPaints";
    lxtest::WriteSaneTestConfig({});
    lxtest::TempDir dir;
    auto frame = NewFrame();
    frame->show();
    ASSERT_TRUE(WaitForScanCommand(*frame)) << "the scan command enabled";
    const QStringList paths{PathIn(dir, "scan.bmp"), PathIn(dir, "scan.tif"), PathIn(dir, "scan.jpg")};
    lxtest::ScanDialogDriver driver({QStringLiteral("Color"), 1200, QStringLiteral("Automatic Document Feeder"), 200}, paths);
    driver.cancelWhen = [&] { return driver.saveDialogs == 3; };
    PaintsDuringSaves paints(frame.get(), driver, paths);
    const std::size_t before = lxtest::AddressSpaceInUse();
    ASSERT_TRUE(lxtest::ResetResidentPeak());
    const std::size_t held = lxtest::ResidentPeak();
    ASSERT_TRUE(lxtest::CapAddressSpace(kLargePage + (std::size_t(200) << 20)));
    Acquire(*frame)->trigger();
    ASSERT_TRUE(lxtest::ProcessEventsUntil([&] { return driver.cancelled.isValid() && !frame->IsSourceOpen(); }, 120s));
    EXPECT_TRUE(driver.messages.isEmpty()) << driver.messages.join(u'\n').toStdString();
    const std::size_t grown = lxtest::ResidentPeak() - held;
    EXPECT_LE(grown, kLargePage + (std::size_t(64) << 20)) << "memory held grew by " << (grown >> 20) << " MB";
    for (int save = 0; save < paths.size(); ++save) {
        CxImage picture;
        picture.SetEscape(1);   // the size only
        ASSERT_TRUE(picture.Load(paths[save].toStdString())) << picture.GetLastError();
        EXPECT_GT(picture.GetWidth() * picture.GetHeight() * 3, kLargePage * 99 / 100);
        EXPECT_GE(paints.perSave[std::size_t(save)], 3) << paths[save].toStdString();
    }
    std::printf("memory held grew by %zu MB; paints during the saves: %d, %d, %d\n", grown >> 20, paints.perSave[0],
                paints.perSave[1], paints.perSave[2]);
    std::printf("peak address space above the start: %zu MB\n", (lxtest::PeakAddressSpace() - before) >> 20);
}

TEST_F(MainFrameScanTest, LargePagesAreSavedHeldOnceWhileTheWindowPaints)
{
    if (lxtest::kUnderAddressSanitizer)
        GTEST_SKIP() << "an address-space limit cannot be set under AddressSanitizer; this test runs in the plain build";
    lxtest::TempDir dir;
    // With one malloc arena the threads reserve no address space of their own (64 MB each
    // otherwise), so the cap leaves room for what the program holds.
    const lxtest::ChildTestRun child = lxtest::RunTestInChild(
        "MainFrameScanTest.LargePageHeldOnceInChild", std::string(kHeldOnceChild) + "=1 MALLOC_ARENA_MAX=1", dir / "child.txt", 150);
    ASSERT_TRUE(WIFEXITED(child.status)) << child.output;
    EXPECT_EQ(WEXITSTATUS(child.status), 0) << "124: the child did not end within 150 s\n" << child.output;
    EXPECT_NE(child.output.find("[  PASSED  ] 1 test"), std::string::npos) << child.output;
}

TEST_F(MainFrameScanTest, WithoutLibsaneAcquireIsDisabled)
{
    ASSERT_TRUE(CSaneLibrary::SetLibraryName("libsane-missing.so.1"));
    auto frame = NewFrame();
    ASSERT_TRUE(lxtest::ProcessEventsUntil([&] { return !frame->IsSourceManagerLoading(); })) << "SANE tried";
    ASSERT_TRUE(CSaneLibrary::SetLibraryName("libsane.so.1"));
    frame->Commands()->UpdateActions();
    EXPECT_FALSE(frame->IsSourceManagerLoaded());
    EXPECT_FALSE(Acquire(*frame)->isEnabled());
}

} // namespace
