#pragma once
// The file-list panel's toolbar: the view-style and sort drop-down buttons, and at its right
// end the thumbnail-size slider. While the mouse is over the slider, and while it is dragged,
// the box size it stands for ("160 x 120") is shown left of it; two seconds after the mouse
// leaves, the size is hidden again. The new size reaches the list when the thumb is released.

#include "platform/docking/KitToolBar.h"
#include "platform/framework/core/WindowMessage.h"
#include "platform/gdi/Rect.h"

class CCommandActions;
class CFlatSliderCtrl;

enum FileListToolBarId {
    IDR_FILELIST_TOOLBAR = 195,
    IDC_THUMBSIZE_SLIDER = 124,
    ID_VIEW_STYLE_BUTTON = 32945,
    ID_SORT_BUTTON = 33006,
    IDR_VIEW_STYLE_MENU = 191,
    IDR_SORT_MENU = 217,
};
constexpr UINT TIMER_HIDE_THUMBSIZE = 499;
constexpr int kThumbSizeMin = 10;
constexpr int kThumbSizeMax = 100;
constexpr int kThumbSizeDefault = 30;

class CFileListToolBar : public CKitToolBar {
public:
    CFileListToolBar(int id, QWidget* parent);

    // Loads the buttons and makes the slider; false when either fails.
    bool Create(CCommandActions* actions);

    CFlatSliderCtrl* Slider() const { return m_pSlider; }
    bool IsSizeLabelShown() const { return m_bShowLabel != 0; }
    // "width x height" as the label shows it.
    QString SizeLabelText() const;
    // Where the label is drawn, right-aligned.
    CRect SizeLabelRect() const;

    void OnHScroll(UINT code, int pos);
    void OnShowThumbSize(WPARAM entered);
    void OnTimer(UINT id);

protected:
    bool event(QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    BYTE m_bShowLabel = 0;
    int m_nLabelWidth;
    int m_nLabelHeight;
    CFlatSliderCtrl* m_pSlider = nullptr;
};
