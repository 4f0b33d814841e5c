#include "DialogOnView.h"

#include "appcore/EnvManager.h"
#include "platform/framework/SliderCtrl.h"
#include "support/KitPictures.h"
#include "viewer/effects/EffectDialog.h"
#include "viewer/core/EffectParams.h"
#include "viewer/effects/GammaDlg.h"
#include "viewer/core/ImageOperation.h"
#include "viewer/ViewerCommands.h"

#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

#include <array>
#include <chrono>
#include <functional>

using namespace std::chrono_literals;

namespace {

using kittest::Colours;
using kittest::Grid;
using viewertest::Pattern;
using viewertest::SavePicture;

// Moves a slider of the open dialog as a click on its track would, to `pos`.
void Click(CEffectDialog* dlg, int id, int pos)
{
    auto* slider = FindDlgItem<CSliderCtrl>(dlg, id);
    ASSERT_TRUE(slider) << id;
    slider->setSliderPosition(pos);
    slider->triggerAction(QAbstractSlider::SliderMove);
}

void Type(CEffectDialog* dlg, int id, const char* text)
{
    auto* edit = FindDlgItem<QLineEdit>(dlg, id);
    ASSERT_TRUE(edit) << id;
    edit->setText(QString::fromLatin1(text));
}

void Press(CEffectDialog* dlg, int id)
{
    FindDlgItem<QPushButton>(dlg, id)->click();
}

class EffectCommandsTest : public testing::Test {
protected:
    void SetUp() override
    {
        frame.view.SetEnvironment(&env);
        frame.show();
        frame.SetClientSize(400, 300);
        const std::string path = SavePicture(dir, "picture.bmp", Pattern(400, 300));
        ASSERT_TRUE(viewertest::LoadPicture(frame.view, path));
        original = Shown();
    }

    Grid Shown() const { return Colours(*frame.view.GetImage()); }
    bool Idle() { return lxtest::ProcessEventsUntil([this] { return !frame.view.IsBusy(); }, 5s); }

    // Runs `id` as the menu would; `use` works the dialog once it is open and must end it.
    void RunDialog(UINT id, const std::function<void(CEffectDialog*)>& use)
    {
        bool used = false;
        QTimer::singleShot(0, [&] {
            auto* dlg = qobject_cast<CEffectDialog*>(QApplication::activeModalWidget());
            ASSERT_TRUE(dlg) << id;
            used = true;
            use(dlg);
            if (dlg->isVisible()) {
                ADD_FAILURE() << "dialog of " << id << " left open";
                dlg->reject();
            }
        });
        ASSERT_TRUE(ExecuteCommand(&frame, id)) << id;
        ASSERT_TRUE(used) << id;
        ASSERT_TRUE(Idle());
    }

    lxtest::TempDir dir;
    CEnvManager env;
    CTestViewerFrame frame;
    Grid original;
};

// Each dialog turns the values set in its controls into its command's six values; after OK
// they reach EffectParams (slots the command does not copy keep the values of the last
// preview, or earlier ones) and the picture changes in one undo step.
TEST_F(EffectCommandsTest, DialogsHandTheirValuesOver)
{
    struct Case {
        const char* name;
        UINT id;
        const char* title;
        std::function<void(CEffectDialog*)> set;
        std::array<float, 6> params;
    } cases[] = {
        {"BrightnessContrast", ID_IMAGE_LIGHT, "亮度调整",
         [](CEffectDialog* d) {
             Click(d, 1083, 50);
             Click(d, 1084, -20);
         },
         {50, -20, 0, 0, 0, 0}},
        {"BrightnessUnchanged", ID_IMAGE_LIGHT, "亮度调整", [](CEffectDialog*) {}, {0, 0, 0, 0, 7, 7}},
        {"ColorBalance", ID_IMAGE_COLOR_BALANCE, "色彩调整 [RGB]",
         [](CEffectDialog* d) {
             Click(d, 1079, 10);
             Click(d, 1080, -20);
             Click(d, 1081, 30);
         },
         {0, 10, -20, 30, 0, 0}},
        {"SaturationOnly", ID_IMAGE_HSL, "色彩调整 [HSL]", [](CEffectDialog* d) { Click(d, 1064, 150); },
         {1, 0, 150, 0, 0, 0}},
        {"Gamma", ID_IMAGE_GAMMA, "伽马亮度调整", [](CEffectDialog* d) { Click(d, 1085, 101); }, {1050, 0, 0, 0, 0, 0}},
        {"Noise", ID_IMAGE_NOISE, "噪声效果", [](CEffectDialog* d) { Click(d, 1142, 30); }, {300, 0, 0, 0, 0, 0}},
        {"FrostedGlass", ID_IMAGE_JITTER, "毛玻璃效果", [](CEffectDialog* d) { Click(d, 1142, 40); },
         {400, 0, 0, 0, 0, 0}},
        {"Pencil", ID_IMAGE_ERODE, "铅笔画", [](CEffectDialog* d) { Click(d, 1142, 20); }, {200, 0, 0, 0, 0, 0}},
        {"Dilate", ID_IMAGE_DILATE, "膨胀", [](CEffectDialog* d) { Click(d, 1142, 20); }, {200, 0, 0, 0, 0, 0}},
        {"Mosaic", ID_IMAGE_MOSAIC, "马赛克", [](CEffectDialog* d) { Click(d, 1142, 100); }, {1000, 0, 0, 0, 0, 0}},
        {"ThresholdOpensAtHalf", ID_IMAGE_THRESHOLD, "Threashold", [](CEffectDialog*) {}, {500, 0, 0, 0, 0, 0}},
        {"Swirl", ID_IMAGE_SWIRL, "漩涡效果", [](CEffectDialog* d) { Click(d, 1142, 10); }, {100, 0, 0, 0, 0, 0}},
        {"GaussianBlur", ID_IMAGE_GAUSSIAN_BLUR, "高斯模糊", [](CEffectDialog* d) { Click(d, 1142, 50); },
         {500, 0, 0, 0, 0, 0}},
        {"OilPaint", ID_IMAGE_OIL_PAINT, "油画效果",
         [](CEffectDialog* d) {
             Type(d, 1154, "5");
             Click(d, 1155, 40);
         },
         {5, 40, 0, 0, 0, 0}},
        {"Skew", ID_IMAGE_SKEW, "倾斜",
         [](CEffectDialog* d) {
             Click(d, 1144, 100);
             Click(d, 1145, -150);
         },
         {1, 0.25f, -0.5f, 200, 150, 0}},
        {"MotionBlur", ID_IMAGE_MOTION_BLUR, "运动模糊",
         [](CEffectDialog* d) {
             Type(d, 1150, "12");
             viewertest::ClickDial(FindDlgItem<QWidget>(d, 1148), 90);
         },
         {9000, 12, 0, 0, 0, 0}},
        {"RadialBlur", ID_IMAGE_RADIAL_BLUR, "辐射模糊", [](CEffectDialog* d) { Type(d, 1098, "-30"); },
         {-3000, 0, 0, 0, 0, 0}},
        {"ImageSize", ID_IMAGE_RESIZE, "图像大小", [](CEffectDialog* d) { Type(d, 1005, "200"); },
         {200, 150, 2, 0, 0, 0}},
        {"Rotate", ID_IMAGE_ROTATE_FREE, "旋转", [](CEffectDialog* d) { Type(d, 1098, "-30"); }, {-3000, 1, 0, 0, 0, 7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::fill(std::begin(EffectParams.p), std::end(EffectParams.p), 7.0f);
        const int steps = frame.view.GetUndoIndex();
        RunDialog(c.id, [&](CEffectDialog* d) {
            EXPECT_EQ(d->windowTitle(), QString::fromUtf8(c.title));
            c.set(d);
            ASSERT_TRUE(Idle());
            Press(d, CEffectDialog::IDOK);
        });
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(EffectParams.p[i], c.params[i]) << "p" << i;
        EXPECT_EQ(frame.view.GetUndoIndex(), steps + 1);
        frame.view.OnEditUndo();
        EXPECT_EQ(Shown(), original);
    }
}

// OK commits exactly the picture last previewed, as one undo step that gives back the
// picture from before the dialog; Cancel after previews leaves the picture, its saved state
// and the undo steps untouched.
TEST_F(EffectCommandsTest, OkCommitsThePreviewCancelRestores)
{
    Grid previewed;
    RunDialog(ID_IMAGE_GAUSSIAN_BLUR, [&](CEffectDialog* d) {
        Click(d, 1142, 20);
        ASSERT_TRUE(Idle());
        Click(d, 1142, 60);
        ASSERT_TRUE(Idle());
        previewed = Shown();
        EXPECT_NE(previewed, original);
        EXPECT_EQ(frame.view.GetUndoIndex(), 0);
        Press(d, CEffectDialog::IDOK);
    });
    EXPECT_EQ(Shown(), previewed);
    EXPECT_EQ(frame.view.GetUndoIndex(), 1);
    EXPECT_TRUE(frame.view.IsModified());
    frame.view.OnEditUndo();
    EXPECT_EQ(Shown(), original);
    EXPECT_FALSE(frame.view.IsModified());
    frame.view.OnEditRedo();

    RunDialog(ID_IMAGE_HSL, [&](CEffectDialog* d) {
        Click(d, 1063, 90);
        Click(d, 1065, 40);
        Press(d, CEffectDialog::IDCANCEL);
    });
    EXPECT_EQ(Shown(), previewed);
    EXPECT_EQ(frame.view.GetUndoIndex(), 1);
    EXPECT_FALSE(frame.view.CanRedo());
}

// A change dragged back to where it started makes the imaging core return no picture: the
// view shows the picture from before the dialog again, and OK leaves it unchanged, unmodified
// and with the undo steps (redo included) as they were.
TEST_F(EffectCommandsTest, NoResultShowsThePictureFromBefore)
{
    struct Case {
        const char* name;
        int slider, there, back;
    } cases[] = {
        {"HueBackToZero", 1063, 60, 0},
        {"SaturationBackTo100", 1064, 150, 100},
        {"LightnessBackToZero", 1065, 40, 0},
    };
    // One step done and undone, so a redo step is there to keep.
    ASSERT_TRUE(ExecuteCommand(&frame, ID_IMAGE_MIRROR));
    ASSERT_TRUE(Idle());
    frame.view.OnEditUndo();
    ASSERT_TRUE(frame.view.CanRedo());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunDialog(ID_IMAGE_HSL, [&](CEffectDialog* d) {
            Click(d, c.slider, c.there);
            ASSERT_TRUE(Idle());
            EXPECT_NE(Shown(), original);
            Click(d, c.slider, c.back);
            ASSERT_TRUE(Idle());
            EXPECT_EQ(Shown(), original);
            Press(d, CEffectDialog::IDOK);
        });
        EXPECT_EQ(Shown(), original);
        EXPECT_FALSE(frame.view.IsModified());
        EXPECT_EQ(frame.view.GetUndoIndex(), 0);
        EXPECT_TRUE(frame.view.CanRedo());
    }
}

// "默认" puts each dialog back to its starting values without a preview (oil paint previews
// them); OK then commits those values, an identity that still takes an undo step.
TEST_F(EffectCommandsTest, DefaultsThenOk)
{
    struct Case {
        const char* name;
        UINT id;
        int slider, pos;
        std::array<float, 2> params;
        bool previews;
        int steps;   // the imaging core skips an HSL change that changes nothing
    } cases[] = {
        {"BrightnessContrast", ID_IMAGE_LIGHT, 1083, 80, {0, 0}, false, 1},
        {"Hsl", ID_IMAGE_HSL, 1064, 30, {1, 0}, false, 0},
        {"Gamma", ID_IMAGE_GAMMA, 1085, 250, {1000, 0}, false, 1},
        {"Threshold", ID_IMAGE_THRESHOLD, 1142, 80, {0, 0}, false, 1},
        {"OilPaint", ID_IMAGE_OIL_PAINT, 1153, 6, {1, 3}, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int steps = frame.view.GetUndoIndex();
        RunDialog(c.id, [&](CEffectDialog* d) {
            Click(d, c.slider, c.pos);
            ASSERT_TRUE(Idle());
            Press(d, CEffectDialog::IDC_DEFAULT);
            EXPECT_EQ(frame.view.IsBusy(), c.previews);
            ASSERT_TRUE(Idle());
            EXPECT_EQ(d->m_params[0], c.params[0]);
            EXPECT_EQ(d->m_params[1], c.params[1]);
            // The value shown before "默认" previews again.
            Click(d, c.slider, c.pos);
            EXPECT_TRUE(frame.view.IsBusy());
            ASSERT_TRUE(Idle());
            Press(d, CEffectDialog::IDC_DEFAULT);
            ASSERT_TRUE(Idle());
            Press(d, CEffectDialog::IDOK);
        });
        EXPECT_EQ(frame.view.GetUndoIndex(), steps + c.steps);
    }
}

// The threshold dialog previews its opening value half a second after it shows; clicking a
// slider where it stands starts nothing.
TEST_F(EffectCommandsTest, ThresholdPreviewsOnShow)
{
    RunDialog(ID_IMAGE_THRESHOLD, [&](CEffectDialog* d) {
        const auto shown = std::chrono::steady_clock::now();
        EXPECT_FALSE(frame.view.IsBusy());
        ASSERT_TRUE(lxtest::ProcessEventsUntil([&] { return frame.view.IsBusy() || Shown() != original; }, 5s));
        EXPECT_GE(std::chrono::steady_clock::now() - shown, std::chrono::milliseconds(400));
        ASSERT_TRUE(Idle());
        Click(d, 1142, 50);
        EXPECT_FALSE(frame.view.IsBusy());
        Press(d, CEffectDialog::IDCANCEL);
    });
    EXPECT_EQ(Shown(), original);
}

// Oil paint's edit boxes: a refused value is told and changes nothing; an accepted one moves
// its slider and previews half a second after the last key.
TEST_F(EffectCommandsTest, OilPaintEdits)
{
    RunDialog(ID_IMAGE_OIL_PAINT, [&](CEffectDialog* d) {
        {
            viewertest::MessageBoxAnswerer answer(QMessageBox::Ok);
            Type(d, 1154, "12");
            EXPECT_EQ(answer.shown, 1);
        }
        EXPECT_EQ(d->m_params[0], 1.0f);
        EXPECT_EQ(FindDlgItem<CSliderCtrl>(d, 1153)->GetPos(), 1);
        Type(d, 1154, "2");
        Type(d, 1156, "90");
        const auto typed = std::chrono::steady_clock::now();
        EXPECT_EQ(FindDlgItem<CSliderCtrl>(d, 1155)->GetPos(), 90);
        EXPECT_FALSE(frame.view.IsBusy());
        ASSERT_TRUE(lxtest::ProcessEventsUntil([&] { return frame.view.IsBusy() || Shown() != original; }, 5s));
        EXPECT_GE(std::chrono::steady_clock::now() - typed, std::chrono::milliseconds(400));
        ASSERT_TRUE(Idle());
        EXPECT_EQ(EffectParams.p[0], 2.0f);
        EXPECT_EQ(EffectParams.p[1], 90.0f);
        // The slider moved by the edit counts as where it stands.
        Click(d, 1155, 3);
        EXPECT_TRUE(frame.view.IsBusy());
        Press(d, CEffectDialog::IDCANCEL);
    });
    EXPECT_EQ(Shown(), original);
}

// Threshold and skew stop the selection outline while they are open and Cancel starts it
// again with the selection kept; threshold's OK clears the selection and thresholds the whole
// picture.
TEST_F(EffectCommandsTest, SelectionAroundTheOutlineDialogs)
{
    ASSERT_TRUE(ExecuteCommand(&frame, ID_TOOL_SELECT));
    viewertest::Drag(frame.view.viewport(), QPoint(60, 50), QPoint(160, 120));
    const std::vector<POINT> selection = frame.view.GetSelection();
    ASSERT_FALSE(selection.empty());
    for (UINT id : {ID_IMAGE_THRESHOLD, ID_IMAGE_SKEW}) {
        RunDialog(id, [&](CEffectDialog* d) {
            EXPECT_FALSE(KillTimer(&frame.view, SELECTION_OUTLINE_TIMER)) << id;
            Press(d, CEffectDialog::IDCANCEL);
        });
        EXPECT_EQ(frame.view.GetSelection(), selection) << id;
        EXPECT_TRUE(KillTimer(&frame.view, SELECTION_OUTLINE_TIMER)) << id;
        SetTimer(&frame.view, SELECTION_OUTLINE_TIMER, kSelectionOutlineMs);
    }

    RunDialog(ID_IMAGE_THRESHOLD, [&](CEffectDialog* d) { Press(d, CEffectDialog::IDOK); });
    EXPECT_TRUE(frame.view.GetSelection().empty());
    EXPECT_FALSE(KillTimer(&frame.view, SELECTION_OUTLINE_TIMER));
    CImageEx whole;
    ASSERT_TRUE(whole.Load(dir / "picture.bmp", CXIMAGE_FORMAT_BMP));
    CImageEx expected;
    EffectParamBlock half;
    half.p[0] = 500;
    ASSERT_TRUE(RunImageOperation(ID_IMAGE_THRESHOLD, half, whole, expected));
    EXPECT_EQ(Shown(), Colours(expected));
}

// Gamma of slider positions: linear up to 100, then steps of a quarter.
TEST(GammaFromPositionTest, Positions)
{
    const std::pair<int, float> cases[] = {{0, 0}, {50, 500}, {100, 1000}, {101, 1050}, {300, 50800}};
    for (const auto& [position, p0] : cases)
        EXPECT_EQ(GammaFromPosition(position), p0) << position;
}

// Without a picture the dialog commands are off.
TEST(EffectCommandsStateTest, OffWithoutAPicture)
{
    CTestViewerFrame empty;
    for (UINT id : {ID_IMAGE_LIGHT, ID_IMAGE_COLOR_BALANCE, ID_IMAGE_HSL, ID_IMAGE_GAMMA, ID_IMAGE_NOISE,
                    ID_IMAGE_OIL_PAINT, ID_IMAGE_JITTER, ID_IMAGE_ERODE, ID_IMAGE_DILATE, ID_IMAGE_MOSAIC,
                    ID_IMAGE_THRESHOLD, ID_IMAGE_SKEW, ID_IMAGE_SWIRL, ID_IMAGE_GAUSSIAN_BLUR, ID_IMAGE_LEVELS,
                    ID_IMAGE_MOTION_BLUR, ID_IMAGE_EMBOSS, ID_IMAGE_RADIAL_BLUR, ID_IMAGE_RESIZE, ID_IMAGE_ROTATE_FREE})
        EXPECT_FALSE(UpdateCmdUI(&empty, id).m_enabled.value()) << id;
}

} // namespace
