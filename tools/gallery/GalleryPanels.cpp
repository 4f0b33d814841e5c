/*
 * Builds the gallery's four demonstration panels. SliderPanel creates a slider and a dial as child
 * controls and turns the messages they send it into label text. BusyPanel gives its bar a
 * repeating timer. StripedList overrides the custom-draw callbacks to colour, embolden or fully
 * paint chosen rows, and ListPanel shows it in report view beside a plain icon list, both filled
 * from the same six sample entries. DrawingPanel repaints edges, text, a dotted outline and an
 * anti-aliased overlay into an off-screen context on every paint event.
 */
#include "tools/gallery/GalleryPanels.h"

#include "controls/AARender.h"
#include "controls/MemoryDC.h"
#include "platform/framework/WindowStyles.h"
#include "platform/gdi/GdiColor.h"
#include "platform/gdi/PaintDC.h"

#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPaintEvent>
#include <QPainter>
#include <QVBoxLayout>

// ---- Sliders ------------------------------------------------------------------------------

SliderPanel::SliderPanel(QWidget* parent)
    : QWidget(parent), m_sliderText(new QLabel(this)), m_dialText(new QLabel(this)), m_hoverText(new QLabel(this))
{
    // The slider runs from 10 to 100 and starts at 30. The labels are given matching start texts
    // because no message arrives until a control is moved.
    m_slider.Create(WS_CHILD | WS_VISIBLE, CRect(10, 10, 230, 32), this, 1);
    m_slider.SetRange(10, 100);
    m_slider.SetPos(30);
    // The dial's position is in hundredths of a degree: event() divides it by 100, so the starting
    // 4500 is shown as "dial: 45.00°".
    m_dial.Create(WS_CHILD | WS_VISIBLE, CRect(250, 6, 330, 86), this, 2);
    m_dial.SetMode(CFlatSliderCtrl::ModeDial);
    m_dial.SetPos(4500);
    m_sliderText->setGeometry(10, 40, 230, 20);
    m_dialText->setGeometry(10, 60, 230, 20);
    m_hoverText->setGeometry(10, 80, 230, 20);
    m_sliderText->setText(QStringLiteral("slider: 30"));
    m_dialText->setText(QStringLiteral("dial: 45.00°"));
    m_hoverText->setText(QStringLiteral("mouse: outside"));
    setMinimumSize(340, 100);
}

// Controls report to their parent as CWndMessageEvent. WM_HSCROLL is sent by both controls, so the
// sender is told apart by matching the window handle in lParam against m_dial; anything else is
// taken to be the slider. Handled messages return true, and every other event falls through to
// QWidget::event.
bool SliderPanel::event(QEvent* e)
{
    if (e->type() == CWndMessageEvent::Type()) {
        auto* m = static_cast<CWndMessageEvent*>(e);
        if (m->message == WM_HSCROLL) {
            // The position is packed in wParam, and the control's own helper unpacks it, so this
            // panel does not depend on how it is packed.
            const int pos = CFlatSliderCtrl::PositionFromHScroll(m->wParam);
            if (FromHandle(reinterpret_cast<HWND>(m->lParam)) == &m_dial)
                m_dialText->setText(QStringLiteral("dial: %1°").arg(pos / 100.0, 0, 'f', 2));
            else
                m_sliderText->setText(QStringLiteral("slider: %1").arg(pos));
            return true;
        }
        // A nonzero wParam selects the "over a control" text; zero selects "outside".
        if (m->message == CFlatSliderCtrl::ShowThumbSizeMessage()) {
            m_hoverText->setText(m->wParam ? QStringLiteral("mouse: over a control") : QStringLiteral("mouse: outside"));
            return true;
        }
    }
    return QWidget::event(e);
}

// ---- Busy bar -----------------------------------------------------------------------------

BusyPanel::BusyPanel(QWidget* parent) : QWidget(parent)
{
    // m_bar is a member rather than a heap child, so it is parented with setParent. The timer is
    // set on the bar itself, with the bar's own id, every 40 ms, so the panel never handles the
    // ticks.
    m_bar.setParent(this);
    m_bar.setGeometry(10, 10, 200, 12);
    SetTimer(&m_bar, CBusyProgressCtrl::kTimerId, 40);
    setMinimumSize(220, 32);
}

// ---- Lists --------------------------------------------------------------------------------

StripedList::StripedList()
{
    // The bold font is the interface font with only its weight changed. It is owned by the list,
    // so the pointer GetItemFont returns stays valid as long as the list does.
    LOGFONT lf = InterfaceLogFont();
    lf.lfWeight = FW_BOLD;
    m_bold.CreateFontIndirect(&lf);
}

COLORREF StripedList::GetItemBkColor(int item, UINT, LPARAM)
{
    // Odd rows get a light blue background, and even rows return CLR_DEFAULT so they keep the
    // list's own. For example, row 1 is blue and row 2 is default.
    return item % 2 ? RGB(235, 242, 252) : CLR_DEFAULT;
}

CFont* StripedList::GetItemFont(int item, UINT, LPARAM)
{
    // Only row 0 is bold. nullptr leaves every other row in the list's font.
    return item == 0 ? &m_bold : nullptr;
}

COLORREF StripedList::GetSubItemTextColor(int, int subItem, UINT, LPARAM)
{
    // Column 1 gets green text in every row; other columns keep the default colour.
    return subItem == 1 ? RGB(30, 120, 30) : CLR_DEFAULT;
}

// Only row 3 is handed to OnCustomDrawItem. Rows are counted after sorting, so the entry painted
// this way is whichever one sorts into that position.
BOOL StripedList::WantsItemDraw(int item, UINT, LPARAM)
{
    return item == 3;
}

// Fills the whole row bounds, deflates 6 pixels on each side as a text margin, and draws column
// 0's text with a suffix. Returning TRUE reports that the row has been drawn.
BOOL StripedList::OnCustomDrawItem(CDC* dc, int item, UINT, LPARAM)
{
    CRect row;
    GetItemRect(item, &row, LVIR_BOUNDS);
    dc->FillSolidRect(&row, RGB(255, 244, 214));
    dc->SetTextColor(RGB(160, 80, 0));
    row.DeflateRect(6, 0);
    dc->DrawText(GetItemText(item, 0) + QStringLiteral("  (drawn by the item hook)"), &row,
                 DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    return TRUE;
}

BOOL StripedList::OnEraseBkgnd(CDC* dc)
{
    return CListCtrl::OnEraseBkgnd(dc);
}

namespace {

QImage Swatch(int size, QColor colour)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(colour);
    p.setPen(colour.darker(150));
    p.drawRoundedRect(QRectF(1.5, 1.5, size - 3, size - 3), size / 6.0, size / 6.0);
    return image;
}

// Names and colours are paired by index. There are six of each, which matches the loop count of 6
// in ListPanel.
const char* const kNames[] = {"风景.jpg", "人像.png", "holiday-2024.jpg", "scan 0001.tif", "logo.gif", "夜景 长曝光.jpg"};
const QColor kColours[] = {QColor(70, 140, 210), QColor(220, 120, 80), QColor(90, 170, 90),
                           QColor(160, 110, 200), QColor(230, 190, 60), QColor(60, 60, 120)};

} // namespace

// The swatches are added in kColours order, so image index i goes with kNames[i] in both lists.
// Each report row shows a size of (i+1)*137 KB (137 for i=0, 822 for i=5) and a type that is the
// text after the last dot, uppercased: "scan 0001.tif" gives "TIF".
ListPanel::ListPanel(QWidget* parent) : QWidget(parent)
{
    m_large.Create(32, 32, ILC_COLOR32, 6, 1);
    m_small.Create(16, 16, ILC_COLOR32, 6, 1);
    for (const QColor& c : kColours) {
        m_large.Add(Swatch(32, c));
        m_small.Add(Swatch(16, c));
    }
    m_report.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SHOWSELALWAYS, CRect(0, 0, 330, 150), this, 10);
    m_report.SetExtendedStyle(LVS_EX_FULLROWSELECT);
    m_report.SetImageList(&m_small, LVSIL_SMALL);
    m_report.InsertColumn(0, QStringLiteral("FileName"), LVCFMT_LEFT, 170);
    m_report.InsertColumn(1, QStringLiteral("Size"), LVCFMT_RIGHT, 70);
    m_report.InsertColumn(2, QStringLiteral("Type"), LVCFMT_LEFT, 80);
    m_icons.Create(WS_CHILD | WS_VISIBLE | LVS_ICON | LVS_SHOWSELALWAYS, CRect(0, 0, 330, 190), this, 11);
    m_icons.SetImageList(&m_large, LVSIL_NORMAL);
    for (int i = 0; i < 6; ++i) {
        const QString name = QString::fromUtf8(kNames[i]);
        m_report.InsertItem(i, name, i);
        m_report.SetItemText(i, 1, QStringLiteral("%1 KB").arg((i + 1) * 137));
        m_report.SetItemText(i, 2, name.section(u'.', -1).toUpper());
        m_icons.InsertItem(i, name, i);
    }
    // Selection is set by row before the report is sorted on column 0. The striping, bold row and
    // hook row all follow row positions after sorting.
    m_report.SetItemState(2, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    m_icons.SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
    m_report.Sort(0, TRUE);
    // The Create rectangles only give starting sizes. The layout then places the report above the
    // icon list and manages their geometry.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(&m_report);
    layout->addWidget(&m_icons);
    setMinimumSize(340, 360);
}

// ---- Drawing ------------------------------------------------------------------------------

DrawingPanel::DrawingPanel(QWidget* parent) : QWidget(parent)
{
    setMinimumSize(340, 230);
}

// Everything is drawn into a memory context wrapped around the paint context for the event's
// region. The whole client area is filled with the button-face colour first, so later drawing sits
// on that colour.
void DrawingPanel::paintEvent(QPaintEvent* e)
{
    CPaintDC paint(this, e->region());
    CMemoryDC dc(&paint);
    const CRect client(rect());
    dc.FillSolidRect(&client, GetSysColor(COLOR_BTNFACE));

    // Edges and frames.
    CRect raised(10, 10, 90, 50), sunken(100, 10, 180, 50), etched(190, 10, 270, 50);
    dc.DrawEdge(&raised, EDGE_RAISED, BF_RECT);
    dc.DrawEdge(&sunken, EDGE_SUNKEN, BF_RECT | BF_MIDDLE);
    dc.DrawEdge(&etched, EDGE_ETCHED, BF_RECT);
    // Draws a 50 by 40 frame with a white top-left and a dark grey bottom-right.
    dc.Draw3dRect(280, 10, 50, 40, RGB(255, 255, 255), RGB(90, 90, 90));

    // Text: word break and centring, the disabled look, a focus frame.
    dc.SetBkMode(TRANSPARENT);
    // The 160 by 60 box is filled white before the centred, word-wrapped text goes on it, and the
    // focus frame is drawn on the box's border.
    CRect text(10, 60, 170, 120);
    CBrush white(RGB(255, 255, 255));
    dc.FillRect(&text, &white);
    dc.DrawText(QStringLiteral("文字按词换行并居中 — words wrap and centre"), &text, DT_CENTER | DT_WORDBREAK);
    dc.DrawFocusRect(&text);
    dc.DrawState(CPoint(10, 128), CSize(0, 0), QStringLiteral("禁用的文字 disabled"), DST_TEXT | DSS_DISABLED);

    // Thin pens keep the system's rules: a dotted pen steps pixel by pixel.
    CPen dotted(PS_DOT, 1, RGB(120, 120, 255));
    // The old pen is kept and selected back afterwards, so the context does not hold the local
    // dotted pen once that pen is destroyed. The null brush makes Rectangle draw only the outline.
    CPen* old = dc.SelectObject(&dotted);
    dc.SelectStockObject(NULL_BRUSH);
    dc.Rectangle(10, 150, 170, 220);
    dc.SelectObject(old);

    // The anti-aliased surface: a crop frame (even-odd, translucent green) over a picture.
    const CRect picture(180, 60, 330, 220);
    // The gradient is painted only when the memory context gives out a painter. It runs diagonally
    // from the picture's top-left corner to its bottom-right corner.
    if (QPainter* p = dc.GetPainter()) {
        QLinearGradient g(picture.left, picture.top, picture.right, picture.bottom);
        g.setColorAt(0, QColor(40, 90, 160));
        g.setColorAt(1, QColor(240, 200, 120));
        p->fillRect(picture.ToQRect(), g);
    }
    CAARender aa;
    // Coordinates after Begin are relative to the picture's corner. The path holds two closed
    // rectangles: the whole picture, and an inner 90 by 110 one from (30.5, 25.5). Filling them
    // even-odd leaves the inner one uncovered, so only the band between them is tinted green at
    // alpha 110. The ellipse and the red line are drawn after the path has ended. If Begin fails,
    // none of this overlay is drawn.
    if (aa.Begin(dc.GetSafeHdc(), picture.left, picture.top, picture.Width(), picture.Height(), 0, false)) {
        aa.BeginPath();
        aa.MoveTo(0, 0);
        aa.LineTo(picture.Width(), 0);
        aa.LineTo(picture.Width(), picture.Height());
        aa.LineTo(0, picture.Height());
        aa.ClosePolygon();
        aa.MoveTo(30.5, 25.5);
        aa.LineTo(120.5, 25.5);
        aa.LineTo(120.5, 135.5);
        aa.LineTo(30.5, 135.5);
        aa.ClosePolygon();
        aa.FillPath(AAColor(RGB(0, 160, 0), 110), true);
        aa.EndPath();
        aa.DrawEllipse(75.5, 80.5, 30, 30, 1.5, AAColor(RGB(255, 255, 255)), 50);
        aa.DrawLine(75.5, 80.5, 100.5, 60.5, 2.0, AAColor(RGB(200, 0, 0)));
        aa.End();
    }
}
