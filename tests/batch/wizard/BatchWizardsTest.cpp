#include "batch/wizard/BatchWizards.h"

#include "WizardFixtures.h"
#include "appcore/ViewerApp.h"
#include "batch/BatchFixtures.h"
#include "batch/WatermarkSettings.h"
#include "batch/wizard/BatchRotatePage.h"
#include "batch/wizard/WatermarkPage.h"
#include "imaging/LevelsTable.h"
#include "mail/wizard/WizardTestSupport.h"
#include "platform/framework/DataExchange.h"
#include "platform/framework/core/DrawingThreads.h"
#include "platform/framework/core/MallocArenas.h"
#include "res/StringTable.h"
#include "support/ChildProcess.h"
#include "support/FailingDisk.h"
#include "support/KitPictures.h"
#include "support/LargeFiles.h"
#include "support/Sanitizers.h"
#include "support/TempDir.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QListWidget>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QWizard>

#include <gtest/gtest.h>

#include <optional>

#include <sys/xattr.h>

namespace {

using batchtest::FilesIn;
using batchtest::LoadPicture;
using batchtest::MakePicture;
using wizardtest::Item;
using wizardtest::NextPage;
using wizardtest::Press;

bool OnPage(const QWizard* sheet, int idd)
{
    return sheet->currentPage()->objectName() == DialogName(idd);
}

// Presses Next from the first page up to the format page, noting the pages passed.
bool NextToFormatPage(QWizard* sheet, QStringList* pagesSeen)
{
    while (!OnPage(sheet, IDD_FORMAT_SIZE)) {
        pagesSeen->append(sheet->currentPage()->objectName());
        if (!NextPage(sheet))
            return false;
    }
    return true;
}

// Goes through the wizard the launcher opens with its buttons: the format row, then on the
// output page the folder and naming, and Finish, which runs the job before the wizard closes.
struct Choices {
    int formatRow;
    int namingRadio;
    QString prefix;
    int digits;
    // Typed after the folder, as a user may leave blanks at its end.
    QString folderTail = {};
};

void DriveWizard(QWidget* modal, const Choices& choices, const QString& folder, QStringList* pagesSeen)
{
    auto* sheet = qobject_cast<QWizard*>(modal);
    if (!sheet)
        return;
    if (!NextToFormatPage(sheet, pagesSeen)) {
        ADD_FAILURE() << "Next did not reach the format page";
        sheet->reject();
        return;
    }
    pagesSeen->append(sheet->currentPage()->objectName());
    Item<QComboBox>(sheet->currentPage(), IDC_FORMAT)->setCurrentIndex(choices.formatRow);
    NextPage(sheet);
    QWizardPage* output = sheet->currentPage();
    pagesSeen->append(output->objectName());
    Item<QLineEdit>(output, IDC_OUTPUT_FOLDER)->setText(folder + choices.folderTail);
    if (choices.namingRadio)
        Item<QRadioButton>(output, choices.namingRadio)->click();
    Item<QLineEdit>(output, IDC_PREFIX)->setText(choices.prefix);
    Item<QSpinBox>(output, IDC_DIGITS_SPIN)->setValue(choices.digits);
    if (!Press(sheet, QWizard::FinishButton)) {
        ADD_FAILURE() << "Finish is not offered on the output page";
        sheet->reject();
    }
}

struct WizardCase {
    const char* title;
    void (*launch)(const QStringList& paths);
    Choices choices;
    QStringList outputs;
    DWORD format;
};

class BatchWizardsTest : public ::testing::TestWithParam<WizardCase> {
protected:
    void SetUp() override { wizardtest::ClearBatchProfile(); }
    lxtest::TempDir m_temp;
};

TEST_P(BatchWizardsTest, FinishWritesTheNamedOutputs)
{
    const WizardCase& c = GetParam();
    QStringList sources;
    for (const char* name : {"alpha.bmp", "beta.bmp", "gamma.bmp"})
        sources << MakePicture(m_temp / "src" / name, 40, 30, CXIMAGE_FORMAT_BMP);
    const QString folder = QString::fromStdString((m_temp / "made" / "out").string());

    QStringList pages;
    wizardtest::NextModal driver([&](QWidget* modal) { DriveWizard(modal, c.choices, folder, &pages); });
    c.launch(sources);

    EXPECT_EQ(pages, (QStringList{"dialog-177", "dialog-178"}));
    EXPECT_EQ(theApp.m_pCurrentJob, nullptr);
    EXPECT_EQ(FilesIn(m_temp / "made" / "out"), c.outputs);
    EXPECT_EQ(QDir(QString::fromStdString((m_temp / "made").string())).entryList(QDir::Dirs | QDir::NoDotAndDotDot),
              QStringList{"out"});
    for (const QString& name : c.outputs) {
        const CImageEx picture = LoadPicture(folder + QLatin1Char('/') + name);
        EXPECT_EQ(picture.GetType(), c.format) << name.toStdString();
        EXPECT_EQ(picture.GetWidth(), 40u) << name.toStdString();
    }
    EXPECT_EQ(FilesIn(m_temp / "src"), (QStringList{"alpha.bmp", "beta.bmp", "gamma.bmp"}));
}

INSTANTIATE_TEST_SUITE_P(
    Launchers, BatchWizardsTest,
    ::testing::Values(
        WizardCase{"ConvertToPngByTitle", [](const QStringList& p) { OpenConvertWizard(p); },
                   {3, 0, "NewImage", 4}, {"alpha.png", "beta.png", "gamma.png"}, CXIMAGE_FORMAT_PNG},
        WizardCase{"ConvertToTargaByFileName", [](const QStringList& p) { OpenConvertWizard(p); },
                   {5, IDC_NAMING_FILE_NAME, "NewImage", 4}, {"alpha.bmp.tga", "beta.bmp.tga", "gamma.bmp.tga"},
                   CXIMAGE_FORMAT_TGA},
        WizardCase{"ConvertIntoAFolderTypedWithTrailingBlanks", [](const QStringList& p) { OpenConvertWizard(p); },
                   {3, 0, "NewImage", 4, "  "}, {"alpha.png", "beta.png", "gamma.png"}, CXIMAGE_FORMAT_PNG},
        WizardCase{"AutoLevelsToJpegNumbered", [](const QStringList& p) { OpenAutoLevelsWizard(p); },
                   {1, IDC_NAMING_NUMBERED, "pic", 3}, {"pic001.jpg", "pic002.jpg", "pic003.jpg"}, CXIMAGE_FORMAT_JPG}),
    [](const auto& info) { return std::string(info.param.title); });

// Runs through the wizards' buttons in which the job's own step or the save fails on the second
// of three pictures: that file is counted failed with the kit's text, which the summary after
// the run lists; nothing is written for it, the other two are done, and no source changes.
void ExpectSecondRefused(void (*launch)(const QStringList& paths), const QStringList& sources, const QString& folder,
                         const QString& kitText)
{
    std::vector<std::pair<std::uintmax_t, std::filesystem::file_time_type>> before;
    for (const QString& source : sources)
        before.emplace_back(std::filesystem::file_size(source.toStdString()),
                            std::filesystem::last_write_time(source.toStdString()));

    wizardtest::NextMessageBox summary;
    QStringList pages;
    wizardtest::NextModal driver([&](QWidget* modal) {
        auto* sheet = qobject_cast<QWizard*>(modal);
        // The watermark gets a box behind its text.
        if (auto* page = sheet ? qobject_cast<CWatermarkPage*>(sheet->currentPage()) : nullptr)
            Item<QCheckBox>(page, CWatermarkPage::IDC_HAS_BACKGROUND)->click();
        DriveWizard(modal, {0, 0, "NewImage", 4}, folder, &pages);
    });
    launch(sources);

    EXPECT_EQ(FilesIn(folder.toStdString()), (QStringList{"a.bmp", "c.bmp"}));
    EXPECT_EQ(summary.Text(), LoadStringRes(38905).arg(1));
    EXPECT_EQ(summary.DetailedText(), sources[1] + QStringLiteral(": ") + kitText);
    for (std::size_t i = 0; i < before.size(); ++i) {
        const std::string source = sources[int(i)].toStdString();
        EXPECT_EQ(std::filesystem::file_size(source), before[i].first) << source;
        EXPECT_EQ(std::filesystem::last_write_time(source), before[i].second) << source;
    }
}

// The three sources, the second made by `second`.
QStringList Sources(const std::filesystem::path& folder, const QString& second)
{
    return {MakePicture(folder / "a.bmp", 40, 30, CXIMAGE_FORMAT_BMP), second,
            MakePicture(folder / "c.bmp", 40, 30, CXIMAGE_FORMAT_BMP)};
}

enum class Refusal { Step, Save };

struct RefusedCase {
    const char* title;
    void (*launch)(const QStringList& paths);
    Refusal refusal;
};

void PrintTo(const RefusedCase& c, std::ostream* os)
{
    *os << c.title;
}

class RefusedFileTest : public ::testing::TestWithParam<RefusedCase> {
protected:
    void SetUp() override { wizardtest::ClearBatchProfile(); }

    // The second source, made so that the case's refusal hits it; gives the kit's text for it.
    QString ArrangeSecond(const QString& target, QString* kitText)
    {
        const std::filesystem::path path = m_temp / "src" / "b.bmp";
        if (GetParam().refusal == Refusal::Save) {
            // A folder where the output goes.
            std::filesystem::create_directories(target.toStdString());
            const QString b = MakePicture(path, 40, 30, CXIMAGE_FORMAT_BMP);
            CImageEx probe = LoadPicture(b);
            EXPECT_FALSE(probe.Save(target.toStdString(), CXIMAGE_FORMAT_BMP));
            *kitText = QString::fromUtf8(probe.GetLastError());
            return b;
        }
        // A black picture: automatic levels has nothing to spread.
        std::filesystem::create_directories(path.parent_path());
        CImageEx flat;
        EXPECT_TRUE(flat.Create(8, 6, 24));
        EXPECT_TRUE(flat.Save(path, CXIMAGE_FORMAT_BMP));
        EXPECT_FALSE(AutoLevelsImage(&flat));
        *kitText = QString::fromUtf8(flat.GetLastError());
        return QString::fromStdString(path.string());
    }

    lxtest::TempDir m_temp;
};

TEST_P(RefusedFileTest, CountsTheFileFailedWithTheKitsTextAndLeavesTheSource)
{
    const QString folder = QString::fromStdString((m_temp / "made").string());
    QString kitText;
    const QStringList sources = Sources(m_temp / "src", ArrangeSecond(folder + QStringLiteral("/b.bmp"), &kitText));
    ASSERT_FALSE(kitText.isEmpty());
    ExpectSecondRefused(GetParam().launch, sources, folder, kitText);
}

INSTANTIATE_TEST_SUITE_P(
    Runs, RefusedFileTest,
    ::testing::Values(
        RefusedCase{"AutoLevelsOfAFlatPicture", [](const QStringList& p) { OpenAutoLevelsWizard(p); }, Refusal::Step},
        RefusedCase{"AutoLevelsIntoAnUnwritableOutput", [](const QStringList& p) { OpenAutoLevelsWizard(p); },
                    Refusal::Save},
        RefusedCase{"WatermarkIntoAnUnwritableOutput", [](const QStringList& p) { OpenWatermarkWizard(p); },
                    Refusal::Save}),
    [](const auto& info) { return std::string(info.param.title); });

// What a save of an output meets that the user should still know of, though it is done.
enum class SaveLeftover { FolderNotSynced, EarlierSaveInterrupted };

struct NotedSaveCase {
    const char* title;
    void (*launch)(const QStringList& paths);
    SaveLeftover leftover;
};

void PrintTo(const NotedSaveCase& c, std::ostream* os)
{
    *os << c.title;
}

class NotedSaveTest : public ::testing::TestWithParam<NotedSaveCase> {
protected:
    void SetUp() override { wizardtest::ClearBatchProfile(); }

    lxtest::TempDir m_temp;
};

// Run through the wizards' buttons into a folder that cannot be synced, or where an earlier save
// of an output was interrupted and left its old contents in a copy: every file is done, and the
// summary after the run lists the kit's note with each file it concerns.
TEST_P(NotedSaveTest, TheSummaryListsTheNotesOfTheFilesDone)
{
    const std::filesystem::path made = m_temp / "made";
    std::filesystem::create_directories(made);
    const QStringList sources{MakePicture(m_temp / "src" / "a.bmp", 40, 30, CXIMAGE_FORMAT_BMP),
                              MakePicture(m_temp / "src" / "b.bmp", 40, 30, CXIMAGE_FORMAT_BMP)};
    QStringList outputs{"a.bmp", "b.bmp"}, notes;
    std::optional<lxtest::FailingDisk> disk;
    if (GetParam().leftover == SaveLeftover::FolderNotSynced) {
        disk.emplace(made, lxtest::FailingDisk::Fails::SyncOfFolder);
        for (int i = 0; i < 2; ++i)
            notes << sources[i] + QStringLiteral(": Saved, but its folder could not be synced, so the new file may not "
                                                 "outlast a power cut (Input/output error): ")
                         + QString::fromStdString((made / outputs[i].toStdString()).string());
    } else {
        const std::string copy = (made / "b.bmp.before-save").string();
        lxtest::WriteFile(copy, "the old picture");
        // The mark the saver sets on a copy once it holds the old contents whole.
        ASSERT_EQ(::setxattr(copy.c_str(), "user.lumrix.before-save", "1", 1, 0), 0);
        notes << sources[1] + QStringLiteral(": An earlier save of this file was interrupted; its old contents are kept in ")
                     + QString::fromStdString(copy);
        outputs << "b.bmp.before-save";
    }

    wizardtest::NextMessageBox summary;
    QStringList pages;
    const QString folder = QString::fromStdString(made.string());
    wizardtest::NextModal driver([&](QWidget* modal) { DriveWizard(modal, {0, 0, "NewImage", 4}, folder, &pages); });
    GetParam().launch(sources);

    EXPECT_EQ(FilesIn(made), outputs);
    EXPECT_EQ(summary.Text(), LoadStringRes(38908));
    EXPECT_EQ(summary.DetailedText(), notes.join(QLatin1Char('\n')));
}

INSTANTIATE_TEST_SUITE_P(
    Runs, NotedSaveTest,
    ::testing::Values(
        NotedSaveCase{"ConvertIntoAFolderThatCannotBeSynced", [](const QStringList& p) { OpenConvertWizard(p); },
                      SaveLeftover::FolderNotSynced},
        NotedSaveCase{"AutoLevelsWhereAnEarlierSaveWasInterrupted", [](const QStringList& p) { OpenAutoLevelsWizard(p); },
                      SaveLeftover::EarlierSaveInterrupted}),
    [](const auto& info) { return std::string(info.param.title); });

constexpr const char* kBoxBeyondMemoryChild = "LUMRIX_WATERMARK_BOX_CHILD";

// Run by the test below in a child process whose address space is capped at what it uses plus
// 400 MB: room for the 1-bit picture, not for the true-colour copy (768 MB) that blending the
// watermark's box into it takes, so the watermark step fails for lack of memory.
TEST(BatchWizards, WatermarkBoxBeyondTheMemoryLeftInChild)
{
    if (!std::getenv(kBoxBeyondMemoryChild))
        GTEST_SKIP() << "runs in the child of WatermarkBoxBeyondTheMemoryLeftFailsThatFile";
    wizardtest::ClearBatchProfile();
    lxtest::TempDir temp;
    const QStringList sources = Sources(temp / "src", batchtest::SparseBmp(temp / "src" / "b.bmp", 16000, 1));
    ASSERT_TRUE(lxtest::CapAddressSpace(std::size_t(400) << 20));
    ExpectSecondRefused([](const QStringList& p) { OpenWatermarkWizard(p); }, sources,
                        QString::fromStdString((temp / "made").string()), QString::fromUtf8(kOutOfMemory));
}

TEST(BatchWizards, WatermarkBoxBeyondTheMemoryLeftFailsThatFile)
{
    if (lxtest::kUnderAddressSanitizer)
        GTEST_SKIP() << "an address-space limit cannot be set under AddressSanitizer; this test runs in the plain build";
    lxtest::TempDir temp;
    // With one malloc arena the threads reserve no address space of their own (64 MB each
    // otherwise), so the cap leaves room for what the program holds.
    const lxtest::ChildTestRun child =
        lxtest::RunTestInChild("BatchWizards.WatermarkBoxBeyondTheMemoryLeftInChild",
                               std::string(kBoxBeyondMemoryChild) + "=1 MALLOC_ARENA_MAX=1", temp / "child.txt", 80);
    ASSERT_TRUE(WIFEXITED(child.status)) << child.output;
    EXPECT_EQ(WEXITSTATUS(child.status), 0) << "124: the child did not end within 80 s\n" << child.output;
    EXPECT_NE(child.output.find("[  PASSED  ] 1 test"), std::string::npos) << child.output;
}

constexpr const char* kPhotosBeyondTheWorkersChild = "LUMRIX_PHOTOS_BEYOND_THE_WORKERS_CHILD";

// Run by the test below in a child process on eight workers (its environment says so), its
// address space capped at what it uses plus room for the stacks of the threads the run makes
// and two and a half of the photos: one worker alone can convert any of them, eight at once
// cannot hold theirs.
TEST(BatchWizards, PhotosBeyondTheMemoryOfAllWorkersInChild)
{
    if (!std::getenv(kPhotosBeyondTheWorkersChild))
        GTEST_SKIP() << "runs in the child of PhotosBeyondTheMemoryOfAllWorkersAreAllConverted";
    // As the program's start-up does.
    ShareMallocArenas();
    ASSERT_TRUE(StartDrawingThreads());
    wizardtest::ClearBatchProfile();
    lxtest::TempDir temp;
    constexpr int kWidth = 3000, kHeight = 2000, kPhotos = 12;
    const QString first = MakePicture(temp / "src" / "photo00.jpg", kWidth, kHeight, CXIMAGE_FORMAT_JPG);
    QStringList sources{first}, expected{QStringLiteral("photo00.png")};
    for (int i = 1; i < kPhotos; ++i) {
        const std::string title = (i < 10 ? "photo0" : "photo") + std::to_string(i);
        std::filesystem::copy_file(first.toStdString(), temp / "src" / (title + ".jpg"));
        sources << QString::fromStdString((temp / "src" / (title + ".jpg")).string());
        expected << QString::fromStdString(title + ".png");
    }
    pthread_attr_t attributes;
    std::size_t stack = 0;
    pthread_getattr_default_np(&attributes);
    pthread_attr_getstacksize(&attributes, &stack);
    pthread_attr_destroy(&attributes);
    // The eight workers, the run's own thread and one to spare.
    const std::size_t photo = std::size_t(kWidth) * kHeight * 3;
    ASSERT_TRUE(lxtest::CapAddressSpace(10 * stack + photo * 5 / 2 + (std::size_t(16) << 20)));

    const QString folder = QString::fromStdString((temp / "made").string());
    wizardtest::NextMessageBox summary;
    QStringList pages;
    wizardtest::NextModal driver([&](QWidget* modal) { DriveWizard(modal, {3, 0, "NewImage", 4}, folder, &pages); });
    OpenConvertWizard(sources);

    EXPECT_EQ(summary.DetailedText(), QString());
    ASSERT_EQ(FilesIn(temp / "made"), expected);
    const CImageEx last = LoadPicture(folder + QStringLiteral("/photo11.png"));
    EXPECT_EQ(std::make_pair(last.GetWidth(), last.GetHeight()), std::make_pair(DWORD(kWidth), DWORD(kHeight)));
}

TEST(BatchWizards, PhotosBeyondTheMemoryOfAllWorkersAreAllConverted)
{
    if (lxtest::kUnderAddressSanitizer)
        GTEST_SKIP() << "an address-space limit cannot be set under AddressSanitizer; this test runs in the plain build";
    lxtest::TempDir temp;
    const lxtest::ChildTestRun child = lxtest::RunTestInChild(
        "BatchWizards.PhotosBeyondTheMemoryOfAllWorkersInChild",
        std::string(kPhotosBeyondTheWorkersChild) + "=1 LUMRIX_BATCH_WORKERS=8", temp / "child.txt", 150);
    EXPECT_TRUE(lxtest::ChildPassed(child));
}

constexpr const char* kBeyondTheMemoryEvenAloneChild = "LUMRIX_BEYOND_THE_MEMORY_EVEN_ALONE_CHILD";

// Run by the test below in a child process on three workers (its environment says so), its
// address space capped at what it uses plus room for the stacks of the threads the run makes and
// for the three photos in hand at once, not for the true-colour picture of 8000 x 8000 (192 MB)
// among them: it runs out of memory beside the photos and again alone.
TEST(BatchWizards, FileBeyondTheMemoryEvenAloneInChild)
{
    if (!std::getenv(kBeyondTheMemoryEvenAloneChild))
        GTEST_SKIP() << "runs in the child of FileBeyondTheMemoryEvenAloneFailsAndTakesNoNumber";
    ShareMallocArenas();
    ASSERT_TRUE(StartDrawingThreads());
    wizardtest::ClearBatchProfile();
    lxtest::TempDir temp;
    constexpr int kWidth = 2000, kHeight = 1500;
    const QString photo = MakePicture(temp / "src" / "photo1.png", kWidth, kHeight, CXIMAGE_FORMAT_PNG);
    for (const char* name : {"photo2.png", "photo4.png"})
        std::filesystem::copy_file(photo.toStdString(), temp / "src" / name);
    const QStringList sources{photo, QString::fromStdString((temp / "src" / "photo2.png").string()),
                              batchtest::SparseBmp(temp / "src" / "big3.bmp", 8000, 24),
                              QString::fromStdString((temp / "src" / "photo4.png").string())};
    pthread_attr_t attributes;
    std::size_t stack = 0;
    pthread_getattr_default_np(&attributes);
    pthread_attr_getstacksize(&attributes, &stack);
    pthread_attr_destroy(&attributes);
    // The three workers, the run's own thread and one to spare; each photo decoded and encoded.
    ASSERT_TRUE(lxtest::CapAddressSpace(5 * stack + std::size_t(kWidth) * kHeight * 3 * 6 + (std::size_t(32) << 20)));

    const QString folder = QString::fromStdString((temp / "made").string());
    wizardtest::NextMessageBox summary;
    QStringList pages;
    wizardtest::NextModal driver(
        [&](QWidget* modal) { DriveWizard(modal, {1, IDC_NAMING_NUMBERED, "out", 2}, folder, &pages); });
    OpenConvertWizard(sources);

    EXPECT_EQ(FilesIn(temp / "made"), (QStringList{"out01.jpg", "out02.jpg", "out03.jpg"}));
    EXPECT_EQ(summary.DetailedText(), sources[2] + QStringLiteral(": ") + QString::fromLatin1(kOutOfMemory));
}

TEST(BatchWizards, FileBeyondTheMemoryEvenAloneFailsAndTakesNoNumber)
{
    if (lxtest::kUnderAddressSanitizer)
        GTEST_SKIP() << "an address-space limit cannot be set under AddressSanitizer; this test runs in the plain build";
    lxtest::TempDir temp;
    const lxtest::ChildTestRun child = lxtest::RunTestInChild(
        "BatchWizards.FileBeyondTheMemoryEvenAloneInChild",
        std::string(kBeyondTheMemoryEvenAloneChild) + "=1 LUMRIX_BATCH_WORKERS=3", temp / "child.txt", 120);
    EXPECT_TRUE(lxtest::ChildPassed(child));
}

struct UnreadableMarkCase {
    const char* title;
    // Leaves the mark at `path` unreadable.
    void (*spoil)(const std::filesystem::path& path);
};

class UnreadableMarkTest : public ::testing::TestWithParam<UnreadableMarkCase> {
protected:
    void SetUp() override { wizardtest::ClearBatchProfile(); }
    void TearDown() override { g_watermarkSettings = m_settings; }

    const WatermarkSettings m_settings = g_watermarkSettings;
    lxtest::TempDir m_temp;
};

// The watermark's picture mark, chosen in an earlier session, has since been moved or damaged:
// every picture fails with its name and the mark's, and none is written with the text alone.
TEST_P(UnreadableMarkTest, FailsEveryPictureNamingTheMark)
{
    const std::filesystem::path mark = m_temp / "logo.png";
    MakePicture(mark, 20, 10, CXIMAGE_FORMAT_PNG);
    GetParam().spoil(mark);
    const QString markPath = QString::fromStdString(mark.string());
    CImageEx probe;
    ASSERT_FALSE(probe.LoadByExtension(markPath));
    g_watermarkSettings.bHasImage = 1;
    g_watermarkSettings.strImageMark = markPath;

    QStringList sources;
    for (const char* name : {"a.bmp", "b.bmp"})
        sources << MakePicture(m_temp / "src" / name, 40, 30, CXIMAGE_FORMAT_BMP);
    const QString folder = QString::fromStdString((m_temp / "made").string());
    wizardtest::NextMessageBox summary;
    QStringList pages;
    wizardtest::NextModal driver([&](QWidget* modal) { DriveWizard(modal, {0, 0, "NewImage", 4}, folder, &pages); });
    OpenWatermarkWizard(sources);

    EXPECT_EQ(FilesIn(m_temp / "made"), QStringList());
    EXPECT_EQ(summary.Text(), LoadStringRes(38905).arg(2));
    const QString reason = LoadStringRes(38907).arg(markPath, QString::fromUtf8(probe.GetLastError()));
    EXPECT_EQ(summary.DetailedText(), sources[0] + QStringLiteral(": ") + reason + QLatin1Char('\n') + sources[1]
                                          + QStringLiteral(": ") + reason);
}

INSTANTIATE_TEST_SUITE_P(
    Marks, UnreadableMarkTest,
    ::testing::Values(UnreadableMarkCase{"Moved",
                                         [](const std::filesystem::path& path) {
                                             std::filesystem::rename(path, path.parent_path() / "moved.png");
                                         }},
                      UnreadableMarkCase{"Damaged",
                                         [](const std::filesystem::path& path) {
                                             std::filesystem::resize_file(path, 40);
                                         }}),
    [](const auto& info) { return std::string(info.param.title); });

// The frame wizard saves the chosen frames of one file under numbered names.
TEST(BatchWizards, ExtractFramesWizardSavesTheTickedFrames)
{
    wizardtest::ClearBatchProfile();
    lxtest::TempDir temp;
    const QString gif = QString::fromStdString((temp / "three.gif").string());
    ASSERT_TRUE(kittest::SaveFlatFrames(temp / "three.gif", 12, 8, {0xFF0000, 0x00FF00, 0x0000FF}));
    const QString folder = QString::fromStdString((temp / "frames").string());

    QStringList pages;
    wizardtest::NextModal driver([&](QWidget* modal) {
        auto* sheet = qobject_cast<QWizard*>(modal);
        ASSERT_TRUE(sheet);
        auto* list = sheet->currentPage()->findChild<QListWidget*>(DlgItemName(IDC_FRAME_LIST));
        ASSERT_TRUE(lxtest::ProcessEventsUntil([&] { return list->count() == 3; }));
        list->item(1)->setCheckState(Qt::Unchecked);
        DriveWizard(modal, {0, 0, "frame", 2}, folder, &pages);
    });
    OpenExtractFramesWizard(gif);

    EXPECT_EQ(pages, (QStringList{"dialog-179", "dialog-177", "dialog-178"}));
    EXPECT_EQ(theApp.m_pCurrentJob, nullptr);
    ASSERT_EQ(FilesIn(temp / "frames"), (QStringList{"frame01.bmp", "frame02.bmp"}));
    const std::pair<const char*, RGBQUAD> colours[] = {{"frame01.bmp", {0, 0, 255, 0}}, {"frame02.bmp", {255, 0, 0, 0}}};
    for (const auto& [name, colour] : colours) {
        const RGBQUAD pixel = LoadPicture(folder + QLatin1Char('/') + name).GetPixelColor(5, 4);
        EXPECT_EQ(std::tie(pixel.rgbRed, pixel.rgbGreen, pixel.rgbBlue),
                  std::tie(colour.rgbRed, colour.rgbGreen, colour.rgbBlue))
            << name;
    }
}

// A numbered-name prefix that would leave the output folder is refused by Finish, as an
// invalid folder is: the wizard stays, nothing is made; a good prefix then runs.
TEST(BatchWizards, FinishRefusesAPrefixLeavingTheFolder)
{
    wizardtest::ClearBatchProfile();
    lxtest::TempDir temp;
    const QStringList sources{MakePicture(temp / "src" / "a.bmp", 8, 6, CXIMAGE_FORMAT_BMP)};
    const QString folder = QString::fromStdString((temp / "made").string());

    struct Attempt {
        QString prefix;
        QString message;
        bool stayed;
    };
    std::vector<Attempt> attempts;
    wizardtest::NextModal driver([&](QWidget* modal) {
        auto* sheet = qobject_cast<QWizard*>(modal);
        ASSERT_TRUE(sheet && NextPage(sheet));
        QWizardPage* output = sheet->currentPage();
        Item<QLineEdit>(output, IDC_OUTPUT_FOLDER)->setText(folder);
        Item<QRadioButton>(output, IDC_NAMING_NUMBERED)->click();
        for (const char* prefix : {"../up", "sub/pic", "..", "pic"}) {
            Item<QLineEdit>(output, IDC_PREFIX)->setText(QString::fromUtf8(prefix));
            wizardtest::NextMessageBox box(sheet);
            Press(sheet, QWizard::FinishButton);
            attempts.push_back({QString::fromUtf8(prefix), box.Text(), sheet->isVisible()});
            if (!sheet->isVisible())
                return;
            EXPECT_FALSE(std::filesystem::exists(temp / "made")) << prefix;
        }
        sheet->reject();
    });
    OpenConvertWizard(sources);

    ASSERT_EQ(attempts.size(), 4u);
    for (const Attempt& a : attempts) {
        const bool refused = a.prefix != QStringLiteral("pic");
        EXPECT_EQ(a.stayed, refused) << a.prefix.toStdString();
        EXPECT_EQ(a.message.contains(QStringLiteral("..")), refused) << a.prefix.toStdString();
    }
    EXPECT_EQ(FilesIn(temp / "made"), QStringList{"pic0001.bmp"});
    EXPECT_EQ(FilesIn(temp / "src"), QStringList{"a.bmp"});
}

// Every wizard walked back and forth with its own buttons: what the user chose last is what
// the run writes, once; what was typed before going Back is still there after Next.
struct WalkCase {
    const char* title;
    void (*launch)(const QStringList& sources);
    bool frames;
    QStringList outputs;
    // Width of the first output: the rotation wizard turns the first picture by 90 degrees.
    DWORD firstWidth;
};

void PrintTo(const WalkCase& c, std::ostream* os)
{
    *os << c.title;
}

class BatchWizardWalkTest : public ::testing::TestWithParam<WalkCase> {
protected:
    void SetUp() override
    {
        wizardtest::ClearBatchProfile();
        if (GetParam().frames) {
            const QString gif = QString::fromStdString((m_temp / "src" / "three.gif").string());
            std::filesystem::create_directories(m_temp / "src");
            ASSERT_TRUE(kittest::SaveFlatFrames(m_temp / "src" / "three.gif", 40, 30, {0xFF0000, 0x00FF00, 0x0000FF}));
            m_sources << gif;
        } else {
            for (const char* name : {"alpha.bmp", "beta.bmp", "gamma.bmp"})
                m_sources << MakePicture(m_temp / "src" / name, 40, 30, CXIMAGE_FORMAT_BMP);
        }
        m_sourceFiles = FilesIn(m_temp / "src");
    }

    // Next up to the output page, typing the folder there; on the rotation page the first
    // picture is turned first.
    bool NextToOutputPage(QWizard* sheet)
    {
        if (auto* rotate = qobject_cast<CBatchRotatePage*>(sheet->currentPage()))
            Item<QAbstractButton>(rotate, CBatchRotatePage::IDC_90_CW)->click();
        QStringList pages;
        if (!NextToFormatPage(sheet, &pages) || !NextPage(sheet))
            return false;
        Item<QLineEdit>(sheet->currentPage(), IDC_OUTPUT_FOLDER)->setText(m_folder);
        return true;
    }

    lxtest::TempDir m_temp;
    QStringList m_sources;
    QStringList m_sourceFiles;
    const QString m_folder = QString::fromStdString((m_temp / "made").string());
};

TEST_P(BatchWizardWalkTest, BackAndNextAgainRunTheLastChoicesOnce)
{
    bool walked = false;
    wizardtest::NextModal driver([&](QWidget* modal) {
        auto* sheet = qobject_cast<QWizard*>(modal);
        walked = sheet && NextToOutputPage(sheet) && Press(sheet, QWizard::BackButton) && OnPage(sheet, IDD_FORMAT_SIZE);
        if (walked) {
            Item<QComboBox>(sheet->currentPage(), IDC_FORMAT)->setCurrentIndex(3);
            // Back to the first page and forward again, where there is one before the format page.
            while (Press(sheet, QWizard::BackButton)) {
            }
            QStringList pages;
            walked = NextToFormatPage(sheet, &pages) && NextPage(sheet)
                && Item<QLineEdit>(sheet->currentPage(), IDC_OUTPUT_FOLDER)->text() == m_folder
                && Press(sheet, QWizard::FinishButton);
        }
        if (!walked && modal)
            modal->close();
    });
    GetParam().launch(m_sources);

    ASSERT_TRUE(walked);
    EXPECT_EQ(theApp.m_pCurrentJob, nullptr);
    ASSERT_EQ(FilesIn(m_temp / "made"), GetParam().outputs);
    for (const QString& name : GetParam().outputs) {
        const CImageEx picture = LoadPicture(m_folder + QLatin1Char('/') + name);
        EXPECT_EQ(picture.GetType(), DWORD{CXIMAGE_FORMAT_PNG}) << name.toStdString();
        const DWORD width = name == GetParam().outputs.front() ? GetParam().firstWidth : 40;
        EXPECT_EQ(picture.GetWidth(), width) << name.toStdString();
    }
    EXPECT_EQ(FilesIn(m_temp / "src"), m_sourceFiles);
}

TEST_P(BatchWizardWalkTest, BackToTheFirstPageAndCancelWritesNothing)
{
    bool nextOffered = false;
    wizardtest::NextModal driver([&](QWidget* modal) {
        auto* sheet = qobject_cast<QWizard*>(modal);
        if (sheet && NextToOutputPage(sheet)) {
            while (Press(sheet, QWizard::BackButton)) {
            }
            nextOffered = sheet->button(QWizard::NextButton)->isVisible();
            Press(sheet, QWizard::CancelButton);
        }
        if (modal->isVisible())
            modal->close();
    });
    GetParam().launch(m_sources);

    EXPECT_TRUE(nextOffered);
    EXPECT_EQ(theApp.m_pCurrentJob, nullptr);
    EXPECT_FALSE(std::filesystem::exists(m_temp / "made"));
    EXPECT_EQ(FilesIn(m_temp / "src"), m_sourceFiles);
}

INSTANTIATE_TEST_SUITE_P(
    EveryWizard, BatchWizardWalkTest,
    ::testing::Values(
        WalkCase{"Convert", [](const QStringList& p) { OpenConvertWizard(p); }, false,
                 {"alpha.png", "beta.png", "gamma.png"}, 40},
        WalkCase{"AutoLevels", [](const QStringList& p) { OpenAutoLevelsWizard(p); }, false,
                 {"alpha.png", "beta.png", "gamma.png"}, 40},
        WalkCase{"Rotation", [](const QStringList& p) { OpenRotateWizard(p); }, false,
                 {"alpha.png", "beta.png", "gamma.png"}, 30},
        WalkCase{"Watermark", [](const QStringList& p) { OpenWatermarkWizard(p); }, false,
                 {"alpha.png", "beta.png", "gamma.png"}, 40},
        WalkCase{"FrameExtraction", [](const QStringList& p) { OpenExtractFramesWizard(p.front()); }, true,
                 {"NewImage0001.png", "NewImage0002.png", "NewImage0003.png"}, 40}),
    [](const auto& info) { return std::string(info.param.title); });

} // namespace
