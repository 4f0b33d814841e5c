#pragma once
// The gallery's panels: each holds one kind of control and shows what it reports.

#include "controls/BusyProgressCtrl.h"
#include "controls/CustomDrawListCtrl.h"
#include "controls/FlatSliderCtrl.h"
#include "platform/gdi/Font.h"
#include "platform/gdi/ImageList.h"

#include <QLabel>
#include <QWidget>

// A flat slider and an angle dial, with the positions and hover notices they send.
class SliderPanel : public QWidget {
public:
    explicit SliderPanel(QWidget* parent = nullptr);

protected:
    bool event(QEvent* e) override;

private:
    CFlatSliderCtrl m_slider;
    CFlatSliderCtrl m_dial;
    QLabel* m_sliderText;
    QLabel* m_dialText;
    QLabel* m_hoverText;
};

// A busy bar that runs on its timer.
class BusyPanel : public QWidget {
public:
    explicit BusyPanel(QWidget* parent = nullptr);

private:
    CBusyProgressCtrl m_bar;
};

// A custom-draw list: striped rows, one item in a bold font, one drawn whole by its hook.
class StripedList : public CCustomDrawListCtrl {
public:
    StripedList();

protected:
    BOOL WantsItemNotify() override { return TRUE; }
    BOOL WantsSubItemNotify(int, UINT, LPARAM) override { return TRUE; }
    COLORREF GetItemBkColor(int item, UINT, LPARAM) override;
    CFont* GetItemFont(int item, UINT, LPARAM) override;
    COLORREF GetSubItemTextColor(int item, int subItem, UINT, LPARAM) override;
    BOOL WantsItemDraw(int item, UINT, LPARAM) override;
    BOOL OnCustomDrawItem(CDC* dc, int item, UINT state, LPARAM) override;
    BOOL OnEraseBkgnd(CDC* dc) override;

private:
    CFont m_bold;
};

// The list in report view beside the same items as icons.
class ListPanel : public QWidget {
public:
    explicit ListPanel(QWidget* parent = nullptr);

private:
    StripedList m_report;
    CListCtrl m_icons;
    CImageList m_large;
    CImageList m_small;
};

// Drawing through the device context and the anti-aliased surface, in an off-screen context.
class DrawingPanel : public QWidget {
public:
    explicit DrawingPanel(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* e) override;
};
