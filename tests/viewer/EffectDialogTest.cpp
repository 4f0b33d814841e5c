#include "ViewerTestFrame.h"
#include "ViewerTestSupport.h"

#include "appcore/EnvManager.h"
#include "platform/framework/SliderCtrl.h"
#include "support/KitPictures.h"
#include "viewer/effects/EffectDialog.h"
#include "viewer/core/EffectParams.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <chrono>

using namespace std::chrono_literals;

namespace {

using kittest::Colours;
using kittest::Grid;
using viewertest::MessageBoxAnswerer;
using viewertest::Pattern;
using viewertest::SavePicture;
using Clock = std::chrono::steady_clock;

// Brightness from one slider, with an edit box the data exchange checks (0..100).
class CTestEffectDlg : public CEffectDialog {
public:
    enum { IDC_AMOUNT = 1083, IDC_VALUE = 1154 };

    explicit CTestEffectDlg(QWidget* parent) : CEffectDialog(158, parent)
    {
        m_nEffectCommand = ID_IMAGE_LIGHT;
        edit = new QLineEdit(this);
        edit->setObjectName(DlgItemName(IDC_VALUE));
        slider = AddSliderRow(IDC_AMOUNT, QStringLiteral("&Amount"), edit);
    }

    bool OnInitDialog() override
    {
        CEffectDialog::OnInitDialog();
        slider->SetRange(-255, 255);
        slider->SetPos(0);
        slider->setPageStep(15);
        m_params[0] = initial;
        return true;
    }
    void DoDataExchange(CDataExchange* pDX) override
    {
        CEffectDialog::DoDataExchange(pDX);
        DDX_Text(pDX, IDC_VALUE, m_nValue);
        DDV_MinMaxInt(pDX, m_nValue, 0, 100);
    }
    void OnHScroll(UINT code, UINT, QObject* control) override
    {
        if (control != slider || slider->GetPos() == m_nPos)
            return;
        m_nPos = slider->GetPos();
        m_params[0] = static_cast<float>(m_nPos);
        if (!OnParamChanged(static_cast<int>(code)))
            UpdatePreview();
    }
    void OnOperationDone() override { ++done; }
    void OnDefaults() override
    {
        ++defaults;
        slider->SetPos(0);
        m_nPos = 0;
        m_params[0] = 0;
    }

    using CEffectDialog::StampChange;

    CSliderCtrl* slider;
    QLineEdit* edit;
    float initial = 0;
    int m_nValue = 50;
    int m_nPos = 0;
    int done = 0;
    int defaults = 0;
};

class EffectDialogTest : public testing::Test {
protected:
    void SetUp() override
    {
        frame.view.SetEnvironment(&env);
        frame.show();
        frame.SetClientSize(400, 300);
        const std::string path = SavePicture(dir, "picture.bmp", Pattern(160, 120));
        ASSERT_TRUE(viewertest::LoadPicture(frame.view, path));
        original = Shown();
        dlg = std::make_unique<CTestEffectDlg>(&frame.view);
        dlg->show();
    }
    void TearDown() override
    {
        if (dlg && dlg->isVisible())
            dlg->reject();
    }

    Grid Shown() const { return Colours(*frame.view.GetImage()); }
    // The slider as its user moves it: a click, a key or the wheel.
    void Step(QAbstractSlider::SliderAction action) { dlg->slider->triggerAction(action); }
    void Drag(int pos)
    {
        dlg->slider->setSliderDown(true);
        dlg->slider->setSliderPosition(pos);
    }
    void Release() { dlg->slider->setSliderDown(false); }
    bool Idle() { return lxtest::ProcessEventsUntil([this] { return !frame.view.IsBusy(); }, 5s); }
    // Previews `pos` with a click and waits for the picture.
    Grid PreviewOf(int pos)
    {
        dlg->slider->setSliderPosition(pos);
        Step(QAbstractSlider::SliderMove);
        EXPECT_TRUE(Idle());
        return Shown();
    }

    lxtest::TempDir dir;
    CEnvManager env;
    CTestViewerFrame frame;
    Grid original;
    std::unique_ptr<CTestEffectDlg> dlg;
};

// Clicks, keys and the wheel preview at once with the slider's new position.
TEST_F(EffectDialogTest, StepsPreviewAtOnce)
{
    struct Case {
        QAbstractSlider::SliderAction action;
        float p0;
    } cases[] = {
        {QAbstractSlider::SliderPageStepAdd, 15},
        {QAbstractSlider::SliderSingleStepSub, 14},
        {QAbstractSlider::SliderToMaximum, 255},
        {QAbstractSlider::SliderToMinimum, -255},
    };
    for (const Case& c : cases) {
        const int before = dlg->done;
        Step(c.action);
        EXPECT_TRUE(frame.view.IsBusy()) << c.p0;
        EXPECT_EQ(EffectParams.p[0], c.p0);
        ASSERT_TRUE(Idle());
        EXPECT_EQ(dlg->done, before + 1);
        EXPECT_NE(Shown(), original) << c.p0;
    }
}

// A drag of a second starts one preview, half a second after its last move; a drag that
// ends on the values shown starts none.
TEST_F(EffectDialogTest, DragsPreviewOnceAfterTheLastMove)
{
    auto lastMove = Clock::now();
    for (int pos = 10; pos <= 100; pos += 10) {
        lxtest::ProcessEventsFor(100ms);
        ASSERT_FALSE(frame.view.IsBusy()) << pos;
        Drag(pos);
        lastMove = Clock::now();
    }
    Release();
    ASSERT_TRUE(lxtest::ProcessEventsUntil([this] { return frame.view.IsBusy() || dlg->done > 0; }, 5s));
    EXPECT_GE(Clock::now() - lastMove, std::chrono::milliseconds(450));
    ASSERT_TRUE(Idle());
    EXPECT_EQ(dlg->done, 1);
    EXPECT_EQ(EffectParams.p[0], 100.0f);
    const Grid shown = Shown();

    for (int pos : {140, 180, 100})
        Drag(pos);
    Release();
    lxtest::ProcessEventsFor(800ms);
    EXPECT_EQ(dlg->done, 1);
    EXPECT_EQ(Shown(), shown);
}

// Every preview starts from the picture of the opening; OK puts that picture back into the
// source, so the committed run gives exactly the preview in one undo step.
TEST_F(EffectDialogTest, OkLeavesTheSourceForOneCommittedStep)
{
    PreviewOf(40);
    const Grid previewed = PreviewOf(80);
    EXPECT_EQ(frame.view.GetUndoIndex(), 0);
    EXPECT_FALSE(frame.view.IsModified());

    dlg->findChild<QPushButton*>(DlgItemName(CEffectDialog::IDOK))->click();
    EXPECT_EQ(dlg->result(), QDialog::Accepted);
    EXPECT_EQ(Shown(), previewed);   // the last preview stays until the commit replaces it
    std::copy(std::begin(dlg->m_params), std::end(dlg->m_params), EffectParams.p);
    frame.view.StartOperation(dlg->m_nEffectCommand, true, true);
    ASSERT_TRUE(Idle());
    EXPECT_EQ(Shown(), previewed);
    EXPECT_EQ(frame.view.GetUndoIndex(), 1);
    EXPECT_TRUE(frame.view.IsModified());
    frame.view.OnEditUndo();
    EXPECT_EQ(Shown(), original);
}

// Cancel, also while a preview runs, leaves the picture, its saved state and the undo
// steps as they were, and ends the view's operation display.
TEST_F(EffectDialogTest, CancelRestoresThePictureBitForBit)
{
    PreviewOf(60);
    Step(QAbstractSlider::SliderPageStepAdd);
    const int done = dlg->done;
    dlg->findChild<QPushButton*>(DlgItemName(CEffectDialog::IDCANCEL))->click();
    EXPECT_EQ(dlg->result(), QDialog::Rejected);
    EXPECT_FALSE(frame.view.IsBusy());
    EXPECT_EQ(Shown(), original);
    EXPECT_EQ(frame.view.GetUndoIndex(), 0);
    EXPECT_FALSE(frame.view.CanUndo());
    EXPECT_FALSE(frame.view.IsModified());
    EXPECT_FALSE(frame.progressShown);
    EXPECT_EQ(dlg->done, done + 1);
}

// "预览" off shows the opening picture at once, on shows the current values again; "默认"
// shows the opening picture, resets the subclass, and the value last previewed previews
// again afterwards.
TEST_F(EffectDialogTest, PreviewBoxAndDefaultButton)
{
    const Grid previewed = PreviewOf(30);
    auto* box = dlg->findChild<QCheckBox*>(DlgItemName(CEffectDialog::IDC_PREVIEW));
    box->click();
    EXPECT_FALSE(dlg->m_bPreview);
    EXPECT_EQ(Shown(), original);
    Step(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_FALSE(frame.view.IsBusy());
    Step(QAbstractSlider::SliderSingleStepSub);
    box->click();
    EXPECT_TRUE(frame.view.IsBusy());
    ASSERT_TRUE(Idle());
    EXPECT_EQ(Shown(), previewed);

    dlg->findChild<QPushButton*>(DlgItemName(CEffectDialog::IDC_DEFAULT))->click();
    EXPECT_EQ(dlg->defaults, 1);
    EXPECT_EQ(dlg->slider->GetPos(), 0);
    EXPECT_EQ(Shown(), original);
    EXPECT_EQ(PreviewOf(30), previewed);
}

// A value the data exchange refuses is told once and starts nothing; without a view the
// dialog neither saves nor previews but still ends.
TEST_F(EffectDialogTest, RefusedValuesAndNoView)
{
    dlg->edit->setText(QStringLiteral("500"));
    {
        MessageBoxAnswerer answer(QMessageBox::Ok);
        Step(QAbstractSlider::SliderPageStepAdd);
        EXPECT_EQ(answer.shown, 1);
    }
    EXPECT_FALSE(frame.view.IsBusy());
    dlg->edit->setText(QStringLiteral("70"));
    dlg->slider->setSliderPosition(30);
    Step(QAbstractSlider::SliderMove);
    EXPECT_TRUE(frame.view.IsBusy());
    ASSERT_TRUE(Idle());
    dlg->reject();

    const HWND view = g_hwndImageView;
    g_hwndImageView = nullptr;
    {
        CTestEffectDlg lone(&frame);
        lone.show();
        lone.slider->triggerAction(QAbstractSlider::SliderPageStepAdd);
        EXPECT_FALSE(frame.view.IsBusy());
        EXPECT_EQ(lone.m_params[0], 15.0f);
        lone.reject();
        EXPECT_EQ(lone.result(), QDialog::Rejected);
    }
    g_hwndImageView = view;
    EXPECT_EQ(Shown(), original);
}

// A dialog whose first values change the picture previews them half a second after it is
// shown; a change stamp previews values already shown once more, and only then.
TEST_F(EffectDialogTest, PreviewOnShowAndChangeStamp)
{
    dlg->reject();
    CTestEffectDlg shown(&frame.view);
    shown.m_bPreviewOnShow = TRUE;
    shown.initial = 50;
    const auto opened = Clock::now();
    shown.show();
    EXPECT_FALSE(frame.view.IsBusy());
    ASSERT_TRUE(lxtest::ProcessEventsUntil([&] { return shown.done == 1; }, 5s));
    EXPECT_GE(Clock::now() - opened, std::chrono::milliseconds(450));
    EXPECT_EQ(EffectParams.p[0], 50.0f);

    shown.UpdatePreview();
    EXPECT_FALSE(frame.view.IsBusy());
    shown.StampChange(5);
    shown.UpdatePreview();
    EXPECT_TRUE(frame.view.IsBusy());
    ASSERT_TRUE(Idle());
    shown.StampChange(5);
    EXPECT_NE(shown.m_params[5], shown.m_lastParams[5]);
    shown.reject();
}

} // namespace
