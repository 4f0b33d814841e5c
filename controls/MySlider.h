#pragma once
// An owner-drawn horizontal slider with three looks: a plain scale with a hollow thumb (mode
// 0), a colour ramp with coloured triangle markers that the user drags along it (mode 1), and
// a sunken groove with a raised thumb (mode 2). It reports to its parent like a scroll bar:
// WM_HSCROLL with the position in the high word of wParam, the scroll code in the low word
// (SB_THUMBTRACK while dragging, SB_THUMBPOSITION when a press or release sets a final value)
// and the control's handle in lParam. The parent reads marker values with GetMarkerValue.
//
// The usable track runs from x = 6 to x = width - 6; a marker may not pass its neighbours,
// so markers added in ascending order stay in that order.

#include "platform/framework/core/WindowMessage.h"
#include "platform/gdi/Rect.h"

#include <QWidget>

#include <memory>
#include <vector>

class CDC;

class _CMySlider : public QWidget {
public:
    enum Mode { ModeScale = 0, ModeMarkers = 1, ModeGroove = 2 };

    struct Marker {
        BYTE selected = 0;
        int typeId = 0;     // the caller's name for the marker
        int value = 0;      // minimum..maximum
        COLORREF colour = 0;
    };

    _CMySlider();
    ~_CMySlider() override;

    // Makes the control a child of parent at rect; WS_VISIBLE shows it, WS_DISABLED disables it.
    BOOL Create(DWORD style, const RECT& rect, QWidget* parent, UINT id);

    // The smaller bound becomes the minimum; no repaint.
    void SetRange(int a, int b);
    int GetPos() const { return m_nPos; }
    // The ramp's colours at its left and right ends.
    void SetColors(COLORREF first, COLORREF second);
    // Returns the mode before.
    int SetMode(int mode);

    // Appends an unselected marker.
    void AddMarker(int typeId, int value, COLORREF colour);
    // The first marker with the type id takes the value clamped to the range; no repaint.
    // Returns the value stored, -1 when no marker has the type id.
    int SetMarkerValue(int typeId, int value);
    // The value of the first marker with the type id, -1 when none has it.
    int GetMarkerValue(int typeId) const;
    // The index of the selected marker, -1 for none.
    int GetSelectedMarker() const { return m_nSelected; }
    const Marker* GetMarker(int index) const;
    int GetMarkerCount() const { return static_cast<int>(m_markers.size()); }

    // Window coordinates of a value and the value under a window x (clamped to the track).
    int ValueToX(int value) const;
    int ValueAt(int x) const;

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

    void OnLButtonDown(CPoint point);
    void OnMouseMove(CPoint point);
    void OnLButtonUp(CPoint point);
    // False when the key is not one the slider takes.
    bool OnKeyDown(int key);
    void OnKillFocus();

private:
    // Left edge of a marker's triangle box (its value's x less 6).
    int MarkerLeft(int value) const;
    // The position held between the neighbours of marker k.
    int HoldBetweenNeighbours(int k, int pos) const;
    void Notify(WORD code);
    void DrawMarkers(CDC& dc);
    void DrawScale(CDC& dc);
    void DrawGroove(CDC& dc);

    int m_nMin = 0;
    int m_nMax = 100;
    int m_nPos = 0;
    COLORREF m_crFirst = 0;
    COLORREF m_crSecond = 0;
    int m_nSelected = -1;
    std::vector<std::unique_ptr<Marker>> m_markers;
    int m_nMode = ModeScale;
    BYTE m_bMarkerHeld = 0;
    BYTE m_bDragging = 0;
    CPoint m_ptPress;
};
