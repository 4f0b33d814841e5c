/*
 * Draws a flat push button that lights up under the mouse, with an optional pair of icons and a
 * check-box mode. paintEvent turns Qt's state into owner-draw flags, and DrawItem derives
 * m_bPressed, m_bFocus and m_bDisabled from them. DrawBackground, DrawBorder, DrawIcon and
 * DrawText then read these fields in that order. m_bHover is set from enter and move events and
 * cleared on leave, focus loss, deactivation and disabling. In check-box mode a click toggles
 * m_bChecked and a checked button draws pressed; window-style messages arriving as
 * CWndMessageEvent go to WindowProc.
 */
#include "controls/HoverButton.h"

#include "platform/framework/DataExchange.h"
#include "platform/framework/WindowStyles.h"
#include "platform/gdi/GdiColor.h"
#include "platform/gdi/PaintDC.h"
#include "res/FrameResources.h"

#include <QApplication>
#include <QMouseEvent>

namespace {

constexpr int kImageMargin = 3;
constexpr int kPressedOffset = 1;

// An icon of the program's resources, scaled to cx×cy when both are given.
QPixmap LoadIconResource(int id, int cx, int cy)
{
    // Resources are initialised before the load, and the icon is looked up by its numeric id.
    InitFrameResources();
    QPixmap icon(QStringLiteral(":/res/icons/%1.png").arg(id));
    // A missing file leaves a null pixmap, which SetIcon treats as no icon and answers with 1.
    if (!icon.isNull() && cx > 0 && cy > 0 && icon.size() != QSize(cx, cy))
        icon = icon.scaled(cx, cy, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return icon;
}

// Every pixel that is not black, changed by `change` (red, green, blue in and out).
template <class Change>
QPixmap RecolourIcon(const QPixmap& icon, Change change)
{
    // Converting to ARGB32 lets each scan line be read as QRgb values.
    QImage image = icon.toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = row[x];
            // Only pure black is skipped, whatever its alpha, so black outlines stay black; every
            // changed pixel keeps its alpha.
            if ((p & 0xFFFFFF) == 0)
                continue;
            int r = qRed(p), g = qGreen(p), b = qBlue(p);
            change(r, g, b);
            row[x] = qRgba(r, g, b, qAlpha(p));
        }
    }
    return QPixmap::fromImage(image);
}

} // namespace

CHoverButton::CHoverButton(QWidget* parent) : QPushButton(parent)
{
    setMouseTracking(true);
    setAttribute(Qt::WA_Hover, false);
    OnSysColorChange();
    connect(this, &QAbstractButton::clicked, this, &CHoverButton::OnClicked);
}

CHoverButton::~CHoverButton() = default;

BOOL CHoverButton::Create(const QString& text, DWORD style, const RECT& rect, QWidget* parent, UINT id)
{
    setObjectName(DlgItemName(id));
    setText(text);
    PlaceChildWindow(this, style, rect, parent);
    PreSubclassWindow(style);
    return TRUE;
}

void CHoverButton::PreSubclassWindow(DWORD style)
{
    // Keeps the low five bits of the style as the button type.
    m_nInitialType = style & 0x1F;
    // Any style with the BS_CHECKBOX bit set turns on check-box mode.
    if (style & BS_CHECKBOX)
        m_bCheckBoxMode = true;
    // A default push button is stored as a plain push button with m_bDefault set, which is then
    // handed to Qt's default flag.
    if ((style & BS_TYPEMASK) == BS_DEFPUSHBUTTON) {
        m_bDefault = true;
        m_nInitialType = BS_PUSHBUTTON;
    }
    setDefault(m_bDefault);
}

int CHoverButton::SetIcon(const QPixmap& in, const QPixmap& out)
{
    // A null in icon clears both icons and returns 1; otherwise both icons are stored and 0 is
    // returned.
    if (in.isNull()) {
        m_iconIn = QPixmap();
        m_iconOut = QPixmap();
        update();
        return 1;
    }
    m_iconIn = in;
    m_iconOut = out;
    update();
    return 0;
}

int CHoverButton::SetIcon(const QPixmap& in, OutIcon out)
{
    switch (out) {
    case OutGray:
        return SetIcon(in, in.isNull() ? QPixmap() : CreateGrayscaleIcon(in));
    case OutDarker:
        return SetIcon(in, in.isNull() ? QPixmap() : CreateDarkerIcon(in));
    default:
        return SetIcon(in, QPixmap());
    }
}

int CHoverButton::SetIcon(int resIn, int cxIn, int cyIn, int resOut, int cxOut, int cyOut)
{
    const QPixmap in = LoadIconResource(resIn, cxIn, cyIn);
    // A resOut equal to one of the OutIcon enumerators selects an out icon derived from in instead
    // of a resource. Any other value is loaded as a second icon with its own size.
    if (resOut == OutNone || resOut == OutGray || resOut == OutDarker)
        return SetIcon(in, static_cast<OutIcon>(resOut));
    return SetIcon(in, LoadIconResource(resOut, cxOut, cyOut));
}

QPixmap CHoverButton::CreateGrayscaleIcon(const QPixmap& icon)
{
    return RecolourIcon(icon, [](int& r, int& g, int& b) {
        // Luma weights: (200, 100, 50) becomes 59.8 + 58.7 + 5.7 = 124.2, truncated to 124 in all
        // three channels.
        r = g = b = static_cast<int>(0.299 * r + 0.587 * g + 0.114 * b);
    });
}

QPixmap CHoverButton::CreateDarkerIcon(const QPixmap& icon)
{
    return RecolourIcon(icon, [](int& r, int& g, int& b) {
        // Each channel keeps 75 percent, truncated: 200 becomes 150 and 101 becomes 75.
        r = static_cast<int>(r - 0.25 * r);
        g = static_cast<int>(g - 0.25 * g);
        b = static_cast<int>(b - 0.25 * b);
    });
}

int CHoverButton::SetCheck(int checked, BOOL repaint)
{
    // Outside check-box mode the call changes nothing; it returns 0 either way.
    if (!m_bCheckBoxMode)
        return 0;
    m_bChecked = checked != 0;
    if (repaint)
        update();
    return 0;
}

LRESULT CHoverButton::WindowProc(UINT message, WPARAM wParam, LPARAM)
{
    switch (message) {
    case BM_SETCHECK:
        // A wParam of 1 or 2 counts as checked, and this holds whether or not check-box mode is
        // on.
        m_bChecked = wParam == 1 || wParam == 2;
        update();
        return 0;
    case BM_GETCHECK:
        return m_bChecked ? BST_CHECKED : BST_UNCHECKED;
    case BM_SETSTYLE:
        // Only the type bits decide whether the button becomes, or stops being, the default.
        m_bDefault = (wParam & BS_TYPEMASK) == BS_DEFPUSHBUTTON;
        setDefault(m_bDefault);
        update();
        return 0;
    default:
        return 0;
    }
}

bool CHoverButton::event(QEvent* e)
{
    // The message event is answered here and is not passed on to QPushButton.
    if (e->type() == CWndMessageEvent::Type()) {
        auto* m = static_cast<CWndMessageEvent*>(e);
        m->result = WindowProc(m->message, m->wParam, m->lParam);
        return true;
    }
    return QPushButton::event(e);
}

void CHoverButton::OnClicked()
{
    // A click takes the keyboard focus unless the button never accepts focus.
    if (focusPolicy() != Qt::NoFocus)
        setFocus(Qt::MouseFocusReason);
    if (m_bCheckBoxMode) {
        m_bChecked = !m_bChecked;
        update();
    }
}

void CHoverButton::SetHover(bool hover)
{
    if (m_bHover == hover)
        return;
    m_bHover = hover;
    update();
}

// While the left button is held, hover can only be cleared, never set; a drag that leaves the
// button does not light it again on coming back.
void CHoverButton::Hover(bool over, Qt::MouseButtons held)
{
    // A drag that started elsewhere does not light the button up.
    if ((held & Qt::LeftButton) && !m_bHover)
        return;
    SetHover(over);
}

void CHoverButton::enterEvent(QEnterEvent* e)
{
    QPushButton::enterEvent(e);
    Hover(true, QApplication::mouseButtons());
}

void CHoverButton::leaveEvent(QEvent* e)
{
    QPushButton::leaveEvent(e);
    SetHover(false);
}

void CHoverButton::mouseMoveEvent(QMouseEvent* e)
{
    QPushButton::mouseMoveEvent(e);
    // The rectangle test clears the hover when the cursor is dragged off the pressed button.
    Hover(rect().contains(e->position().toPoint()), e->buttons());
}

void CHoverButton::mouseDoubleClickEvent(QMouseEvent* e)
{
    // A double click counts as a second click.
    mousePressEvent(e);
}

void CHoverButton::focusOutEvent(QFocusEvent* e)
{
    QPushButton::focusOutEvent(e);
    SetHover(false);
}

void CHoverButton::changeEvent(QEvent* e)
{
    QPushButton::changeEvent(e);
    switch (e->type()) {
    case QEvent::ActivationChange:
        if (!isActiveWindow())
            SetHover(false);
        break;
    case QEvent::EnabledChange:
        // Qt has already moved the focus on to the next control when this one had it.
        if (!isEnabled())
            SetHover(false);
        break;
    case QEvent::PaletteChange:
        // A palette change rereads the system colours into all six colour fields.
        OnSysColorChange();
        update();
        break;
    default:
        break;
    }
}

void CHoverButton::OnSysColorChange()
{
    // The rest, focus and active colours all start as the same face and text colours.
    m_crActiveBack = m_crFocusBack = m_crRestBack = GetSysColor(COLOR_BTNFACE);
    m_crActiveText = m_crFocusText = m_crRestText = GetSysColor(COLOR_BTNTEXT);
}

void CHoverButton::paintEvent(QPaintEvent* e)
{
    CPaintDC dc(this, e->region());
    UINT state = 0;
    // Qt's state becomes owner-draw flags, so DrawItem gets the same input an owner-drawn button
    // would.
    if (isDown())
        state |= ODS_SELECTED;
    if (hasFocus())
        state |= ODS_FOCUS;
    if (!isEnabled())
        state |= ODS_DISABLED;
    DrawItem(dc, CRect(rect()), state);
}

void CHoverButton::DrawItem(CDC& dc, const CRect& item, UINT state)
{
    const bool selected = (state & ODS_SELECTED) != 0;
    // In check-box mode a checked button draws pressed even when the mouse is not down.
    m_bPressed = m_bCheckBoxMode ? (selected || m_bChecked) : selected;
    m_bFocus = (state & ODS_FOCUS) != 0;
    m_bDisabled = (state & ODS_DISABLED) != 0;
    dc.SetBkMode(TRANSPARENT);

    DrawBackground(dc, item);
    DrawBorder(dc, item);
    const QString title = text();
    CRect textRect = item;
    // DrawIcon narrows textRect when there is text, so it has to run before DrawText.
    if (!m_iconIn.isNull())
        DrawIcon(dc, item, !title.isEmpty(), textRect);
    if (!title.isEmpty())
        DrawText(dc, title, textRect);
}

void CHoverButton::DrawBackground(CDC& dc, const CRect& item)
{
    // Hover or pressed wins over focus, and focus wins over rest.
    const COLORREF back = (m_bHover || m_bPressed) ? m_crActiveBack : m_bFocus ? m_crFocusBack : m_crRestBack;
    dc.FillSolidRect(&item, back);
}

void CHoverButton::DrawBorder(CDC& dc, const CRect& item)
{
    // Pressed gives a sunken edge with the shadow at the top-left, and hover a raised one; at rest
    // the button has no border.
    if (m_bPressed)
        dc.Draw3dRect(&item, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNHIGHLIGHT));
    else if (m_bHover)
        dc.Draw3dRect(&item, GetSysColor(COLOR_BTNHIGHLIGHT), GetSysColor(COLOR_BTNSHADOW));
}

void CHoverButton::DrawIcon(CDC& dc, const CRect& item, bool hasText, CRect& textRect)
{
    // In check-box mode only a pressed or checked button counts as active; otherwise hover counts
    // too. The out icon shows while inactive, if there is one.
    const bool active = m_bCheckBoxMode ? m_bPressed : (m_bPressed || m_bHover);
    const QPixmap& icon = (!m_iconOut.isNull() && !active) ? m_iconOut : m_iconIn;
    const int w = icon.width();
    const int h = icon.height();
    CPoint at;
    if (hasText) {
        // With text, the icon sits 3 pixels from the left and the text starts 3 pixels after it:
        // left 0 and a 16-pixel icon put the icon at 3 and the text at 22.
        at.x = item.left + kImageMargin;
        textRect.left = at.x + w + kImageMargin;
    } else {
        at.x = item.left + (item.Width() - w) / 2;
    }
    at.y = item.top + (item.Height() - h) / 2;
    // Only a pressed push button shifts its content 1 pixel down and right; a check box does not.
    if (m_bPressed && !m_bCheckBoxMode)
        at.Offset(kPressedOffset, kPressedOffset);
    dc.DrawState(at, CSize(w, h), icon.toImage(), m_bDisabled ? DSS_DISABLED : DSS_NORMAL);
}

void CHoverButton::DrawText(CDC& dc, const QString& text, const CRect& textRect)
{
    CRect area = textRect;
    if (m_bPressed && !m_bCheckBoxMode)
        area.OffsetRect(kPressedOffset, kPressedOffset);
    CRect measured = area;
    // DT_CALCRECT only measures the wrapped text into measured; nothing is drawn.
    dc.DrawText(text, &measured, DT_WORDBREAK | DT_CENTER | DT_CALCRECT);
    // Centres the measured box in area: a 40 by 14 box in a 100 by 30 area at the origin moves to
    // left 30, top 8.
    measured.OffsetRect((area.Width() - measured.Width()) / 2 + area.left - measured.left,
                        (area.Height() - measured.Height()) / 2 + area.top - measured.top);
    // Disabled text is drawn twice, first in the highlight colour one pixel down and right, then
    // in the shadow colour on top, for an etched look.
    if (m_bDisabled) {
        CRect emboss = measured;
        emboss.OffsetRect(1, 1);
        dc.SetTextColor(GetSysColor(COLOR_BTNHIGHLIGHT));
        dc.DrawText(text, &emboss, DT_WORDBREAK | DT_CENTER);
        dc.SetTextColor(GetSysColor(COLOR_BTNSHADOW));
        dc.DrawText(text, &measured, DT_WORDBREAK | DT_CENTER);
        return;
    }
    dc.SetTextColor((m_bHover || m_bPressed) ? m_crActiveText : m_bFocus ? m_crFocusText : m_crRestText);
    dc.DrawText(text, &measured, DT_WORDBREAK | DT_CENTER);
}
