/*
 * Turns QSlider's actions into the trackbar's WM_HSCROLL messages to the window it sits in, and
 * draws the extra ticks added by SetTic. actionTriggered feeds OnAction, which chooses a scroll
 * code, and the release handler ends a drag. Notify packs the code and position and sends the
 * message. SetPos blocks signals, so positions set by the program report nothing.
 */
#include "platform/framework/SliderCtrl.h"

#include "platform/framework/DataExchange.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionSlider>

CSliderCtrl::CSliderCtrl(QWidget* parent, UINT id) : QSlider(Qt::Horizontal, parent)
{
    setObjectName(DlgItemName(id));
    setTickPosition(QSlider::TicksBelow);
    connect(this, &QAbstractSlider::actionTriggered, this, &CSliderCtrl::OnAction);
    // Releasing the thumb ends a drag: the final position first, then the end of the scroll.
    connect(this, &QAbstractSlider::sliderReleased, this, [this] {
        Notify(SB_THUMBPOSITION);
        Notify(SB_ENDSCROLL);
    });
}

void CSliderCtrl::SetRange(int minimum, int maximum, bool redraw)
{
    setRange(minimum, maximum);
    if (redraw)
        update();
}

void CSliderCtrl::SetPos(int pos)
{
    // Qt would send the move on to the dialog; a trackbar does not report positions it is given.
    const QSignalBlocker block(this);
    setValue(pos);
    // Both value and slider position are set, so GetPos, which reads the slider position, matches
    // the position just set.
    setSliderPosition(pos);
    update();
}

void CSliderCtrl::SetTicFreq(int freq)
{
    // A frequency below 1 becomes an interval of 1.
    setTickInterval(std::max(freq, 1));
}

void CSliderCtrl::SetTic(int pos)
{
    m_tics.push_back(pos);
    update();
}

void CSliderCtrl::OnAction(int action)
{
    WORD code = SB_THUMBTRACK;
    switch (action) {
    case SliderSingleStepAdd:
        code = SB_LINEDOWN;
        break;
    case SliderSingleStepSub:
        code = SB_LINEUP;
        break;
    case SliderPageStepAdd:
        code = SB_PAGEDOWN;
        break;
    case SliderPageStepSub:
        code = SB_PAGEUP;
        break;
    case SliderToMinimum:
        code = SB_TOP;
        break;
    case SliderToMaximum:
        code = SB_BOTTOM;
        break;
    case SliderMove:
        // A move without the button held comes from the wheel: a step, not a drag.
        code = isSliderDown() ? SB_THUMBTRACK : SB_THUMBPOSITION;
        break;
    default:
        return;
    }
    Notify(code);
    // While the thumb is held, SB_ENDSCROLL waits for the release handler.
    if (!isSliderDown())
        Notify(SB_ENDSCROLL);
}

void CSliderCtrl::Notify(WORD code)
{
    const bool carriesPos = code == SB_THUMBTRACK || code == SB_THUMBPOSITION;
    // Only the thumb codes carry the position, cut to 16 bits in the high word; other codes send 0
    // there.
    const WPARAM w = MAKEWPARAM(code, carriesPos ? static_cast<WORD>(GetPos()) : 0);
    SendMessage(window(), WM_HSCROLL, w, reinterpret_cast<LPARAM>(GetSafeHwnd(this)));
}

void CSliderCtrl::paintEvent(QPaintEvent* e)
{
    QSlider::paintEvent(e);
    if (m_tics.empty())
        return;
    QStyleOptionSlider option;
    initStyleOption(&option);
    const QRect handle = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
    // Ticks span the travel left after the handle and are shifted by half the handle to sit under
    // its centre: width 200, handle 20, range 0 to 100 and position 50 give 90 + 10 = 100.
    const int available = width() - handle.width();
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    for (const int pos : m_tics) {
        // Ticks outside the current range are skipped, not clamped to an end.
        if (pos < minimum() || pos > maximum())
            continue;
        const int x = QStyle::sliderPositionFromValue(minimum(), maximum(), pos, available) + handle.width() / 2;
        // Each extra tick is a short vertical stroke at the slider's bottom edge.
        painter.drawLine(x, height() - 4, x, height() - 1);
    }
}
