/*
 * Tests the viewer application's start-up and exit: which frame a command line opens, how the
 * stored settings record is loaded and written back, how a file reaches a viewer that is already
 * running, and how the built program behaves as a separate process. The frame factories in
 * g_launchers are swapped for fakes that only count their calls in g_opened, so InitInstance runs
 * without real frames. SetUp resets that state, the application's settings and the stored record
 * before each test. The process tests start the built program and watch the shared slots and the
 * settings store from outside.
 */
#include "appcore/ViewerApp.h"

#include "appcore/Launchers.h"
#include "imaging/dialogs/ImageFileDialog.h"
#include "platform/docking/Workspace.h"
#include "platform/framework/core/Profile.h"
#include "platform/framework/core/WindowMessage.h"
#include "platform/registry/RegistryStore.h"
#include "res/FrameResources.h"
#include "support/EventLoopWait.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QMessageBox>
#include <QTimer>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <functional>

#include <sys/stat.h>

namespace {

// The settings record lives under this section and value name; SetUp deletes it so that each test
// starts with no record stored.
const QString kSection = QStringLiteral("App Settings");
const QString kSettings = QStringLiteral("Settings");

// What the frame factories were asked to open.
struct Opened {
    // Only the fakes below raise these; viewerCurrent stays -1 when no viewer was asked for.
    int browsers = 0;
    QString browserFolder;
    int viewers = 0;
    QStringList viewerPaths;
    int viewerCurrent = -1;
    int unregistered = 0;
};
// Global because the factories are plain function pointers that carry no context; SetUp clears it
// before each test.
Opened g_opened;

QWidget* FakeBrowser(const QString& folder)
{
    ++g_opened.browsers;
    g_opened.browserFolder = folder;
    return new QWidget;
}

// Does what the launcher promises of the viewer it makes: it becomes the main window.
QWidget* FakeViewer(const QStringList& paths, int current)
{
    ++g_opened.viewers;
    g_opened.viewerPaths = paths;
    g_opened.viewerCurrent = current;
    auto* viewer = new QWidget;
    // The launcher's promise that FakeViewer keeps: setting the main window lets StartAndExit
    // delete the viewer it made.
    theApp.m_pViewerFrame = viewer;
    theApp.SetMainWindow(viewer);
    return viewer;
}

void FakeUnregister()
{
    ++g_opened.unregistered;
}

std::optional<QByteArray> StoredSettings()
{
    // Empty (nullopt) when no record is stored, which the tests use to show that nothing was
    // written.
    return GetProfileBinary(kSection, kSettings);
}

class ViewerAppTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { InitFrameResources(); }

    void SetUp() override
    {
        g_opened = {};
        // Back to the default environment, so that values a previous test loaded or changed do not
        // leak into this one.
        theApp.m_env = CEnvManager();
        // Cleared first so that any launcher the fakes do not replace is empty, not one left from
        // earlier.
        g_launchers = {};
        g_launchers.createBrowser = &FakeBrowser;
        g_launchers.createViewer = &FakeViewer;
        g_launchers.unregisterFileTypes = &FakeUnregister;
        RegistryStore::DeleteValue(RegHive::CurrentUser, GetProfileSectionKey(kSection), kSettings);
        WriteProfileInt(kSection, QStringLiteral("Donate Dialog"), 0);
        std::filesystem::create_directories(dir / "pics");
        // Two pictures out of name order and one text file, which the dispatch cases list and
        // sort.
        for (const char* name : {"b.png", "a.jpg", "n.txt"})
            lxtest::WriteFile(dir / "pics" / name, "x");
        // Stands in for "@" in the table's arguments and expected folders.
        root = QString::fromStdString(dir.path().string());
    }

    // Start-up and exit as the program runs them, without the event loop between.
    bool StartAndExit(const QStringList& args)
    {
        // Start-up returns false when the program should not go on, as for "/u" or a file handed
        // to a running viewer.
        const bool started = theApp.InitInstance(args);
        delete theApp.MainWindow();
        // Exit comes after the main window is deleted, as in the program; this is where the
        // settings record gets written, if at all.
        theApp.ExitInstance();
        return started;
    }

    lxtest::TempDir dir;
    QString root;
};

struct DispatchCase {
    const char* name;
    QStringList args;          // "@" stands for the test folder
    bool started;
    int browsers, viewers, unregistered;
    QString folder;            // the browser's start folder, "@" for the test folder
    QStringList viewerNames;   // names under @/pics
    // Index of the current file among viewerNames; -1 when no viewer opens.
    int current;
};

class StartDispatch : public ViewerAppTest, public ::testing::WithParamInterface<DispatchCase> {};

TEST_P(StartDispatch, OpensWhatTheCommandLineAsks)
{
    const DispatchCase& c = GetParam();
    QStringList args;
    // Each argument is taken by value, so replacing "@" leaves the table itself unchanged.
    for (QString arg : c.args)
        args.append(arg.replace(u'@', root));
    EXPECT_EQ(StartAndExit(args), c.started);
    EXPECT_EQ(g_opened.browsers, c.browsers);
    EXPECT_EQ(g_opened.viewers, c.viewers);
    EXPECT_EQ(g_opened.unregistered, c.unregistered);
    EXPECT_EQ(g_opened.browserFolder, QString(c.folder).replace(u'@', root));
    QStringList paths;
    for (const QString& name : c.viewerNames)
        paths.append(root + QStringLiteral("/pics/") + name);
    EXPECT_EQ(g_opened.viewerPaths, paths);
    EXPECT_EQ(g_opened.viewerCurrent, c.current);
}

// Example: "/ed @/pics/b.png" lists a.jpg and b.png in name order with b.png current (1); a given
// n.txt is no picture yet is still listed, last, and current (2); "/u" opens nothing and start-up
// returns false.
const DispatchCase kDispatchCases[] = {
    {"NothingOpensTheBrowserWithItsRule", {}, true, 1, 0, 0, {}, {}, -1},
    {"FolderOpensTheBrowserThere", {"@/pics"}, true, 1, 0, 0, "@/pics", {}, -1},
    {"EdOpensTheViewerOnTheFolder", {"/ed", "@/pics/b.png"}, true, 0, 1, 0, {}, {"a.jpg", "b.png"}, 1},
    {"FileOfNoFormatIsListedAndCurrent", {"@/pics/n.txt"}, true, 0, 1, 0, {}, {"a.jpg", "b.png", "n.txt"}, 2},
    {"URemovesTheFileTypesAndEnds", {"/u"}, false, 0, 0, 1, {}, {}, -1},
    {"EdAloneOpensTheBrowser", {"/ed"}, true, 1, 0, 0, {}, {}, -1},
};

// Each instance is named after its case, so a failure names the command line that failed.
INSTANTIATE_TEST_SUITE_P(Table, StartDispatch, ::testing::ValuesIn(kDispatchCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ViewerAppTest, WorkspaceFollowsTheFrameThatOpens)
{
    StartAndExit({root + QStringLiteral("/pics/a.jpg")});
    // A file on the command line opens the viewer, which sets the editor's workspace base.
    EXPECT_EQ(CWorkspace::Instance().RegistryBase(), QStringLiteral("Editor_chs"));
    // A second start in the same test shows the base switches to the browser's rather than keeping
    // the first.
    StartAndExit({});
    EXPECT_EQ(CWorkspace::Instance().RegistryBase(), QStringLiteral("Browser_chs"));
}

struct SettingsCase {
    const char* name;
    int stored;               // 0 none, 1 a changed record, 2 the same with version 0x86F, 3 cut after the folder
    int expectedSlideSeconds;
    bool expectedChangedFolder;
};

class SettingsAtStart : public ViewerAppTest, public ::testing::WithParamInterface<SettingsCase> {};

TEST_P(SettingsAtStart, LoadsWhatIsThereAndLeavesItWhenNothingChanged)
{
    const SettingsCase& c = GetParam();
    CEnvManager changed;
    changed.m_nSlideSeconds = 9;
    changed.m_strStartFolder = QStringLiteral("/home/相片");
    changed.m_bThumbShadow = 0;
    QByteArray bytes = StoreSettingsRecord(changed);
    if (c.stored == 2)
        bytes.replace(0, 4, QByteArray("\x6F\x08\x00\x00", 4));
    if (c.stored == 3)
        bytes.truncate(bytes.size() - 10);
    if (c.stored) {
        ASSERT_TRUE(WriteProfileBinary(kSection, kSettings, bytes));
    }

    ASSERT_TRUE(theApp.InitInstance({}));
    EXPECT_EQ(theApp.m_env.m_nSlideSeconds, DWORD(c.expectedSlideSeconds));
    EXPECT_EQ(theApp.m_env.m_strStartFolder == changed.m_strStartFolder, c.expectedChangedFolder);
    delete theApp.MainWindow();
    theApp.ExitInstance();
    // With nothing changed, exit leaves the stored bytes as they were, even a rejected or cut
    // record, and writes none when none was there.
    EXPECT_EQ(StoredSettings(), c.stored ? std::optional<QByteArray>(bytes) : std::nullopt);
}

const SettingsCase kSettingsCases[] = {
    {"FirstStartWritesNothing", 0, 1, false},
    {"StoredRecordIsLoaded", 1, 9, true},
    {"OtherVersionKeepsDefaults", 2, 1, false},
    {"CutRecordKeepsWhatCameBeforeTheCut", 3, 9, true},
};

INSTANTIATE_TEST_SUITE_P(Table, SettingsAtStart, ::testing::ValuesIn(kSettingsCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ViewerAppTest, FirstChangedRecordIs73BytesPlusTheFolder)
{
    ASSERT_TRUE(theApp.InitInstance({}));
    // Changing one setting after start is what makes exit write a record at all.
    theApp.m_env.m_nSlideSeconds = 5;
    delete theApp.MainWindow();
    theApp.ExitInstance();
    const std::optional<QByteArray> stored = StoredSettings();
    ASSERT_TRUE(stored);
    const QByteArray folder = theApp.m_env.m_strStartFolder.toUtf8();
    // The size check below only holds for a folder under 255 bytes in UTF-8.
    ASSERT_LT(folder.size(), 255);
    // Example: a 20-byte folder gives a 93-byte record, the folder's UTF-8 bytes starting at
    // offset 49.
    EXPECT_EQ(stored->size(), 73 + folder.size());
    EXPECT_EQ(stored->mid(0, 4), QByteArray("\x70\x08\x00\x00", 4));
    EXPECT_EQ(stored->mid(49, folder.size()), folder);
}

// A viewer of "another process": a hand-over server on its own thread.
class ViewerInThread : public QThread {
public:
    void run() override
    {
        // The server lives and listens on this thread, whose event loop serves the hand-over.
        CHandOverServer server;
        ready = server.Listen(SLOT_VIEWER, [this](const QString& message, const QString& path) {
            received = message + u'|' + path;
            handled = true;
        });
        // Set only after Listen returned, so once the test sees started, ready holds the result of
        // Listen.
        started = true;
        exec();
    }
    std::atomic<bool> started{false};
    std::atomic<bool> ready{false};
    std::atomic<bool> handled{false};
    // Written by the callback on this thread; the test reads it only after wait() has ended the
    // thread.
    QString received;
};

TEST_F(ViewerAppTest, WithAViewerRunningTheFileIsHandedOverAndSettingsAreLeftAlone)
{
    CEnvManager changed;
    changed.m_nSlideSeconds = 9;
    const QByteArray stored = StoreSettingsRecord(changed);
    // A stored record with nine slide seconds, to show the second start neither loads it nor
    // writes over it.
    ASSERT_TRUE(WriteProfileBinary(kSection, kSettings, stored));

    ViewerInThread viewer;
    viewer.start();
    const QDeadlineTimer started(10000);
    while (!viewer.started && !started.hasExpired())
        QThread::msleep(5);
    ASSERT_TRUE(viewer.started) << "the running viewer's thread did not start";
    ASSERT_TRUE(viewer.ready);
    const QString file = root + QStringLiteral("/pics/a.jpg");
    // Start-up hands the file over and returns false, so no frame opens.
    EXPECT_FALSE(StartAndExit({QStringLiteral("/ed"), file}));
    const QDeadlineTimer deadline(5000);
    while (!viewer.handled && !deadline.hasExpired())
        QThread::msleep(5);
    // Quitting and waiting for the thread before reading received keeps the two threads from
    // touching it at once.
    viewer.quit();
    ASSERT_TRUE(viewer.wait(QDeadlineTimer(10000))) << "the running viewer's thread did not end";

    EXPECT_EQ(viewer.received, QStringLiteral("Update image file|") + file);
    EXPECT_EQ(g_opened.viewers + g_opened.browsers, 0);
    // Still the default: the hand-over happens before the stored record would be loaded.
    EXPECT_EQ(theApp.m_env.m_nSlideSeconds, 1u);
    EXPECT_EQ(StoredSettings(), std::optional<QByteArray>(stored));
}

// A frame that answers "Update image file" by reading the handed-over path.
class AnsweringFrame : public QWidget {
public:
    bool event(QEvent* e) override
    {
        // Only the "Update image file" message is answered; any other event takes the widget's
        // normal path.
        if (e->type() == CWndMessageEvent::Type() &&
            static_cast<CWndMessageEvent*>(e)->message == UpdateImageFileMessageId()) {
            // The handed-over path can be read only while this message is being handled.
            had = theApp.GetHandedOverPath(seen);
            // A result of 1 is the answer the sender gets for the message.
            static_cast<CWndMessageEvent*>(e)->result = 1;
            return true;
        }
        return QWidget::event(e);
    }
    bool had = false;
    QString seen;
};

TEST_F(ViewerAppTest, ReceivedPathIsKeptOnlyWhileTheFrameAnswers)
{
    AnsweringFrame frame;
    ASSERT_TRUE(theApp.PublishFrame(SLOT_VIEWER, &frame));
    std::atomic<bool> done{false};
    bool taken = false;
    // The send blocks for up to 5000 ms waiting for the answer, so it runs on its own thread while
    // this one processes the events that deliver it.
    std::thread sender([&] {
        taken = SendToSharedSlot(SLOT_VIEWER, kUpdateImageFileMessage, QStringLiteral("/x/y.png"), 5000);
        done = true;
    });
    lxtest::ProcessEventsUntil([&] { return done && frame.had; }, std::chrono::seconds(5));
    sender.join();
    EXPECT_TRUE(taken);
    EXPECT_TRUE(frame.had);
    EXPECT_EQ(frame.seen, QStringLiteral("/x/y.png"));
    QString after;
    // Once the frame has answered, the path is no longer held.
    EXPECT_FALSE(theApp.GetHandedOverPath(after));
    theApp.WithdrawFrame(SLOT_VIEWER);
    EXPECT_FALSE(theApp.IsFramePublished(SLOT_VIEWER));
}

// The program itself, started as a user would.
QString ProgramPath()
{
    return QStringLiteral(LUMRIX_BINARY_DIR "/app/lumrixviewer");
}

// How long the program may take to start or to end on a busy machine.
constexpr std::chrono::seconds kProgramWait(20);

TEST_F(ViewerAppTest, ProgramThatChangedNothingWritesNoRecord)
{
    QProcess program;
    program.start(ProgramPath(), {});
    ASSERT_TRUE(program.waitForStarted(5000));
    // The browser's slot being taken shows the program is up; the 200 is passed to each check.
    ASSERT_TRUE(lxtest::ProcessEventsUntil([] { return IsSharedSlotOccupied(SLOT_BROWSER, 200); }, kProgramWait));
    EXPECT_FALSE(StoredSettings());
    program.terminate();
    ASSERT_TRUE(program.waitForFinished(10000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    // A program that changed nothing writes no record, not even when it ends on SIGTERM;
    // NormalExit shows it ended in order.
    EXPECT_FALSE(StoredSettings());
}

// A damaged settings store in each of the ways a store can be damaged: the program starts all
// the same (a second or so on an idle machine), and on its way out keeps the damaged file
// aside and writes a readable store.
TEST_F(ViewerAppTest, ProgramStartsOverADamagedStoreAndKeepsItAside)
{
    namespace fs = std::filesystem;
    // A key path 200000 levels deep in a registry-style file, to load a store whose parse runs
    // very deep.
    QByteArray nested = "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER";
    for (int i = 0; i < 200000; ++i)
        nested += "\\k";
    nested += "]\n\"x\"=dword:00000001\n";
    const struct {
        const char* name;
        std::function<void(const fs::path&)> damage;   // makes the store file
    } cases[] = {
        {"FIFO", [](const fs::path& file) { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); }},
        {"link to /dev/zero", [](const fs::path& file) { fs::create_symlink("/dev/zero", file); }},
        {"200000 nested keys", [&](const fs::path& file) { lxtest::WriteFile(file, nested.toStdString()); }},
        {"cut inside a value",
         [](const fs::path& file) {
             lxtest::WriteFile(file, "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Software\\Lumrix Viewer"
                                     "\\App Settings]\n\"Settings\"=hex:70,08,00,00,01,\\\n  02,0");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        lxtest::TempDir store;
        const fs::path file = store / "HKEY_CURRENT_USER.reg";
        c.damage(file);
        QProcess program;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Points the program's settings store at this case's own folder, so each damaged file is
        // the only store it sees.
        environment.insert(QStringLiteral("LUMRIX_CONFIG_DIR"), QString::fromStdString(store.path().string()));
        program.setProcessEnvironment(environment);
        QElapsedTimer clock;
        clock.start();
        program.start(ProgramPath(), {});
        ASSERT_TRUE(program.waitForStarted(5000));
        // Also stops once the program has ended, so one that died at start-up is reported at once,
        // not after the whole wait.
        ASSERT_TRUE(lxtest::ProcessEventsUntil([&] { return IsSharedSlotOccupied(SLOT_BROWSER, 200) || program.state() == QProcess::NotRunning; }, kProgramWait))
            << "the browser never appeared";
        ASSERT_EQ(program.state(), QProcess::Running) << "the program ended at start-up";
        // How long start-up took is the machine's to say; a store that stalls it is caught by
        // the deadline above.
        std::printf("%s: started after %lld ms\n", c.name, static_cast<long long>(clock.elapsed()));
        program.terminate();
        ASSERT_TRUE(program.waitForFinished(10000)) << "the program did not end when asked";
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        int aside = 0;
        // Counts files named with the "unreadable-" prefix: exactly one damaged store is kept
        // aside.
        for (const auto& entry : fs::directory_iterator(store.path()))
            aside += entry.path().filename().string().rfind("HKEY_CURRENT_USER.reg.unreadable-", 0) == 0;
        EXPECT_EQ(aside, 1);
        // symlink_status does not follow a link, so a link or FIFO left in place fails here; the
        // store must now be a plain file.
        ASSERT_TRUE(fs::is_regular_file(fs::symlink_status(file)));
        RegistryTree written;
        QStringList errors;
        // The rewritten store must parse without errors; the errors are shown if it does not.
        EXPECT_TRUE(written.Parse(QByteArray::fromStdString(lxtest::ReadFile(file)), "HKEY_CURRENT_USER", &errors))
            << errors.join(' ').toStdString();
    }
}

TEST_F(ViewerAppTest, SecondProgramHandsItsFileToTheRunningViewerAndEnds)
{
    QElapsedTimer clock;
    qint64 receivedAt = -1;
    QString received;
    // This process plays the running viewer in the viewer slot, so the started program finds it
    // there.
    CHandOverServer viewer;
    ASSERT_TRUE(viewer.Listen(SLOT_VIEWER, [&](const QString& message, const QString& path) {
        receivedAt = clock.elapsed();
        received = message + u'|' + path;
    }));
    const QString file = root + QStringLiteral("/pics/b.png");
    QProcess program;
    clock.start();
    program.start(ProgramPath(), {QStringLiteral("/ed"), file});
    ASSERT_TRUE(program.waitForStarted(5000));
    ASSERT_TRUE(lxtest::ProcessEventsUntil([&] { return program.state() == QProcess::NotRunning; }, kProgramWait));
    const qint64 endedAt = clock.elapsed();
    EXPECT_EQ(received, QStringLiteral("Update image file|") + file);
    ASSERT_GE(receivedAt, 0);
    // The program must end within five seconds of the viewer receiving the file, not just end at
    // some point.
    EXPECT_LT(endedAt - receivedAt, 5000) << "it did not end once the viewer had its file";
    EXPECT_EQ(program.exitCode(), 0);
    // The program that only handed its file over writes no settings record.
    EXPECT_FALSE(StoredSettings());
}

// Qt's own dialogs and buttons speak Chinese once the program has started: the Save As file
// dialog (its title and buttons) and a message box's standard buttons.
TEST(QtTranslationsTest, QtDialogsSpeakChinese)
{
    // Fails with a hint when the Qt translation files cannot be loaded.
    ASSERT_TRUE(CViewerApp::LoadQtTranslations()) << "Qt's translations come with Debian's qt6-translations-l10n";
    lxtest::TempDir dir;
    QString title;
    QStringList buttons;
    // Runs once the file dialog's own event loop is going; it reads the title and buttons, then
    // rejects, so the save path returned is empty.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        title = dialog->windowTitle();
        for (const QAbstractButton* button : dialog->findChild<QDialogButtonBox*>()->buttons())
            buttons << button->text();
        dialog->reject();
    });
    EXPECT_TRUE(GetSaveImagePath(nullptr, QString::fromStdString((dir / "picture.jpg").string())).isEmpty());
    EXPECT_EQ(title, QStringLiteral("另存为"));
    EXPECT_TRUE(buttons.contains(QStringLiteral("取消"))) << buttons.join(' ').toStdString();

    // A box with Yes and No, whose standard buttons take their text from Qt's translations.
    QMessageBox box(QMessageBox::Question, "", "", QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(box.button(QMessageBox::Yes)->text(), QStringLiteral("是(&Y)"));
    EXPECT_EQ(box.button(QMessageBox::No)->text(), QStringLiteral("否(&N)"));
}

} // namespace
