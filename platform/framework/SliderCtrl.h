#pragma once
// A trackbar: a horizontal slider that reports to its dialog as the system's trackbar does,
// with WM_HSCROLL sent to the window it sits in: the scroll code in the low word of wParam
// (the position in the high word for SB_THUMBTRACK and SB_THUMBPOSITION), the slider's handle
// in lParam. A drag sends SB_THUMBTRACK per move and, when the button goes up,
// SB_THUMBPOSITION and SB_ENDSCROLL; keys, clicks on the track and the wheel send their line,
// page or end code and SB_ENDSCROLL. Positions set by the program send nothing.

#include "platform/framework/core/WindowMessage.h"

#include <QSlider>

#include <vector>

class CSliderCtrl : public QSlider {
public:
    // `id` names the control ("control-<id>") so its dialog finds it by id.
    CSliderCtrl(QWidget* parent, UINT id);

    void SetRange(int minimum, int maximum, bool redraw = false);
    int GetRangeMax() const { return maximum(); }
    // The position, also while the thumb is dragged.
    int GetPos() const { return sliderPosition(); }
    void SetPos(int pos);
    // Ticks every `freq` positions from the minimum.
    void SetTicFreq(int freq);
    // One more tick at `pos`, drawn even where the frequency puts none.
    void SetTic(int pos);

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    void Notify(WORD code);
    void OnAction(int action);

    std::vector<int> m_tics;
};
