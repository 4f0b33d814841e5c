#include "browser/MainFrame.h"

#include "app/OptionSheet.h"

#include "FileListTestSupport.h"
#include "FrameTestSupport.h"
#include "appcore/EnvManager.h"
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
#include "platform/scanner/core/SaneLibrary.h"
#include "res/FrameResources.h"
#include "res/StringTable.h"
#include "support/ChildProcess.h"
#include "support/EventLoopWait.h"
#include "support/Sanitizers.h"
#include "support/ScanDialogs.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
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

class MainFrameScanTest : public lxtest::FrameTest {};

// The acquire command as the menu gives it: the test device chosen, a grey page at 100 dpi
// scanned and saved where the user says, with scanimage's size and pixels.
TEST_F(MainFrameScanTest, AcquireThroughTheMenuSavesTheScannedPicture)
{
    lxtest::WriteSaneTestConfig({});
    lxtest::TempDir dir;
    auto frame = NewFrame();
    const QString saved = QString::fromStdString((dir / "scan.png").string());
    lxtest::ScanDialogDriver driver({QStringLiteral("Gray"), 100, QStringLiteral("Flatbed")}, {saved});
    QAction* acquire = frame->Commands()->Action(ID_ACQUIRE);
    QMenu* fileMenu = frame->menuBar()->actions().at(0)->menu();
    ASSERT_TRUE(fileMenu->actions().contains(acquire));
    frame->Commands()->UpdateActions();
    ASSERT_TRUE(acquire->isEnabled());
    acquire->trigger();
    ASSERT_TRUE(lxtest::ProcessEventsUntil([&] { return driver.saveDialogs == 1 && !frame->IsSourceOpen(); }));
    EXPECT_TRUE(driver.messages.isEmpty()) << driver.messages.join(u'\n').toStdString();

    CxImage picture;
    ASSERT_TRUE(picture.Load((dir / "scan.png").string(), CXIMAGE_FORMAT_PNG)) << picture.GetLastError();
    lxtest::PnmPicture want;
    ASSERT_TRUE(lxtest::ScanWithScanimage("--mode Gray --resolution 100", dir / "want.pnm", want));
    EXPECT_EQ(lxtest::DifferingPixels(picture, want), 0);
}

constexpr const char* kHeldOnceChild = "LUMRIX_SCAN_HELD_ONCE";
// A colour page of 200 x 200 mm at 1200 dpi, as the picture holds it.
constexpr std::size_t kLargePage = std::size_t(9449) * 9449 * 3;

// Run by the test below in a child process whose address space is capped at what it uses plus
// the large page and 200 MB: room for the page once, not twice. The page is scanned through
// the acquire command and saved as the user says.
TEST_F(MainFrameScanTest, LargePageHeldOnceInChild)
{
    if (!std::getenv(kHeldOnceChild))
        GTEST_SKIP() << "runs in the child of LargePageReachesTheSaveHeldOnce";
    lxtest::WriteSaneTestConfig({});
    lxtest::TempDir dir;
    auto frame = NewFrame();
    const QString saved = QString::fromStdString((dir / "scan.jpg").string());
    lxtest::ScanDialogDriver driver({QStringLiteral("Color"), 1200, QStringLiteral("Flatbed"), 200}, {saved});
    const std::size_t before = lxtest::AddressSpaceInUse();
    ASSERT_TRUE(lxtest::CapAddressSpace(kLargePage + (std::size_t(200) << 20)));
    frame->Commands()->UpdateActions();
    frame->Commands()->Action(ID_ACQUIRE)->trigger();
    ASSERT_TRUE(lxtest::ProcessEventsUntil([&] { return driver.saveDialogs == 1 && !frame->IsSourceOpen(); }, 60s));
    EXPECT_TRUE(driver.messages.isEmpty()) << driver.messages.join(u'\n').toStdString();
    CxImage picture;
    picture.SetEscape(1);   // the size only
    ASSERT_TRUE(picture.Load((dir / "scan.jpg").string(), CXIMAGE_FORMAT_JPG)) << picture.GetLastError();
    EXPECT_GT(picture.GetWidth() * picture.GetHeight() * 3, kLargePage * 99 / 100);
    std::printf("peak address space above the start: %zu MB\n", (lxtest::PeakAddressSpace() - before) >> 20);
}

TEST_F(MainFrameScanTest, LargePageReachesTheSaveHeldOnce)
{
    if (lxtest::kUnderAddressSanitizer)
        GTEST_SKIP() << "an address-space limit cannot be set under AddressSanitizer; this test runs in the plain build";
    lxtest::TempDir dir;
    // With one malloc arena the threads reserve no address space of their own (64 MB each
    // otherwise), so the cap leaves room for what the program holds.
    const lxtest::ChildTestRun child = lxtest::RunTestInChild(
        "MainFrameScanTest.LargePageHeldOnceInChild", std::string(kHeldOnceChild) + "=1 MALLOC_ARENA_MAX=1", dir / "child.txt", 80);
    ASSERT_TRUE(WIFEXITED(child.status)) << child.output;
    EXPECT_EQ(WEXITSTATUS(child.status), 0) << "124: the child did not end within 80 s\n" << child.output;
    EXPECT_NE(child.output.find("[  PASSED  ] 1 test"), std::string::npos) << child.output;
}

TEST_F(MainFrameScanTest, WithoutLibsaneAcquireIsDisabled)
{
    CSaneLibrary::SetLibraryName("libsane-missing.so.1");
    auto frame = NewFrame();
    CSaneLibrary::SetLibraryName("libsane.so.1");
    frame->Commands()->UpdateActions();
    EXPECT_FALSE(frame->IsSourceManagerLoaded());
    EXPECT_FALSE(frame->Commands()->Action(ID_ACQUIRE)->isEnabled());
}

} // namespace
