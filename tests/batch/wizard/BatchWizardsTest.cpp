#include "batch/wizard/BatchWizards.h"

#include "batch/BatchFixtures.h"
#include "WizardFixtures.h"
#include "app/ViewerApp.h"
#include "mail/wizard/WizardTestSupport.h"
#include "support/TempDir.h"

#include <QComboBox>
#include <QListWidget>
#include <QLineEdit>
#include <QProcess>
#include <QRadioButton>
#include <QSpinBox>
#include <QWizard>

#include <gtest/gtest.h>

namespace {

using batchtest::FilesIn;
using batchtest::LoadPicture;
using batchtest::MakePicture;
using wizardtest::Item;

// Goes through the wizard the launcher opens: the format row, then on the output page the
// folder and naming, and Finish, which runs the job before the wizard closes.
struct Choices {
    int formatRow;
    int namingRadio;
    QString prefix;
    int digits;
};

void DriveWizard(QWidget* modal, const Choices& choices, const QString& folder, QStringList* pagesSeen)
{
    auto* sheet = qobject_cast<QWizard*>(modal);
    if (!sheet)
        return;
    while (!sheet->currentPage()->objectName().endsWith(QStringLiteral("-177"))) {
        pagesSeen->append(sheet->currentPage()->objectName());
        if (!wizardtest::WaitFor([&] { return sheet->currentPage()->validatePage(); }, 10000))
            return;
        sheet->next();
    }
    pagesSeen->append(sheet->currentPage()->objectName());
    Item<QComboBox>(sheet->currentPage(), IDC_FORMAT)->setCurrentIndex(choices.formatRow);
    sheet->next();
    QWizardPage* output = sheet->currentPage();
    pagesSeen->append(output->objectName());
    Item<QLineEdit>(output, IDC_OUTPUT_FOLDER)->setText(folder);
    if (choices.namingRadio)
        Item<QRadioButton>(output, choices.namingRadio)->click();
    Item<QLineEdit>(output, IDC_PREFIX)->setText(choices.prefix);
    Item<QSpinBox>(output, IDC_DIGITS)->setValue(choices.digits);
    sheet->button(QWizard::FinishButton)->click();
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
        WizardCase{"AutoLevelsToJpegNumbered", [](const QStringList& p) { OpenAutoLevelsWizard(p); },
                   {1, IDC_NAMING_NUMBERED, "pic", 3}, {"pic001.jpg", "pic002.jpg", "pic003.jpg"}, CXIMAGE_FORMAT_JPG}),
    [](const auto& info) { return std::string(info.param.title); });

// The frame wizard saves the chosen frames of one file under numbered names.
TEST(BatchWizards, ExtractFramesWizardSavesTheTickedFrames)
{
    wizardtest::ClearBatchProfile();
    lxtest::TempDir temp;
    const QString gif = QString::fromStdString((temp / "three.gif").string());
    ASSERT_EQ(QProcess::execute(QStringLiteral("convert"), {"-size", "12x8", "xc:red", "xc:lime", "xc:blue", gif}), 0)
        << "ImageMagick's convert (imagemagick) did not run";
    const QString folder = QString::fromStdString((temp / "frames").string());

    QStringList pages;
    wizardtest::NextModal driver([&](QWidget* modal) {
        auto* sheet = qobject_cast<QWizard*>(modal);
        ASSERT_TRUE(sheet);
        auto* list = sheet->currentPage()->findChild<QListWidget*>(BatchControlName(IDC_FRAME_LIST));
        ASSERT_TRUE(wizardtest::WaitFor([&] { return list->count() == 3; }));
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

} // namespace
