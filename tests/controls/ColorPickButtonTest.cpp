/*
 * Tests the colour palette's geometry helpers and the colour-pick button with its popup.
 * PaletteCellColor, PaletteCellAt and PalettePosition are checked against tables. The button cases
 * create it as a child of a MessageRecorder, open the popup with a press on the button, and drive
 * it with synthetic mouse events. They then check the button's colour, whether the popup is still
 * open, and the WM_COMMAND notices the parent received. ProcessPostedEvents follows each action so
 * posted work is done before the next check. The parent's log is cleared after setup so only a
 * case's own notices are counted.
 */
#include "controls/ColorPickButton.h"

#include "MessageRecorder.h"
#include "support/EventLoopWait.h"

#include "platform/framework/WindowStyles.h"
#include "platform/gdi/GdiColor.h"

#include <QApplication>
#include <QColorDialog>
#include <QLineEdit>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

using lxtest::SendMouse;

// The control id the parent must see as wParam of WM_COMMAND.
constexpr UINT kId = 1062;

// The centre of a cell in the popup's client coordinates.
QPoint CellCentre(int index)
{
    // Cells lie on a 10-pixel pitch, so the cell origin plus 4 is inside a cell. Index i sits at
    // column i % kPaletteColumns and row i / kPaletteColumns.
    return {(index % kPaletteColumns) * 10 + 4, (index / kPaletteColumns) * 10 + 4};
}

TEST(ColorPaletteCellsTest, ColoursOfTheGreysAndTheWebSafeCells)
{
    struct Case {
        int index;
        COLORREF colour;
    };
    // Column 0 is a grey ramp, from white at row 0 through 23,23,23 at row 10 to black at row 11.
    // The other columns step one colour channel by 51: green along the columns, red every six
    // columns, blue down the rows, and the lower half starts three red steps on. Indexes below 0
    // or at columns × rows give CLR_INVALID.
    const Case cases[] = {
        {0, RGB(255, 255, 255)},                      // first grey
        {11 * kPaletteColumns, RGB(0, 0, 0)},         // last grey
        {10 * kPaletteColumns, RGB(23, 23, 23)},
        {1, RGB(0, 0, 0)},                            // column 1, row 0
        {2, RGB(0, 51, 0)},                           // green steps along the columns
        {7, RGB(51, 0, 0)},                           // red steps every six columns
        {1 + kPaletteColumns, RGB(0, 0, 51)},         // blue steps down the rows
        {1 + 6 * kPaletteColumns, RGB(153, 0, 0)},    // the lower half starts three red steps on
        {18 + 11 * kPaletteColumns, RGB(255, 255, 255)},
        {-1, CLR_INVALID},
        {kPaletteColumns * kPaletteRows, CLR_INVALID},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PaletteCellColor(c.index), c.colour) << "cell " << c.index;
}

TEST(ColorPaletteCellsTest, CellUnderAPointAndTheGridLines)
{
    struct Case {
        int x, y, index;
    };
    // Each cell covers 9 pixels of its 10-pixel pitch. Points whose x or y ends in 9 fall on a
    // grid line and give -1. Points past the last column (x 189, 190), past the last row (y 119,
    // 120) or at negative coordinates also give -1.
    const Case cases[] = {
        {0, 0, 0},   {8, 8, 0},     {9, 0, -1},   {10, 0, 1},    {0, 9, -1},    {0, 10, kPaletteColumns},
        {185, 5, 18}, {189, 5, -1}, {190, 5, -1}, {5, 115, 11 * kPaletteColumns}, {5, 119, -1},
        {5, 120, -1}, {-1, 5, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PaletteCellAt(c.x, c.y), c.index) << c.x << "," << c.y;
}

TEST(ColorPaletteCellsTest, PopupOpensBelowOrAboveInsideTheScreen)
{
    struct Case {
        const char* label;
        CRect button;
        CPoint at;
    };
    // On an 800 x 600 screen the popup opens at the button's left, one pixel above its bottom. It
    // is shifted left to end at the right edge (x 609), clamped to x 0 at the left, and moved
    // above the button near the bottom. A button with bottom 451 still fits below at y 450.
    const Case cases[] = {
        {"below the button", CRect(100, 100, 140, 120), CPoint(100, 119)},
        {"kept off the right edge", CRect(700, 100, 740, 120), CPoint(800 - 191, 119)},
        {"kept off the left edge", CRect(-20, 100, 20, 120), CPoint(0, 119)},
        {"above at the bottom", CRect(760, 580, 800, 600), CPoint(609, 449)},
        {"just fits below", CRect(0, 431, 40, 451), CPoint(0, 450)},
    };
    for (const Case& c : cases) {
        const CPoint at = PalettePosition(c.button, 800, 600);
        EXPECT_EQ(at.x, c.at.x) << c.label;
        EXPECT_EQ(at.y, c.at.y) << c.label;
    }
}

class ColorPickButtonTest : public testing::Test {
protected:
    void SetUp() override
    {
        parent.resize(300, 200);
        parent.move(0, 0);
        button.Create(WS_CHILD | WS_VISIBLE, CRect(10, 10, 50, 30), &parent, kId);
        parent.show();
        // Colour 1,2,3 marks the starting colour that unchanged cases expect back.
        button.SetColor(RGB(1, 2, 3));
        lxtest::ProcessPostedEvents();
        // Cleared after the posted events so the notices caused by setup are not counted.
        parent.messages.clear();
    }

    CColorPaletteWnd* Open()
    {
        // A press on the button opens the popup; the caller checks the returned pointer before
        // relying on it.
        SendMouse(&button, QEvent::MouseButtonPress, {5, 5});
        lxtest::ProcessPostedEvents();
        return button.GetPalette();
    }

    std::vector<lxtest::Message> Commands() const { return parent.Only(WM_COMMAND); }

    lxtest::MessageRecorder parent;
    CColorPickButton button;
};

TEST_F(ColorPickButtonTest, PopupDrawsTheCellsTheirColoursAndTheSwatch)
{
    CColorPaletteWnd* palette = Open();
    ASSERT_NE(palette, nullptr);
    const QImage image = palette->grab().toImage();
    // The grab has the popup's fixed size, so the pixel positions below are in popup client
    // coordinates.
    ASSERT_EQ(image.size(), QSize(kPaletteWidth, kPaletteHeight));
    for (int index : {0, 5, 42, 100, 227}) {
        const QPoint at = CellCentre(index);
        EXPECT_EQ(FromQColor(image.pixelColor(at)), PaletteCellColor(index)) << "cell " << index;
    }
    // Column 9 is a grid line between the first two cell columns.
    EXPECT_EQ(FromQColor(image.pixelColor(9, 50)), RGB(0, 0, 0)) << "grid line";
    // The strip below the grid shows the button's current colour inside a black frame.
    EXPECT_EQ(FromQColor(image.pixelColor(20, 133)), RGB(1, 2, 3)) << "swatch shows the button's colour";
    EXPECT_EQ(FromQColor(image.pixelColor(4, 124)), RGB(0, 0, 0)) << "swatch frame";
}

// One move of the mouse through the popup: what it does, where (popup client coordinates).
struct Step {
    // PressButton opens the popup through the button; the other kinds send events to the popup,
    // and the Other kinds aim at the centre of the second window.
    enum Kind { PressButton, Press, Move, Release, MoveOverOther, ReleaseOverOther } kind;
    QPoint at;
};

struct ChooseCase {
    const char* label;
    std::vector<Step> steps;
    // Expected colour after the steps: a cell, the other window's, or the starting colour.
    int cell;
    bool otherWindow;
    bool stillOpen;
};

class ColorPickChooseTest : public ColorPickButtonTest, public testing::WithParamInterface<ChooseCase> {};

TEST_P(ColorPickChooseTest, ChoosesTheColourUnderTheReleaseAndTellsTheParent)
{
    const ChooseCase& c = GetParam();
    // A window filled with 10,200,30 and placed away from the popup gives the eyedropper a known
    // pixel to take.
    QWidget other;
    other.setAutoFillBackground(true);
    QPalette colours;
    colours.setColor(QPalette::Window, QColor(10, 200, 30));
    other.setPalette(colours);
    other.setGeometry(500, 400, 100, 100);
    other.show();
    lxtest::ProcessPostedEvents();

    for (const Step& s : c.steps) {
        // Fetched again at each step, because a PressButton step may just have created the popup.
        CColorPaletteWnd* palette = button.GetPalette();
        switch (s.kind) {
        case Step::PressButton:
            Open();
            break;
        case Step::Press:
            SendMouse(palette, QEvent::MouseButtonPress, s.at);
            break;
        case Step::Move:
            SendMouse(palette, QEvent::MouseMove, s.at, Qt::NoButton);
            break;
        case Step::Release:
            SendMouse(palette, QEvent::MouseButtonRelease, s.at, Qt::NoButton);
            break;
        case Step::MoveOverOther:
        case Step::ReleaseOverOther:
            SendMouse(palette, s.kind == Step::MoveOverOther ? QEvent::MouseMove : QEvent::MouseButtonRelease,
                      palette->mapFromGlobal(other.mapToGlobal(QPoint(50, 50))), Qt::NoButton);
            break;
        }
        lxtest::ProcessPostedEvents();
    }

    // The other window's colour wins, then the named cell; a cell of -1 means the starting colour.
    const COLORREF expected = c.otherWindow ? RGB(10, 200, 30) : c.cell >= 0 ? PaletteCellColor(c.cell) : RGB(1, 2, 3);
    EXPECT_EQ(button.GetColor(), expected);
    EXPECT_EQ(button.IsPaletteOpen(), c.stillOpen);
    // A changed colour sends exactly one WM_COMMAND carrying the id and the button's handle; an
    // unchanged one sends none.
    if (expected != RGB(1, 2, 3)) {
        ASSERT_EQ(Commands().size(), 1u);
        EXPECT_EQ(Commands()[0].wParam, kId);
        EXPECT_EQ(Commands()[0].lParam, reinterpret_cast<LPARAM>(GetSafeHwnd(&button)));
    } else {
        EXPECT_TRUE(Commands().empty());
    }
}

// The opening click's release at -180,-110 is outside the popup and leaves it open. A drag from
// the button onto a cell chooses that cell on release. A move onto a grid line (cell centre plus
// 5, column offset 9) keeps the last cell. A move into the lower strip at y 135 goes back to the
// starting colour.
INSTANTIATE_TEST_SUITE_P(
    Palette, ColorPickChooseTest,
    testing::Values(
        ChooseCase{"OpeningClickKeepsThePopupOpen", {{Step::PressButton, {}}, {Step::Release, {-180, -110}}}, -1,
                   false, true},
        ChooseCase{"ClickOnACellChoosesIt",
                   {{Step::PressButton, {}},
                    {Step::Release, {-180, -110}},
                    {Step::Move, CellCentre(44)},
                    {Step::Press, CellCentre(44)},
                    {Step::Release, CellCentre(44)}},
                   44, false, false},
        ChooseCase{"DragFromTheButtonToACell",
                   {{Step::PressButton, {}}, {Step::Move, CellCentre(100)}, {Step::Release, CellCentre(100)}}, 100,
                   false, false},
        ChooseCase{"GridLineKeepsTheCellLeft",
                   {{Step::PressButton, {}},
                    {Step::Move, CellCentre(60)},
                    {Step::Move, CellCentre(60) + QPoint(5, 0)},
                    {Step::Release, CellCentre(60) + QPoint(5, 0)}},
                   60, false, false},
        ChooseCase{"LowerStripGoesBackToTheOpeningColour",
                   {{Step::PressButton, {}}, {Step::Move, CellCentre(30)}, {Step::Move, {100, 135}},
                    {Step::Release, {100, 135}}},
                   -1, false, false},
        ChooseCase{"EyedropperTakesAnotherWindowsPixel",
                   {{Step::PressButton, {}}, {Step::MoveOverOther, {}}, {Step::ReleaseOverOther, {}}}, -1, true,
                   false}),
    [](const testing::TestParamInfo<ChooseCase>& info) { return std::string(info.param.label); });

TEST_F(ColorPickButtonTest, ChoosingTheSameColourClosesWithoutTellingTheParent)
{
    // The posted events from SetColor are run and the log is cleared again, so only the choice
    // itself could send a notice.
    button.SetColor(PaletteCellColor(25));
    lxtest::ProcessPostedEvents();
    parent.messages.clear();
    CColorPaletteWnd* palette = Open();
    SendMouse(palette, QEvent::MouseMove, CellCentre(25), Qt::NoButton);
    SendMouse(palette, QEvent::MouseButtonPress, CellCentre(25));
    SendMouse(palette, QEvent::MouseButtonRelease, CellCentre(25), Qt::NoButton);
    lxtest::ProcessPostedEvents();
    EXPECT_FALSE(button.IsPaletteOpen());
    // Picking the colour already set closes the popup but sends no WM_COMMAND.
    EXPECT_TRUE(Commands().empty());
}

TEST_F(ColorPickButtonTest, CursorIsTheEyedropperExceptOverTheLowerStrip)
{
    CColorPaletteWnd* palette = Open();
    SendMouse(palette, QEvent::MouseMove, CellCentre(3), Qt::NoButton);
    lxtest::ProcessPostedEvents();
    EXPECT_EQ(palette->cursor().shape(), Qt::BitmapCursor);
    // Over the cells the cursor is a bitmap whose hot spot is at 0,15. Over the lower strip at y
    // 140 it is the arrow.
    EXPECT_EQ(palette->cursor().hotSpot(), QPoint(0, 15));
    SendMouse(palette, QEvent::MouseMove, {60, 140}, Qt::NoButton);
    lxtest::ProcessPostedEvents();
    EXPECT_EQ(palette->cursor().shape(), Qt::ArrowCursor);
}

TEST_F(ColorPickButtonTest, ColourDialogStartsAtBlackAndOnlyOkChanges)
{
    struct Case {
        bool accept;
        COLORREF expected;
    };
    // The first pass rejects and the second accepts; both set the dialog to 200,100,50 first, so
    // only accept may change the button.
    for (const Case c : {Case{false, RGB(1, 2, 3)}, Case{true, RGB(200, 100, 50)}}) {
        CColorPaletteWnd* palette = Open();
        ASSERT_NE(palette, nullptr);
        QColor opening;
        // The dialog is modal, so the answer comes from a 10 ms timer that fires while it is open.
        QTimer answer;
        QObject::connect(&answer, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<QColorDialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            // Stopped once the dialog is found, so it is answered only once.
            answer.stop();
            opening = dialog->currentColor();
            dialog->setCurrentColor(QColor(200, 100, 50));
            if (c.accept)
                dialog->accept();
            else
                dialog->reject();
        });
        answer.start(10);
        static_cast<QAbstractButton*>(palette->MoreColorsButton())->click();
        lxtest::ProcessPostedEvents();
        // The dialog opens at black, not at the button's 1,2,3.
        EXPECT_EQ(opening, QColor(0, 0, 0));
        // The popup closes whether the dialog was accepted or rejected.
        EXPECT_FALSE(button.IsPaletteOpen());
        EXPECT_EQ(button.GetColor(), c.expected);
        EXPECT_EQ(Commands().size(), c.accept ? 1u : 0u);
    }
}

TEST_F(ColorPickButtonTest, BuddyShowsTheHexTextAndTheButtonTheColour)
{
    QLineEdit buddy;
    button.SetBuddy(&buddy);
    button.SetColor(RGB(0x12, 0xAB, 0xEF));
    // SetColor writes the colour to the buddy as # followed by upper-case hex red, green, blue.
    EXPECT_EQ(buddy.text(), QStringLiteral("#12ABEF"));
    const QImage image = button.grab().toImage();
    EXPECT_EQ(FromQColor(image.pixelColor(10, 5)), RGB(0x12, 0xAB, 0xEF));
    // While closed, the button has a raised frame: white at the top-left, dark shadow at the
    // bottom-right, with a black drop-down triangle at the right.
    EXPECT_EQ(FromQColor(image.pixelColor(0, 0)), RGB(255, 255, 255)) << "raised frame while closed";
    EXPECT_EQ(FromQColor(image.pixelColor(39, 19)), GetSysColor(COLOR_3DDKSHADOW));
    EXPECT_EQ(FromQColor(image.pixelColor(32, 14)), RGB(0, 0, 0)) << "drop-down triangle";
}

} // namespace
