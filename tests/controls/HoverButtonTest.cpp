/*
 * These tests check CHoverButton's appearance, hover tracking, checking and Win32-style button
 * messages. A parameterised table sets checkbox style, check, hover and press, then reads the
 * border from the top-left pixel and the drawn icon from the centre pixel. The other tests drive
 * mouse, enter and leave events, send BM_ messages, convert icons to grey and darker forms, load
 * icons by resource id, and disable a focused button. Enter and Leave synthesise the pointer
 * events that the hover state follows.
 */
#include "controls/HoverButton.h"

#include "MessageRecorder.h"

#include "platform/framework/WindowStyles.h"
#include "platform/gdi/GdiColor.h"

#include <QApplication>
#include <QEnterEvent>
#include <QLineEdit>

#include <gtest/gtest.h>

namespace {

using lxtest::SendMouse;

// A 16 × 16 pixmap of one colour, so the centre pixel of a 30 × 30 button shows which icon was
// drawn.
QPixmap Solid(QColor colour)
{
    QPixmap p(16, 16);
    p.fill(colour);
    return p;
}

void Enter(QWidget* w)
{
    // The local, scene and global positions all point at (10, 10) inside the widget.
    QEnterEvent e(QPointF(10, 10), QPointF(10, 10), w->mapToGlobal(QPointF(10, 10)));
    QCoreApplication::sendEvent(w, &e);
}

void Leave(QWidget* w)
{
    QEvent e(QEvent::Leave);
    QCoreApplication::sendEvent(w, &e);
}

enum class Border { None, Raised, Sunken };

// Classifies the border by the top-left pixel: shadow colour means sunken and highlight means
// raised. Anything else must be the face colour; otherwise the expectation fails, but the function
// still returns None.
Border BorderOf(const QImage& image)
{
    const COLORREF topLeft = FromQColor(image.pixelColor(0, 0));
    if (topLeft == GetSysColor(COLOR_BTNSHADOW))
        return Border::Sunken;
    if (topLeft == GetSysColor(COLOR_BTNHIGHLIGHT))
        return Border::Raised;
    EXPECT_EQ(topLeft, GetSysColor(COLOR_BTNFACE));
    return Border::None;
}

struct LookCase {
    const char* label;
    bool checkBox;
    bool checked;
    bool hovered;
    bool pressed;
    bool outIcon;
    Border border;
    bool showsIn;   // the red "in" icon, else the blue "out" icon
};

class HoverButtonLookTest : public testing::TestWithParam<LookCase> {};

TEST_P(HoverButtonLookTest, BorderAndIconFollowTheState)
{
    const LookCase& c = GetParam();
    QWidget parent;
    CHoverButton button;
    button.Create(QString(), WS_CHILD | WS_VISIBLE | (c.checkBox ? BS_AUTOCHECKBOX : BS_PUSHBUTTON), CRect(0, 0, 30, 30),
                  &parent, 1104);
    // An empty pixmap for the out icon means there is no separate rest icon.
    button.SetIcon(Solid(Qt::red), c.outIcon ? Solid(Qt::blue) : QPixmap());
    button.SetCheck(c.checked);
    if (c.hovered)
        Enter(&button);
    // setDown gives the pressed look without a click, so the check state is not toggled.
    button.setDown(c.pressed);
    const QImage image = button.grab().toImage();
    EXPECT_EQ(BorderOf(image), c.border);
    EXPECT_EQ(image.pixelColor(15, 15), c.showsIn ? QColor(Qt::red) : QColor(Qt::blue));
}

// At rest a push button draws the blue out icon with no border; hovering raises it and draws the
// red in icon. Without an out icon, red is drawn in every state. A checked checkbox stays sunken
// with the in icon even at rest. A hovered unchecked checkbox is raised but still draws the out
// icon, unlike a hovered push button.
INSTANTIATE_TEST_SUITE_P(
    States, HoverButtonLookTest,
    testing::Values(
        LookCase{"RestShowsTheOutIconWithoutBorder", false, false, false, false, true, Border::None, false},
        LookCase{"HoverRaisesAndShowsTheInIcon", false, false, true, false, true, Border::Raised, true},
        LookCase{"PressSinks", false, false, true, true, true, Border::Sunken, true},
        LookCase{"NoOutIconSameIconAtRest", false, false, false, false, false, Border::None, true},
        LookCase{"NoOutIconSameIconHovered", false, false, true, false, false, Border::Raised, true},
        LookCase{"PushButtonIgnoresSetCheck", false, true, false, false, true, Border::None, false},
        LookCase{"CheckedStaysSunkenAtRest", true, true, false, false, true, Border::Sunken, true},
        LookCase{"CheckBoxHoveredShowsTheOutIcon", true, false, true, false, true, Border::Raised, false},
        LookCase{"CheckBoxPressed", true, false, false, true, true, Border::Sunken, true}),
    [](const testing::TestParamInfo<LookCase>& info) { return std::string(info.param.label); });

// A move with the left button held counts as a drag begun elsewhere and sets no hover. The same
// point with no button sets it, and x = 60 lies past the 40-pixel width and clears it.
TEST(HoverButtonTest, HoverComesAndGoesButNotForADragFromElsewhere)
{
    QWidget parent;
    CHoverButton button;
    button.Create(QStringLiteral("..."), WS_CHILD | WS_VISIBLE, CRect(0, 0, 40, 20), &parent, 1068);
    SendMouse(&button, QEvent::MouseMove, {5, 5}, Qt::LeftButton);
    EXPECT_FALSE(button.IsHovered()) << "held button from elsewhere";
    SendMouse(&button, QEvent::MouseMove, {5, 5}, Qt::NoButton);
    EXPECT_TRUE(button.IsHovered());
    SendMouse(&button, QEvent::MouseMove, {60, 5}, Qt::NoButton);
    EXPECT_FALSE(button.IsHovered()) << "moved off";
    Enter(&button);
    EXPECT_TRUE(button.IsHovered());
    Leave(&button);
    EXPECT_FALSE(button.IsHovered());
}

// Each press and release toggles the check. The double-click event followed by its release counts
// as a third click, so the button goes checked, unchecked, checked again, and clicked fires three
// times.
TEST(HoverButtonTest, ClicksFlipTheCheckAndADoubleClickCountsTwice)
{
    QWidget parent;
    CHoverButton button;
    button.Create(QString(), WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX, CRect(0, 0, 30, 30), &parent, 1105);
    int clicks = 0;
    QObject::connect(&button, &QAbstractButton::clicked, [&] { ++clicks; });
    SendMouse(&button, QEvent::MouseButtonPress, {5, 5});
    SendMouse(&button, QEvent::MouseButtonRelease, {5, 5}, Qt::NoButton);
    EXPECT_EQ(button.GetCheck(), 1);
    SendMouse(&button, QEvent::MouseButtonPress, {5, 5});
    SendMouse(&button, QEvent::MouseButtonRelease, {5, 5}, Qt::NoButton);
    SendMouse(&button, QEvent::MouseButtonDblClick, {5, 5});
    SendMouse(&button, QEvent::MouseButtonRelease, {5, 5}, Qt::NoButton);
    EXPECT_EQ(clicks, 3);
    EXPECT_EQ(button.GetCheck(), 1) << "checked, unchecked, checked again";
}

// BM_SETCHECK with 2 on an auto checkbox reads back as checked. BS_CHECKBOX with 3 reads
// unchecked, and push buttons stay unchecked. BS_DEFPUSHBUTTON makes the button the default, yet
// its initial type reads BS_PUSHBUTTON.
TEST(HoverButtonTest, ButtonMessagesAndStyles)
{
    struct Case {
        DWORD style;
        WPARAM setCheck;
        LRESULT getCheck;
        bool checkBox;
        bool isDefault;
        DWORD initialType;
    };
    const Case cases[] = {
        {BS_AUTOCHECKBOX, 1, BST_CHECKED, true, false, BS_AUTOCHECKBOX},
        {BS_AUTOCHECKBOX, 2, BST_CHECKED, true, false, BS_AUTOCHECKBOX},
        {BS_CHECKBOX, 3, BST_UNCHECKED, true, false, BS_CHECKBOX},
        {BS_PUSHBUTTON, 0, BST_UNCHECKED, false, false, BS_PUSHBUTTON},
        {BS_DEFPUSHBUTTON, 0, BST_UNCHECKED, false, true, BS_PUSHBUTTON},
    };
    for (const Case& c : cases) {
        QWidget parent;
        CHoverButton button;
        button.Create(QString(), WS_CHILD | c.style, CRect(0, 0, 30, 30), &parent, 1);
        SendMessage(&button, BM_SETCHECK, c.setCheck);
        EXPECT_EQ(SendMessage(&button, BM_GETCHECK), c.getCheck) << c.style << " " << c.setCheck;
        EXPECT_EQ(button.IsCheckBoxMode(), c.checkBox) << c.style;
        EXPECT_EQ(button.IsDefaultButton(), c.isDefault) << c.style;
        EXPECT_EQ(button.InitialButtonType(), c.initialType) << c.style;
    }
    QWidget parent;
    CHoverButton button;
    button.Create(QString(), WS_CHILD, CRect(0, 0, 30, 30), &parent, 1);
    // BM_SETSTYLE switches the default flag on and off after creation.
    SendMessage(&button, BM_SETSTYLE, BS_DEFPUSHBUTTON);
    EXPECT_TRUE(button.IsDefaultButton());
    SendMessage(&button, BM_SETSTYLE, BS_PUSHBUTTON);
    EXPECT_FALSE(button.IsDefaultButton());
}

// The greys match the weights 0.299, 0.587 and 0.114: red 255 gives 76, and (10, 20, 30) gives
// 2.99 + 11.74 + 3.42 ≈ 18. Darker is three quarters rounded down: 255 gives 191, and 10, 20, 30
// give 7, 15, 22. Black and fully transparent pixels come out unchanged, alpha included.
TEST(HoverButtonTest, GreyAndDarkerIconsKeepBlackAndTransparency)
{
    struct Case {
        QRgb in, grey, darker;
    };
    const Case cases[] = {
        {qRgb(255, 0, 0), qRgb(76, 76, 76), qRgb(191, 0, 0)},
        {qRgb(10, 20, 30), qRgb(18, 18, 18), qRgb(7, 15, 22)},
        {qRgb(255, 255, 255), qRgb(255, 255, 255), qRgb(191, 191, 191)},
        {qRgb(0, 0, 0), qRgb(0, 0, 0), qRgb(0, 0, 0)},
        {qRgba(0, 0, 0, 0), qRgba(0, 0, 0, 0), qRgba(0, 0, 0, 0)},
    };
    for (const Case& c : cases) {
        // ARGB32 keeps the alpha channel, so the transparent case is really transparent.
        QImage image(2, 2, QImage::Format_ARGB32);
        image.fill(c.in);
        const QPixmap icon = QPixmap::fromImage(image);
        EXPECT_EQ(CHoverButton::CreateGrayscaleIcon(icon).toImage().pixel(1, 1), c.grey) << std::hex << c.in;
        EXPECT_EQ(CHoverButton::CreateDarkerIcon(icon).toImage().pixel(1, 1), c.darker) << std::hex << c.in;
    }
}

// SetIcon returns 0 when it loads and 1 when the id has no icon. The OutGray form loads a 16 × 16
// in icon and builds an out icon, while the sized OutNone form gives 24 × 24 and no out icon. A
// failed load clears both icons rather than keeping the previous ones.
TEST(HoverButtonTest, ResourceIconsAndAMissingIconClearsBoth)
{
    QWidget parent;
    CHoverButton button;
    button.Create(QString(), WS_CHILD, CRect(0, 0, 30, 30), &parent, 1063);
    EXPECT_EQ(button.SetIcon(158, CHoverButton::OutGray), 0);
    EXPECT_EQ(button.IconIn().size(), QSize(16, 16));
    EXPECT_FALSE(button.IconOut().isNull());
    EXPECT_EQ(button.SetIcon(155, 24, 24, CHoverButton::OutNone, 0, 0), 0);
    EXPECT_EQ(button.IconIn().size(), QSize(24, 24));
    EXPECT_TRUE(button.IconOut().isNull());
    EXPECT_EQ(button.SetIcon(99999, 151), 1);
    EXPECT_TRUE(button.IconIn().isNull());
    EXPECT_TRUE(button.IconOut().isNull());
}

TEST(HoverButtonTest, DisablingTheFocusedButtonMovesTheFocusOn)
{
    QWidget window;
    CHoverButton button;
    button.Create(QString(), WS_CHILD | WS_VISIBLE | WS_TABSTOP, CRect(0, 0, 30, 30), &window, 1);
    QLineEdit next(&window);
    next.move(40, 0);
    // Focus is only granted inside a shown, active window, and processEvents delivers the focus
    // change before the check.
    window.show();
    QApplication::setActiveWindow(&window);
    button.setFocus();
    QCoreApplication::processEvents();
    ASSERT_TRUE(button.hasFocus());
    Enter(&button);
    // Disabling the focused, hovered button must pass focus on to the line edit and drop the
    // hover.
    button.setEnabled(false);
    EXPECT_TRUE(next.hasFocus());
    EXPECT_FALSE(button.IsHovered());
}

} // namespace
