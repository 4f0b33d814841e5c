#pragma once
// An owner-drawn control that is either a flat horizontal slider (a wedge-shaped track with a
// rounded thumb) or a circular angle dial (a circle with a needle). It reports to its parent
// like a horizontal scroll bar: WM_HSCROLL with the scroll code in the low word of wParam,
// the low 16 bits of the position in the high word and the control's handle in lParam; code
// SB_THUMBPOSITION (4) for a click or the end of a drag, SB_THUMBTRACK (5) for each move of a
// drag. The dial's position is an angle in hundredths of a degree, 0 to 35999: receivers read
// the high word as unsigned 16-bit (PositionFromHScroll), since it passes 32767.
//
// The registered message "WM_SHOW_THUMBSIZE" tells the parent when the mouse enters (wParam 1)
// and leaves (wParam 0) the control.

#include "platform/framework/core/WindowMessage.h"
#include "platform/gdi/Rect.h"

#include <QWidget>

class CFlatSliderCtrl : public QWidget {
public:
    enum Mode { ModeSlider = 0, ModeDial = 1 };

    CFlatSliderCtrl();

    // Makes the control a child of parent at rect; WS_VISIBLE shows it, WS_DISABLED disables it.
    virtual BOOL Create(DWORD style, const RECT& rect, QWidget* parent, UINT id);

    // The smaller bound becomes the minimum; redraw repaints at once.
    void SetRange(int a, int b, BOOL redraw = FALSE);
    int GetRangeMin() const { return m_nMin; }
    int GetRangeMax() const { return m_nMax; }
    // Stored as given, even outside the range.
    void SetPos(int pos);
    int GetPos() const { return m_nPos; }
    // The dial (1) starts at position 0.
    void SetMode(int mode);

    // The position a WM_HSCROLL from this control carries.
    static int PositionFromHScroll(WPARAM wParam) { return HIWORD(wParam); }
    // The registered message id of "WM_SHOW_THUMBSIZE".
    static UINT ShowThumbSizeMessage();

protected:
    void resizeEvent(QResizeEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void leaveEvent(QEvent* e) override;

    void OnLButtonDown(CPoint point);
    void OnMouseMove(CPoint point);
    void OnLButtonUp(CPoint point);
    void OnMouseLeave();

private:
    void UpdateGeometry();
    // The thumb where the position puts it.
    CRect ShiftedThumb() const;
    // The position under x for a thumb whose left edge is `grab` pixels left of x.
    int PositionAt(int x, int grab) const;
    CPoint DialCentre() const;
    int DialRadius() const;
    void Notify(WORD code);
    void DrawSlider(class CDC& dc);
    void DrawDial(class CDC& dc);

    int m_nMin = 0;
    int m_nMax = 100;
    int m_nPos = 10;
    CRect m_rcTrack;
    CRect m_rcThumb;
    int m_nDragOffset = 0;
    BYTE m_bDragging = 0;
    CPoint m_ptLast;
    int m_nMode = ModeSlider;
    BYTE m_bHover = 0;
};

// The dial's angle for a point relative to its centre, in hundredths of a degree: 0 points to
// three o'clock and angles grow clockwise on screen (y grows downward); the centre itself
// counts as straight up.
int DialAngle(int dx, int dy);
