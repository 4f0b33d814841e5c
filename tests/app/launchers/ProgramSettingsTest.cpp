// The settings record across whole programs: each program runs in a child process of this
// test with the launchers plugged in as the program plugs them, on one store, and is driven
// through its windows.
#include "app/launchers/ProgramLaunchers.h"

#include "../../browser/FileListTestSupport.h"
#include "app/OptionSheet.h"
#include "appcore/ViewerApp.h"
#include "browser/MainFrame.h"
#include "platform/framework/CommandActions.h"
#include "platform/framework/DataExchange.h"
#include "platform/framework/core/Profile.h"
#include "support/EventLoopWait.h"
#include "support/TempDir.h"
#include "support/TestInChild.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSocketNotifier>
#include <QTimer>

#include <gtest/gtest.h>

#include <iostream>
#include <unistd.h>

using lxtest::Q;

namespace {

namespace fs = std::filesystem;

const QString kSection = QStringLiteral("App Settings");
const QString kSettings = QStringLiteral("Settings");
constexpr std::chrono::seconds kProgramWait(30);

// In the options sheet the browser's menu bar opens (on its General page), flips the check box
// `control` and confirms with the sheet's 确定.
void ChangeOptionFromTheMenuBar(CMainFrame* frame, int control)
{
    QTimer::singleShot(0, [control] {
        auto* sheet = qobject_cast<COptionSheet*>(QApplication::activeModalWidget());
        ASSERT_NE(sheet, nullptr) << "the options sheet did not open";
        auto* box = sheet->GetPage(COptionSheet::PAGE_GENERAL)->GetDlgItem<QAbstractButton>(control);
        ASSERT_NE(box, nullptr);
        box->click();
        auto* ok = FindDlgItem<QPushButton>(sheet, IDOK);
        ASSERT_EQ(ok->text(), QStringLiteral("确定"));
        ok->click();
    });
    QAction* options = frame->Commands()->Action(ID_OPTIONS);
    for (QMenu* menu : frame->menuBar()->findChildren<QMenu*>())
        if (menu->actions().contains(options))
            emit menu->aboutToShow();
    options->trigger();
}

// The program run by the tests below in a child process, on the store and the runtime folder
// (where running frames answer) that the parent names, with the command line in
// LUMRIX_PROGRAM_ARGS, one argument a line. Once its window has a title it prints
// "started: <title>"; then it follows lines on its input: "options <control>" changes that
// option of the browser's options sheet and prints "options confirmed" once the sheet has
// closed, "close" closes its window, which ends the program.
TEST(ProgramProcess, RunsUntilItsWindowCloses)
{
    const QByteArray args = qgetenv("LUMRIX_PROGRAM_ARGS");
    if (args.isEmpty())
        GTEST_SKIP() << "runs in the children of the tests below";
    qputenv("LUMRIX_CONFIG_DIR", qgetenv("LUMRIX_PROGRAM_STORE"));
    qputenv("XDG_RUNTIME_DIR", qgetenv("LUMRIX_PROGRAM_RUNTIME"));
    InitFrameResources();
    PlugInLaunchers();

    QTimer titled;
    QObject::connect(&titled, &QTimer::timeout, [&] {
        QWidget* window = theApp.MainWindow();
        if (!window || !window->windowTitle().contains(QStringLiteral(" - ")))
            return;
        std::cout << "started: " << window->windowTitle().toStdString() << std::endl;
        titled.stop();
    });
    titled.start(20);
    QByteArray input;
    QSocketNotifier commands(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&commands, &QSocketNotifier::activated, [&] {
        char bytes[256];
        const ssize_t n = ::read(STDIN_FILENO, bytes, sizeof bytes);
        if (n <= 0) {
            commands.setEnabled(false);
            return;
        }
        input.append(bytes, n);
        for (qsizetype end = input.indexOf('\n'); end >= 0; end = input.indexOf('\n')) {
            const QList<QByteArray> command = input.left(end).split(' ');
            input.remove(0, end + 1);
            if (command[0] == "options") {
                ChangeOptionFromTheMenuBar(qobject_cast<CMainFrame*>(theApp.MainWindow()), command.value(1).toInt());
                std::cout << "options confirmed" << std::endl;
            } else if (command[0] == "close")
                theApp.MainWindow()->close();
        }
    });
    QStringList arguments;
    for (const QByteArray& arg : args.split('\n'))
        arguments << QString::fromUtf8(arg);
    theApp.Run(arguments);
    g_launchers = {};
}

// One program of the test's, started in a child process on `store` with the command line
// `args`, where it finds the frames of the other programs this test starts.
class Program {
public:
    Program(const QString& store, const QStringList& args) : m_child(QStringLiteral("ProgramProcess.*"), Environment(store, args)) {}

    // The title its window shows once it has started.
    testing::AssertionResult WaitStarted(QString& title)
    {
        QByteArray shown;
        const testing::AssertionResult started = m_child.WaitForLine("started: ", kProgramWait, &shown);
        title = QString::fromUtf8(shown);
        return started;
    }
    // Flips the check box `control` of the General page in the options sheet and confirms.
    testing::AssertionResult ChangeOption(int control)
    {
        m_child.Tell("options " + QByteArray::number(control));
        return m_child.WaitForLine("options confirmed", kProgramWait);
    }
    void Tell(const QByteArray& line) { m_child.Tell(line); }
    testing::AssertionResult WaitEnded() { return m_child.WaitEnded(kProgramWait); }

private:
    static QProcessEnvironment Environment(const QString& store, const QStringList& args)
    {
        QProcessEnvironment environment;
        environment.insert(QStringLiteral("LUMRIX_PROGRAM_STORE"), store);
        environment.insert(QStringLiteral("LUMRIX_PROGRAM_RUNTIME"), qEnvironmentVariable("XDG_RUNTIME_DIR"));
        environment.insert(QStringLiteral("LUMRIX_PROGRAM_ARGS"), args.join(u'\n'));
        return environment;
    }

    lxtest::TestInChild m_child;
};

// Options a user chose earlier, on either side of the start folder, none at its default.
CEnvManager ChosenOptions()
{
    CEnvManager chosen;
    chosen.m_bFullPathInTitle = 0;
    chosen.m_nSlideSeconds = 7;
    chosen.m_strStartFolder = QStringLiteral("/srv/相片");
    chosen.m_bThumbShadow = 0;
    chosen.m_bThumbPictureFrame = 0;
    return chosen;
}

QByteArray StoredSettings()
{
    return GetProfileBinary(kSection, kSettings).value_or(QByteArray());
}

class ProgramSettingsTest : public testing::Test {
protected:
    void SetUp() override
    {
        store = RegistryStore::Folder();
        ASSERT_TRUE(WriteProfileInt(kSection, QStringLiteral("Donate Dialog"), 0));
        ASSERT_TRUE(WriteProfileBinary(kSection, kSettings, StoreSettingsRecord(chosen)));
        for (const char* name : {"a.png", "b.png"})
            ASSERT_TRUE(lxtest::WritePicture(dir / name, 8, 8, RGBQUAD{40, 80, 120, 0}));
    }
    void TearDown() override
    {
        RegistryStore::DeleteValue(RegHive::CurrentUser, GetProfileSectionKey(kSection), kSettings);
    }

    // What the store must hold once the animation option was turned off and the programs ended.
    QByteArray ChosenWithAnimationOff()
    {
        CEnvManager expected = chosen;
        expected.m_bAnimateFrames = 0;
        return StoreSettingsRecord(expected);
    }

    lxtest::TempDir dir;
    QString store;
    CEnvManager chosen = ChosenOptions();
};

constexpr int kAnimateBox = 1199;

struct BesideAViewerCase {
    const char* name;
    bool viewerEndsFirst;
};

class BrowserBesideAViewer : public ProgramSettingsTest, public testing::WithParamInterface<BesideAViewerCase> {};

// With a viewer running, a browser started beside it shows the stored options, and an option
// changed in its options sheet is stored once both have ended, in either order.
TEST_P(BrowserBesideAViewer, ReadsTheOptionsAndKeepsItsChange)
{
    Program viewer(store, {QStringLiteral("/ed"), Q(dir / "a.png")});
    QString title;
    ASSERT_TRUE(viewer.WaitStarted(title));
    EXPECT_TRUE(title.endsWith(QStringLiteral(" - a.png"))) << title.toStdString();

    Program browser(store, {Q(dir.path())});
    ASSERT_TRUE(browser.WaitStarted(title));
    // The stored option shows the folder's name alone, not its full path.
    EXPECT_TRUE(title.endsWith(QStringLiteral(" - ") + Q(dir.path().filename()))) << title.toStdString();
    EXPECT_FALSE(title.contains(Q(dir.path()))) << title.toStdString();
    ASSERT_TRUE(browser.ChangeOption(kAnimateBox));

    Program* order[2] = {&browser, &viewer};
    if (GetParam().viewerEndsFirst)
        std::swap(order[0], order[1]);
    for (Program* program : order) {
        program->Tell("close");
        ASSERT_TRUE(program->WaitEnded());
    }
    EXPECT_EQ(StoredSettings().toHex(' ').toStdString(), ChosenWithAnimationOff().toHex(' ').toStdString());
}

const BesideAViewerCase kBesideAViewerCases[] = {{"BrowserEndsFirst", false}, {"ViewerEndsFirst", true}};

INSTANTIATE_TEST_SUITE_P(Table, BrowserBesideAViewer, testing::ValuesIn(kBesideAViewerCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct StoredMeanwhileCase {
    const char* name;
    // What another program stores while this one runs, made from the options this one read.
    std::function<QByteArray(QByteArray)> record;
};

class RecordStoredMeanwhile : public ProgramSettingsTest, public testing::WithParamInterface<StoredMeanwhileCase> {};

// While a program runs, another stores a record this one cannot read whole: of an older or
// a newer version, or cut short. The program changes one option and ends: every other option
// stays as the user chose it, none falls back to its default.
TEST_P(RecordStoredMeanwhile, KeepsEveryOtherOption)
{
    Program browser(store, {Q(dir.path())});
    QString title;
    ASSERT_TRUE(browser.WaitStarted(title));
    ASSERT_TRUE(WriteProfileBinary(kSection, kSettings, GetParam().record(StoreSettingsRecord(chosen))));
    ASSERT_TRUE(browser.ChangeOption(kAnimateBox));
    browser.Tell("close");
    ASSERT_TRUE(browser.WaitEnded());
    EXPECT_EQ(StoredSettings().toHex(' ').toStdString(), ChosenWithAnimationOff().toHex(' ').toStdString());
}

QByteArray WithVersion(QByteArray record, char low)
{
    record[0] = low;
    return record;
}

const StoredMeanwhileCase kStoredMeanwhileCases[] = {
    {"OlderVersion", [](QByteArray record) { return WithVersion(record, 0x6F); }},
    {"NewerVersionWithMoreFields", [](QByteArray record) { return WithVersion(record, 0x71) + QByteArray(8, '\1'); }},
    {"CutInTheThumbnailOptions", [](QByteArray record) { return record.left(record.size() - 16); }},
};

INSTANTIATE_TEST_SUITE_P(Table, RecordStoredMeanwhile, testing::ValuesIn(kStoredMeanwhileCases),
                         [](const auto& info) { return std::string(info.param.name); });

}   // namespace
