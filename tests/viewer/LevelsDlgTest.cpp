/*
 * Tests the levels dialog against a 100 x 10 synthetic picture whose red histogram is known
 * exactly and whose green and blue form a ramp. The fixture loads the picture, keeps a snapshot of
 * the shown pixels, and opens the dialog on demand. Helpers drag slider markers with synthetic
 * mouse events, wait for the view's preview worker, and build expected pictures by applying a
 * LevelsTable directly to a fresh copy. The tests cover the histogram drawing and channel
 * switching, the gamma marker arithmetic, previews read through the shared EffectParams, automatic
 * levels, and committing through the modal command with a single undo step.
 */
#include "ViewerTestFrame.h"
#include "ViewerTestSupport.h"

#include "appcore/EnvManager.h"
#include "controls/MySlider.h"
#include "support/KitPictures.h"
#include "viewer/core/EffectParams.h"
#include "viewer/effects/LevelsDlg.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>

#include <cmath>

using namespace std::chrono_literals;

namespace {

using kittest::Colours;
using kittest::Grid;
using viewertest::MessageBoxAnswerer;
using viewertest::SavePicture;

// 100 x 10 pixels. Red: 10 pixels at 10, 380 at 99, 600 at 100 and 10 at 240, so automatic
// levels find the red black point 10, white point 240 and mean 100. Green and blue: a ramp.
CImageEx LevelsPicture()
{
    // Pixel i lies at column i % 100 and row i / 100, so the 1000 indices fill every pixel once;
    // RGBQUAD lists blue, green, red, so red carries the fixed levels and blue and green the ramp.
    CImageEx img;
    img.Create(100, 10, 24);
    for (int i = 0; i < 1000; ++i) {
        const BYTE red = i < 10 ? 10 : i < 390 ? 99 : i < 990 ? 100 : 240;
        // The ramp runs from 0 at i = 0 to 255 at i = 999.
        const BYTE ramp = static_cast<BYTE>(i * 255 / 999);
        img.SetPixelColor(i % 100, i / 100, RGBQUAD{ramp, ramp, red, 0});
    }
    return img;
}

// The window x at which a 270-pixel levels slider reads `level`.
int XFor(int level)
{
    // Level 100 gives 100 * 256 / 255 = 100.39, rounded up to 101, so x = 107; level 0 gives 6 and
    // level 255 gives 262.
    return 6 + static_cast<int>(std::ceil(level * 256.0 / 255.0));
}

// sendEvent delivers each event synchronously, so the marker and the dialog's edits have changed
// by the time Drag returns; all three events stay on row 10 and the move reports the left button
// as held.
void Drag(_CMySlider& slider, int fromLevel, int toLevel)
{
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(XFor(fromLevel), 10), slider.mapToGlobal(QPointF(XFor(fromLevel), 10)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&slider, &press);
    QMouseEvent move(QEvent::MouseMove, QPointF(XFor(toLevel), 10), slider.mapToGlobal(QPointF(XFor(toLevel), 10)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&slider, &move);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(XFor(toLevel), 10),
                        slider.mapToGlobal(QPointF(XFor(toLevel), 10)), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&slider, &release);
}

class LevelsDlgTest : public testing::Test {
protected:
    void SetUp() override
    {
        frame.view.SetEnvironment(&env);
        frame.show();
        frame.SetClientSize(400, 300);
        const std::string path = SavePicture(dir, "levels.bmp", LevelsPicture());
        ASSERT_TRUE(viewertest::LoadPicture(frame.view, path));
        // The snapshot is taken after load and before any dialog exists; later checks compare with
        // it to prove that a preview or cancel left no trace.
        original = Shown();
    }
    void TearDown() override
    {
        if (dlg && dlg->isVisible())
            dlg->reject();
    }
    CLevelsDlg& Open()
    {
        dlg = std::make_unique<CLevelsDlg>(&frame.view);
        dlg->show();
        return *dlg;
    }
    QLineEdit* Edit(int id) const { return FindDlgItem<QLineEdit>(dlg.get(), id); }
    void Type(int id, const QString& text) { Edit(id)->setText(text); }
    QString Text(int id) const { return Edit(id)->text(); }
    Grid Shown() const { return Colours(*frame.view.GetImage()); }
    // Previews are produced asynchronously; this waits up to five seconds for the view to stop
    // being busy and fails the assertion if it does not.
    bool Idle() { return lxtest::ProcessEventsUntil([this] { return !frame.view.IsBusy(); }, 5s); }
    // The picture through a table built as the dialog builds it from five values.
    Grid Levelled(int inBlack, int inWhite, float gamma, int outBlack, int outWhite) const
    {
        // Starting from the neutral table and passing equal grey values and one gamma for all
        // three channels gives the expected result for the RGB channel, computed without the view
        // or the dialog.
        LevelsTable t = NeutralLevelsTable();
        const float g[3] = {gamma, gamma, gamma};
        t.Build(RGB(inBlack, inBlack, inBlack), RGB(inWhite, inWhite, inWhite), g, RGB(outBlack, outBlack, outBlack),
                RGB(outWhite, outWhite, outWhite));
        CImageEx img = LevelsPicture();
        img.ApplyLevels(&t, 0, nullptr);
        return Colours(img);
    }

    lxtest::TempDir dir;
    CEnvManager env;
    CTestViewerFrame frame;
    Grid original;
    std::unique_ptr<CLevelsDlg> dlg;
};

TEST_F(LevelsDlgTest, OpensOnThePicturesHistogramAndChannelsRedrawAndReset)
{
    CLevelsDlg& d = Open();
    const auto& h = d.GetShownHistogram();
    EXPECT_EQ(h[CLevelsDlg::HistRed][99], 380);
    EXPECT_EQ(h[CLevelsDlg::HistRed][100], 600);
    long greens = 0;
    for (long c : h[CLevelsDlg::HistGreen])
        greens += c;
    // Every one of the 1000 pixels falls in exactly one green bin.
    EXPECT_EQ(greens, 1000);
    EXPECT_EQ(h[CLevelsDlg::HistSum][100], h[CLevelsDlg::HistRed][100] + h[CLevelsDlg::HistGreen][100]
                                               + h[CLevelsDlg::HistBlue][100]);
    auto* combo = FindDlgItem<QComboBox>(&d, CLevelsDlg::IDC_CHANNEL);
    ASSERT_EQ(combo->count(), 4);
    EXPECT_EQ(combo->itemText(0), QStringLiteral("RGB"));
    EXPECT_EQ(d.m_crChannel, 0xFFFFFFu);

    // The sum's tallest column (level 100: 600 red and about 4 green and blue) reaches the
    // top of the box; an empty level draws nothing.
    const QRect box = FindDlgItem<QWidget>(&d, CLevelsDlg::IDC_HISTOGRAM)->geometry();
    // Counts black pixels in one column of the grabbed dialog, inside the histogram box and clear
    // of its border, so a level's bar height can be compared with the box.
    const auto column = [&](int level) {
        const QImage image = d.grab().toImage();
        int height = 0;
        for (int y = box.top() + 1; y < box.bottom() - 1; ++y)
            height += image.pixelColor(box.left() + 1 + level, y) == QColor(Qt::black);
        return height;
    };
    EXPECT_GE(column(100), box.height() - 6);
    // Level 99 holds 380 red against about 604 at level 100, so its bar stays under two thirds of
    // the tallest one.
    EXPECT_LE(column(99), column(100) * 2 / 3);
    EXPECT_EQ(column(250), 0);

    struct Case {
        int row;
        COLORREF colour;
    } cases[] = {{1, 0x0000FF}, {2, 0x00FF00}, {3, 0xFF0000}, {0, 0xFFFFFF}};
    // Each pass changes two values, waits for their preview, then switches channel; the switch has
    // to reset the edits, the markers and the shown picture, including the final switch back to
    // RGB.
    for (const Case& c : cases) {
        Type(CLevelsDlg::IDC_IN_BLACK, QStringLiteral("20"));
        Type(CLevelsDlg::IDC_GAMMA, QStringLiteral("2"));
        ASSERT_TRUE(Idle());
        combo->setCurrentIndex(c.row);
        d.OnChannelChange();
        EXPECT_EQ(d.m_crChannel, c.colour) << "row " << c.row;
        EXPECT_EQ(Text(CLevelsDlg::IDC_IN_BLACK), QStringLiteral("0"));
        EXPECT_EQ(Text(CLevelsDlg::IDC_GAMMA), QStringLiteral("1"));
        EXPECT_EQ(d.GetInputSlider().GetMarkerValue(0), 0);
        EXPECT_EQ(Shown(), original) << "the picture returns with the values";
    }
    // Red shows the red counts alone: level 100 holds 600 of them and level 250 none.
    combo->setCurrentIndex(1);
    d.OnChannelChange();
    EXPECT_GE(column(100), box.height() - 6);
    EXPECT_EQ(column(250), 0);
}

TEST_F(LevelsDlgTest, GammaFollowsTheMiddleMarkerBetweenTheOutputPoints)
{
    struct Case {
        int pos, black, white;
        float gamma;
    } cases[] = {
        {100, 0, 200, 1.0f}, {50, 0, 200, 2.0f},  {150, 100, 200, 1.0f}, {125, 100, 200, 2.0f},
        {199, 0, 200, 0.1f}, {1, 0, 200, 7.643f}, {0, 0, 200, 10.0f},
    };
    // The cases pin the mapping: the middle of the output range gives gamma 1, a quarter of the
    // way from black gives 2, and the ends give 10 at the black point and 0.1 just below white.
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(CLevelsDlg::GammaFromMarker(c.pos, c.black, c.white), c.gamma) << c.pos;
    // Gamma 1 sits halfway: 255 / 2 = 127.5 gives 127; gamma 2 sits a quarter of the way, 100 +
    // 155 / 4 = 138.75, given as 138.
    EXPECT_EQ(CLevelsDlg::GammaMarkerPos(1.0f, 0, 255), 127);
    EXPECT_EQ(CLevelsDlg::GammaMarkerPos(2.0f, 100, 255), 138);

    CLevelsDlg& d = Open();
    _CMySlider& out = d.GetOutputSlider();
    Type(CLevelsDlg::IDC_OUT_WHITE, QStringLiteral("200"));
    EXPECT_EQ(out.GetMarkerValue(2), 200);
    EXPECT_EQ(out.GetMarkerValue(1), 100) << "gamma 1 stands in the middle of the output range";
    Drag(out, 100, 50);
    EXPECT_EQ(Text(CLevelsDlg::IDC_GAMMA), QStringLiteral("2"));
    EXPECT_FLOAT_EQ(d.m_fGamma, 2.0f);
    // The black point moves; the gamma stays and its marker keeps its share of the range.
    Drag(out, 0, 40);
    EXPECT_EQ(Text(CLevelsDlg::IDC_OUT_BLACK), QStringLiteral("40"));
    EXPECT_FLOAT_EQ(d.m_fGamma, 2.0f);
    // With output black 40, white 200 and gamma 2 the marker sits a quarter of the way: 40 + 160 /
    // 4 = 80.
    EXPECT_EQ(out.GetMarkerValue(1), 80);
    ASSERT_TRUE(Idle());
    // Only the output range and the gamma changed, so the input range stays 0 to 255.
    EXPECT_EQ(Shown(), Levelled(0, 255, 2.0f, 40, 200));
}

TEST_F(LevelsDlgTest, ChangesPreviewThroughTheDialogsTableAndRefusedValuesChangeNothing)
{
    CLevelsDlg& d = Open();
    Drag(d.GetInputSlider(), 0, 30);
    EXPECT_EQ(Text(CLevelsDlg::IDC_IN_BLACK), QStringLiteral("30"));
    EXPECT_EQ(EffectParams.table, &d.GetLevels()) << "previews read the dialog's own table";
    EXPECT_EQ(EffectParams.p[1], 0.0f);
    EXPECT_EQ(EffectParams.p[2], 0.0f) << "the worker must not delete it";
    EXPECT_NE(EffectParams.p[3], 0.0f) << "change stamp";
    ASSERT_TRUE(Idle());
    const Grid preview = Levelled(30, 255, 1.0f, 0, 255);
    EXPECT_EQ(Shown(), preview);
    // With input black 30 the red pixels at level 10 fall below the black point and clip to 0, so
    // the histogram of the preview has none left at 10.
    EXPECT_EQ(d.GetShownHistogram()[CLevelsDlg::HistRed][10], 0) << "the histogram shows the preview";

    {
        MessageBoxAnswerer ok(QMessageBox::Ok);
        // 300 is above the largest level; the edit is refused with one message and, as checked
        // below, the marker, the table and the preview keep their previous values.
        Type(CLevelsDlg::IDC_IN_WHITE, QStringLiteral("300"));
        EXPECT_EQ(ok.shown, 1);
    }
    EXPECT_EQ(d.GetInputSlider().GetMarkerValue(1), 255);
    // COLORREF 0xFFFFFF is white 255 in every channel.
    EXPECT_EQ(d.GetLevels().inputWhite, 0xFFFFFFu);
    ASSERT_TRUE(Idle());
    EXPECT_EQ(Shown(), preview);

    // Black above white has no mapping: the picture shows as it was.
    Type(CLevelsDlg::IDC_IN_WHITE, QStringLiteral("20"));
    ASSERT_TRUE(Idle());
    EXPECT_EQ(d.GetLevels().valid, 0);
    EXPECT_EQ(Shown(), original);

    d.reject();
    ASSERT_TRUE(Idle());
    EXPECT_EQ(Shown(), original);
    // Red level 10 holds its 10 pixels again, proving the histogram is rebuilt from the unchanged
    // picture.
    EXPECT_EQ(d.GetShownHistogram()[CLevelsDlg::HistRed][10], 10) << "after Cancel the histogram is the picture's";
    EXPECT_FALSE(frame.view.CanUndo());
    EXPECT_FALSE(frame.view.IsModified());
}

TEST_F(LevelsDlgTest, AutomaticLevelsPreviewPerChannelAndShowTheAverages)
{
    CLevelsDlg& d = Open();
    FindDlgItem<QPushButton>(&d, CLevelsDlg::IDC_AUTO)->click();
    const LevelsTable& t = d.GetLevels();
    // These are the red black and white points given by the picture's red levels.
    EXPECT_EQ(GetRValue(t.inputBlack), 10);
    EXPECT_EQ(GetRValue(t.inputWhite), 240);
    // The mean 100 lies 90 of the 230 steps between 10 and 240; this gamma is the one for which
    // (90 / 230) raised to it equals one half.
    EXPECT_NEAR(t.gamma[0], std::log(0.5) / std::log(90.0 / 230.0), 1e-5);
    // The single edit value is the mean over the channels that are nonzero in the per-channel
    // point, not the red value alone.
    EXPECT_EQ(d.m_nInBlack, static_cast<UINT>(MeanOfNonZeroChannels(t.inputBlack)));
    EXPECT_EQ(d.m_nInWhite, static_cast<UINT>(MeanOfNonZeroChannels(t.inputWhite)));
    EXPECT_EQ(Text(CLevelsDlg::IDC_IN_WHITE), QString::number(d.m_nInWhite));
    EXPECT_NEAR(d.m_fGamma, (t.gamma[0] + t.gamma[1] + t.gamma[2]) / 3, 0.001);
    EXPECT_TRUE(d.IsAutoTable());
    ASSERT_TRUE(Idle());
    CImageEx expected = LevelsPicture();
    expected.ApplyLevels(&t, 0, nullptr);
    // The expected picture goes through the dialog's own per-channel table, not through Levelled,
    // because each channel has its own points and gamma.
    EXPECT_EQ(Shown(), Colours(expected)) << "the preview is the per-channel table";
}

// act runs inside the modal dialog; committed says whether the test accepts it and expects an
// undoable change.
struct CommitCase {
    const char* label;
    std::function<void(CLevelsDlg&)> act;
    bool committed;
};

class LevelsCommitTest : public LevelsDlgTest, public testing::WithParamInterface<CommitCase> {};

// The command runs the dialog modally; OK commits one undo step whose undo gives the picture
// back, Cancel and an impossible setting leave everything as it was.
TEST_P(LevelsCommitTest, TheCommandCommitsWhatThePreviewShowed)
{
    const CommitCase& c = GetParam();
    Grid preview;
    bool ran = false;
    // The zero-delay timer fires inside the modal loop started by RunLevelsCommand; if no modal
    // levels dialog is found the assertion returns from the lambda only, ran stays false and the
    // check after the command fails.
    QTimer::singleShot(0, [&] {
        auto* d = qobject_cast<CLevelsDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        ran = true;
        c.act(*d);
        // Waiting here makes preview hold the final preview, which the committed picture must
        // match.
        lxtest::ProcessEventsUntil([this] { return !frame.view.IsBusy(); }, 5s);
        preview = Shown();
        // The impossible case has already called accept; if the dialog refused and stayed open,
        // rejecting it ends the modal loop so the command returns.
        if (c.committed)
            d->accept();
        else if (d->isVisible())
            d->reject();
    });
    RunLevelsCommand(frame.view);
    ASSERT_TRUE(ran);
    ASSERT_TRUE(Idle());
    if (!c.committed) {
        EXPECT_EQ(Shown(), original);
        EXPECT_FALSE(frame.view.CanUndo());
        EXPECT_FALSE(frame.view.IsModified());
        return;
    }
    EXPECT_NE(Shown(), original);
    EXPECT_EQ(Shown(), preview);
    EXPECT_TRUE(frame.view.IsModified());
    EXPECT_EQ(EffectParams.table, nullptr) << "the worker owned the committed table";
    // One undo must restore the snapshot and leave nothing more to undo, so OK recorded exactly
    // one step.
    frame.view.OnEditUndo();
    EXPECT_EQ(Shown(), original);
    EXPECT_FALSE(frame.view.CanUndo()) << "one step";
}

INSTANTIATE_TEST_SUITE_P(
    Levels, LevelsCommitTest,
    testing::Values(
        CommitCase{"FiveValues",
                   [](CLevelsDlg& d) {
                       FindDlgItem<QLineEdit>(&d, CLevelsDlg::IDC_IN_BLACK)->setText(QStringLiteral("20"));
                       FindDlgItem<QLineEdit>(&d, CLevelsDlg::IDC_GAMMA)->setText(QStringLiteral("0.5"));
                       FindDlgItem<QLineEdit>(&d, CLevelsDlg::IDC_OUT_WHITE)->setText(QStringLiteral("220"));
                   },
                   true},
        CommitCase{"RedChannelOnly",
                   [](CLevelsDlg& d) {
                       auto* combo = FindDlgItem<QComboBox>(&d, CLevelsDlg::IDC_CHANNEL);
                       combo->setCurrentIndex(1);
                       d.OnChannelChange();
                       FindDlgItem<QLineEdit>(&d, CLevelsDlg::IDC_IN_WHITE)->setText(QStringLiteral("120"));
                   },
                   true},
        CommitCase{"Automatic", [](CLevelsDlg& d) { FindDlgItem<QPushButton>(&d, CLevelsDlg::IDC_AUTO)->click(); },
                   true},
        CommitCase{"Cancelled",
                   [](CLevelsDlg& d) {
                       FindDlgItem<QLineEdit>(&d, CLevelsDlg::IDC_IN_BLACK)->setText(QStringLiteral("20"));
                   },
                   false},
        CommitCase{"ImpossibleSetting",
                   [](CLevelsDlg& d) {
                       // An output black of 200 above an output white of 100 is the setting OK
                       // must refuse.
                       FindDlgItem<QLineEdit>(&d, CLevelsDlg::IDC_OUT_BLACK)->setText(QStringLiteral("200"));
                       FindDlgItem<QLineEdit>(&d, CLevelsDlg::IDC_OUT_WHITE)->setText(QStringLiteral("100"));
                       d.accept();
                   },
                   false}),
    [](const auto& info) { return std::string(info.param.label); });

} // namespace
