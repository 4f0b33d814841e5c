#pragma once
// A progress bar that, in its marquee mode, shows an endless busy indication: a 60-pixel
// block, shaded from white at its ends to green in its middle, slides right 5 pixels per tick
// of timer 805 and starts again from the left once it has left the bar. The owner creates the
// window and starts the timer (SetTimer(bar, 805, interval)).

#include "platform/framework/core/WindowMessage.h"
#include "platform/gdi/Rect.h"

#include <QProgressBar>

class CBusyProgressCtrl : public QProgressBar {
public:
    static constexpr UINT kTimerId = 805;

    explicit CBusyProgressCtrl(QWidget* parent = nullptr);
    ~CBusyProgressCtrl() override;

protected:
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void OnTimer(UINT id);

private:
    int m_bMarquee = 1;
    COLORREF m_clrBlock = 0x32C800;
    COLORREF m_clrEdge = 0xFFFFFF;
    int m_nOffset = 0;
    CRect m_rcBlock{-60, -60, 0, 0};
};
