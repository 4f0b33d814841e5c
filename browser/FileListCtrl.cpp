/*
 * The browser's file list: the order and text of its cells, its view modes, its context menu and
 * its owner-drawn thumbnail cells. Free helpers at the top hold the logic that needs no control
 * (comparison, shortening and wrapping names, tooltip text, choice of menu); the CFileListCtrl
 * methods are hooks the base CThumbListCtrl calls, OnCompareItems for sorting, SetItemColumns for
 * cell text and, in thumbnail modes, the custom-draw hooks, where OnCustomDrawItem paints
 * highlight and frame and calls DrawPicture and DrawName. Create registers the control as
 * g_pFileList. OnFillStart disables the thumbnail-size slider until event receives the
 * preparing-complete message.
 */
#include "browser/FileListCtrl.h"

#include "appcore/ViewerApp.h"
#include "browser/SystemImageList.h"
#include "platform/docking/MenuResource.h"
#include "platform/gdi/Brush.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/GdiColor.h"
#include "platform/kit/qt/KitDraw.h"
#include "res/StringTable.h"

#include <QCursor>
#include <QMenu>


namespace {

// UTF-16 code units mapped so that comparing them orders like UTF-8 bytes (code points):
// surrogates (U+D800..DFFF) must come after U+E000..FFFF.
inline unsigned ByteOrderUnit(char16_t u)
{
    // Example: U+E000 maps to 0xD800 and U+D800 to 0xF800, so a surrogate unit, which begins a
    // character above U+FFFF, compares after every unit from U+E000 up, as its code point does.
    if (u >= 0xD800 && u < 0xE000)
        return u + 0x2000u;
    if (u >= 0xE000)
        return u - 0x800u;
    return u;
}

// Compares unit by unit in the mapped order; when one string is a prefix of the other, the shorter
// sorts first, e.g. "ab" before "abc".
int CompareBytewise(const QString& a, const QString& b)
{
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const unsigned x = ByteOrderUnit(a[i].unicode()), y = ByteOrderUnit(b[i].unicode());
        if (x != y)
            return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// -1, 0 or 1, the form the sort hooks return.
template <typename T> int Compare3(T a, T b)
{
    return a < b ? -1 : (a > b ? 1 : 0);
}

CRect ItemRect(const CListCtrl& list, int item, UINT part)
{
    RECT r{};
    list.GetItemRect(item, &r, part);
    return CRect(r);
}

// The thumbnail stretched into the rectangle; a cut record's picture is overlaid by a copy
// dithered with white, which shows it faded.
void DrawThumbnail(CDC* dc, const CxImage& thumb, const CRect& r, bool cut)
{
    // Without a painter nothing is drawn, not even the faded overlay.
    QPainter* painter = dc->GetPainter();
    if (!painter)
        return;
    Draw(*painter, thumb, r.left, r.top, r.Width(), r.Height());
    if (cut) {
        CBrush white(RGB(255, 255, 255));
        // The overlay bitmap is scaled to the target size so the dithered copy lines up with the
        // stretched thumbnail.
        const QImage picture = MakeBitmap(thumb).scaled(r.Width(), r.Height());
        dc->DrawState(CPoint(r.left, r.top), CSize(r.Width(), r.Height()), picture, DST_BITMAP | DSS_UNION, &white);
    }
}

// Builds a QMenu from a menu resource, recursing into popups; each command's QAction carries its
// id in data(), which OnContextMenu reads back.
void FillPopup(QMenu* menu, const QList<MenuItem>& items, CCmdTarget* root, bool framesDisabled)
{
    for (const MenuItem& entry : items) {
        if (entry.kind == MenuItem::Separator) {
            menu->addSeparator();
        } else if (entry.kind == MenuItem::Popup) {
            FillPopup(menu->addMenu(entry.text), entry.items, root, framesDisabled);
        } else {
            QAction* action = menu->addAction(entry.text);
            action->setData(entry.id);
            // Asks the command target's update handlers for the id; a state no handler set counts
            // as disabled through value_or(false).
            const CCmdUI ui = root ? UpdateCmdUI(root, UINT(entry.id)) : CCmdUI(UINT(entry.id));
            // Extract frames is also disabled for a single-frame picture, whatever its handler
            // says.
            action->setEnabled(ui.m_enabled.value_or(false)
                               && !(framesDisabled && UINT(entry.id) == ID_EXTRACT_FRAMES));
        }
    }
}

} // namespace

// Unknown columns compare equal. Resolution compares widths only, so 800x600 and 800x1200 tie;
// size compares as unsigned 64-bit.
int CompareFileItems(const CFileItem& a, const CFileItem& b, int column)
{
    switch (column) {
    case COL_NAME: return CompareBytewise(a.m_strName, b.m_strName);
    case COL_SIZE: return Compare3<std::uint64_t>(a.m_nSize, b.m_nSize);
    case COL_TYPE: return CompareBytewise(a.m_strType, b.m_strType);
    case COL_RESOLUTION: return Compare3(a.m_nWidth, b.m_nWidth);
    case COL_FRAMES: return Compare3(a.m_nFrames, b.m_nFrames);
    case COL_CREATED: return Compare3(a.m_tCreated, b.m_tCreated);
    default: return 0;
    }
}

// Inserts ".." before the last dot, then removes the name character just before the run of dots
// until the text fits. Example: "abcdefgh.jpg" becomes "abcdefgh...jpg"; last is 10, so index 6
// ('g') goes, giving "abcdefh...jpg", then 'f', and so on, the final name character always
// staying. The loop also ends once fewer than four characters precede the last dot, so "a.jpg"
// stays "a...jpg", and a name without a dot gets ".." in front and loses nothing.
QString ShortenCellName(const QString& name, int maxWidth, const std::function<int(const QString&)>& width)
{
    QString text = name;
    const qsizetype dot = text.lastIndexOf(QLatin1Char('.'));
    text.insert(dot < 0 ? 0 : dot, QStringLiteral(".."));
    for (;;) {
        const qsizetype last = text.lastIndexOf(QLatin1Char('.'));
        if (width(text) <= maxWidth || last - 4 < 0)
            break;
        text.remove(last - 4, 1);
    }
    return text;
}

// Inserts a space after every perLine characters, so word-breaking drawing can split a name
// without spaces; the step perLine + 1 skips the space just inserted. Example: "abcdefgh" with 3
// gives "abc def gh". A count below 1 leaves the name unchanged.
QString WrapCellName(const QString& name, int perLine)
{
    if (perLine < 1)
        return name;
    QString text = name;
    for (qsizetype at = perLine; at < text.size(); at += perLine + 1)
        text.insert(at, QLatin1Char(' '));
    return text;
}

// Both dimensions must be positive; otherwise resolution and frame count are shown blank.
bool HasPictureSize(const CFileItem& item)
{
    return item.m_nWidth > 0 && item.m_nHeight > 0;
}

// Five labelled lines; resolution and frames are blank for a record without a picture size, and
// the size is formatted with "MB".
QString FileTipText(const CFileItem& item)
{
    const bool picture = HasPictureSize(item);
    return QStringLiteral("File Name     : %1 \n").arg(item.m_strName)
         + QStringLiteral("Resolution    : %1 \n").arg(picture ? ResolutionText(item) + QStringLiteral(" bits") : QString())
         + QStringLiteral("File Size     : %1 \n").arg(FileSizeText(item.m_nSize, "MB"))
         + QStringLiteral("Frames        : %1 \n").arg(picture ? QString::number(item.m_nFrames) : QString())
         + QStringLiteral("Creation Date : %1 ").arg(item.m_strCreated);
}

// An empty selection picks the no-selection menu, a single folder anywhere in it picks the folder
// menu, and otherwise the file menu follows; null entries are skipped.
int ContextMenuFor(const std::vector<const CFileItem*>& selected)
{
    if (selected.empty())
        return IDR_MENU_NO_SELECTION;
    for (const CFileItem* item : selected)
        if (item && item->m_bFolder)
            return IDR_MENU_FOLDERS;
    return IDR_MENU_FILES;
}

CFileListCtrl::CFileListCtrl()
{
    // Font and pens are made once here and selected into the DC while drawing; m_penBorder draws
    // the 3-pixel white inner border of thumbnails.
    m_fontItem.CreateFont(-10, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, FF_SWISS, "Arial");
    m_penFocus.CreatePen(PS_DOT, 1, RGB(120, 120, 255));
    m_penFrame.CreatePen(PS_SOLID, 1, RGB(180, 180, 180));
    m_penBorder.CreatePen(PS_SOLID, 3, RGB(255, 255, 255));
}

CFileListCtrl::~CFileListCtrl() = default;

BOOL CFileListCtrl::Create(DWORD style, const RECT& rect, QWidget* parent, UINT id)
{
    if (!CThumbListCtrl::Create(style, rect, parent, id))
        return FALSE;
    // A new list starts in plain thumbnail mode, not detail thumbnails.
    m_bThumbMode = 1;
    m_bReportThumbs = 0;
    SetExtendedStyle(GetExtendedStyle() | LVS_EX_FULLROWSELECT);
    // Set only after creation succeeds, so a control whose creation failed is not registered.
    g_pFileList = this;
    return TRUE;
}

int CFileListCtrl::InitImageLists()
{
    CreateImageLists();
    SyncSystemImageLists();
    return 1;
}

CFont* CFileListCtrl::GetLabelFont()
{
    return &m_fontItem;
}

void CFileListCtrl::SetViewMode(int mode)
{
    // Modes outside VIEW_ICONS..VIEW_DETAILS_THUMBNAILS are ignored.
    if (mode < VIEW_ICONS || mode > VIEW_DETAILS_THUMBNAILS)
        return;
    const bool hadThumbnails = InThumbnailMode();
    m_bThumbMode = mode == VIEW_THUMBNAILS;
    m_bReportThumbs = mode == VIEW_DETAILS_THUMBNAILS;
    // Icon view takes SystemImageList(true) as its normal list, thumbnails the thumbnail list as
    // normal, detail thumbnails it as small, and every other mode SystemImageList(false) as small.
    switch (mode) {
    case VIEW_ICONS: SetImageList(&SystemImageList(true), LVSIL_NORMAL); break;
    case VIEW_THUMBNAILS: SetImageList(&ThumbImageList(), LVSIL_NORMAL); break;
    case VIEW_DETAILS_THUMBNAILS: SetImageList(&ThumbImageList(), LVSIL_SMALL); break;
    default: SetImageList(&SystemImageList(false), LVSIL_SMALL); break;
    }
    // Redraw is off while the style changes and items are rearranged, so the switch is painted
    // once.
    SetRedraw(FALSE);
    // The list style comes from the mode's low two bits.
    ModifyStyle(LVS_TYPEMASK, DWORD(mode & 3));
    Arrange();
    SetRedraw(TRUE);
    m_bThumbnails = InThumbnailMode() ? 1 : 0;
    // The thumbnail thread starts only when InThumbnailMode turns from false to true.
    if (!hadThumbnails && InThumbnailMode())
        StartThumbnailThread();
}

// The inverse of SetViewMode: the two thumbnail flags first, then the list style.
int CFileListCtrl::GetViewMode() const
{
    if (m_bReportThumbs)
        return VIEW_DETAILS_THUMBNAILS;
    if (m_bThumbMode)
        return VIEW_THUMBNAILS;
    return int(GetStyle() & LVS_TYPEMASK);
}

void CFileListCtrl::SetItemColumns(HWND, int index, CFileItem* item)
{
    if (!item)
        return;
    // Icons of new types are registered while records are made.
    SyncSystemImageLists();
    // Folders get no size; resolution and frames appear only for files with a picture size.
    const bool file = !item->m_bFolder;
    const bool picture = file && HasPictureSize(*item);
    SetItemText(index, COL_SIZE, file ? FileSizeText(item->m_nSize, "MBs") : QString());
    SetItemText(index, COL_TYPE, item->m_strType);
    SetItemText(index, COL_RESOLUTION, picture ? ResolutionText(*item) : QString());
    SetItemText(index, COL_FRAMES, picture ? QString::number(item->m_nFrames) : QString());
    SetItemText(index, COL_CREATED, item->m_strCreated);
}

BOOL CFileListCtrl::GetItemTipText(int index, QString* text)
{
    const CFileItem* item = GetRecord(index);
    // Tips appear only with the list-tooltip setting on, and only for files.
    if (!theApp.m_env.m_bListTooltips || !item || item->m_bFolder || !text)
        return FALSE;
    *text = FileTipText(*item);
    return TRUE;
}

// Title: the program title, " - ", then the full folder or, with the full-path setting off, its
// last component; e.g. "/home/u/pics" shows "pics", and "/", whose last component is empty, shows
// "/".
void CFileListCtrl::OnFillStart()
{
    const QString& folder = GetFolder();
    QString shown = folder;
    if (!theApp.m_env.m_bFullPathInTitle) {
        shown = folder.mid(folder.lastIndexOf(QLatin1Char('/')) + 1);
        if (shown.isEmpty())
            shown = folder;
    }
    emit TitleChanged(LoadStringRes(IDR_MAINFRAME) + QStringLiteral(" - ") + shown);
    // The slider stays disabled from the start of a fill until event receives the
    // preparing-complete message.
    emit ThumbSizeSliderEnabled(false);
}

void CFileListCtrl::UpdateCountStatus()
{
    // Status pane 1 shows the listing text while listing, else the count text with its %d
    // replaced, e.g. by 42.
    emit StatusTextChanged(1, IsListing() ? LoadStringRes(IDS_LISTING)
                                          : LoadStringRes(IDS_ITEM_COUNT).replace(QStringLiteral("%d"),
                                                                                   QString::number(GetItemCount())));
}

std::vector<const CFileItem*> CFileListCtrl::SelectedRecords() const
{
    std::vector<const CFileItem*> records;
    for (int i = GetNextItem(-1, LVNI_SELECTED); i >= 0; i = GetNextItem(i, LVNI_SELECTED))
        records.push_back(GetRecord(i));
    return records;
}

// Each item's data holds its record pointer; if either is null the pair compares equal.
int CFileListCtrl::OnCompareItems(LPARAM data1, LPARAM data2, int column)
{
    const auto* a = reinterpret_cast<const CFileItem*>(data1);
    const auto* b = reinterpret_cast<const CFileItem*>(data2);
    return a && b ? CompareFileItems(*a, *b, column) : 0;
}

BOOL CFileListCtrl::OnNotifyReflect(NMHDR* hdr, LRESULT* result)
{
    // Right-click is handled here and reported as handled; every other notification goes to the
    // base class.
    if (hdr->code == NM_RCLICK) {
        OnContextMenu(reinterpret_cast<const NMITEMACTIVATE*>(hdr));
        *result = 0;
        return TRUE;
    }
    return CThumbListCtrl::OnNotifyReflect(hdr, result);
}

void CFileListCtrl::OnContextMenu(const NMITEMACTIVATE*)
{
    const std::vector<const CFileItem*> selected = SelectedRecords();
    const int menuId = ContextMenuFor(selected);
    // The resource's first popup is shown; without one no menu appears.
    const std::optional<MenuItem> popup = SubMenu(LoadMenuResource(menuId), 0);
    if (!popup)
        return;
    // The panel owns the commands; the frame it is the client of asks their states.
    QWidget* panel = parentWidget();
    // Judged by the first selected record only; with no selection oneFrame is false.
    const bool oneFrame = menuId != IDR_MENU_NO_SELECTION && selected.front() && selected.front()->m_nFrames <= 1;
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("menu-%1").arg(menuId));
    FillPopup(&menu, popup->items, dynamic_cast<CCmdTarget*>(window()), oneFrame);
    const QAction* chosen = menu.exec(QCursor::pos());
    if (!chosen)
        return;
    // Add to basket is handled by the list itself; any other command is posted to the panel as
    // WM_COMMAND, and only when the panel is a command target.
    const UINT command = UINT(chosen->data().toInt());
    if (command == ID_ADD_TO_BASKET)
        AddSelectionToTray();
    else if (dynamic_cast<CCmdTarget*>(panel))
        PostMessage(panel, WM_COMMAND, WPARAM(command), 0);
}

void CFileListCtrl::AddSelectionToTray()
{
    // Does nothing while the basket pane or its list is missing.
    if (IImageBasket* basket = g_pImageBasketBar ? g_pImageBasketBar->GetPendingList() : nullptr)
        basket->AddItemCopies(SelectedRecords());
}

BOOL CFileListCtrl::OnEraseBkgnd(CDC* dc)
{
    const CRect client(viewport()->rect());
    dc->FillSolidRect(&client, RGB(250, 250, 250));
    return TRUE;
}

bool CFileListCtrl::event(QEvent* e)
{
    // The preparing-complete message re-enables the thumbnail-size slider and is consumed; other
    // events go to the base class.
    if (e->type() == CWndMessageEvent::Type() && static_cast<CWndMessageEvent*>(e)->message == MsgCompletePreparing()) {
        emit ThumbSizeSliderEnabled(true);
        return true;
    }
    return CThumbListCtrl::event(e);
}

// ---- Custom drawing -------------------------------------------------------------------------

BOOL CFileListCtrl::WantsControlDraw()
{
    // Control-level and item-level custom drawing happen only in a thumbnail mode; sub-item
    // notifications only in detail thumbnails.
    return InThumbnailMode();
}

BOOL CFileListCtrl::OnDrawControl(CDC* dc, CRect rect)
{
    // An empty list shows the listing or no-items text centred, 10 pixels below the top.
    if (GetItemCount() == 0) {
        rect.top += 10;
        dc->SetBkMode(TRANSPARENT);
        dc->DrawText(LoadStringRes(IsListing() ? IDS_LISTING : IDS_NO_ITEMS), &rect, DT_CENTER);
    }
    return FALSE;
}

BOOL CFileListCtrl::WantsItemNotify()
{
    return InThumbnailMode();
}

BOOL CFileListCtrl::WantsControlPostDraw()
{
    return FALSE;
}

CFont* CFileListCtrl::GetItemFont(int, UINT, LPARAM)
{
    return &m_fontItem;
}

BOOL CFileListCtrl::WantsItemDraw(int, UINT, LPARAM)
{
    return InThumbnailMode();
}

BOOL CFileListCtrl::WantsSubItemNotify(int, UINT, LPARAM)
{
    return m_bReportThumbs;
}

COLORREF CFileListCtrl::GetSubItemTextColor(int item, int subItem, UINT, LPARAM)
{
    // Alternates by the parity of item + subItem: even sums, e.g. item 0 in column 2, get RGB(255,
    // 255, 0), odd sums the default color.
    return (item + subItem) % 2 ? CLR_DEFAULT : RGB(255, 255, 0);
}

COLORREF CFileListCtrl::GetSubItemBkColor(int, int, UINT, LPARAM)
{
    return CLR_DEFAULT;
}

BOOL CFileListCtrl::OnCustomDrawItem(CDC* dc, int item, UINT, LPARAM lParam)
{
    const auto* record = reinterpret_cast<const CFileItem*>(lParam);
    const bool report = m_bReportThumbs;
    CRect cell = ItemRect(*this, item, LVIR_ICON);
    // The cell is g_nThumbWidth + 12 wide, centred in the icon rectangle; e.g. an icon rectangle
    // 140 wide and thumbnails 100 wide give a cell 112 wide starting 14 pixels in.
    const int cellWidth = g_nThumbWidth + 12;
    cell.left += (cell.Width() - cellWidth) / 2;
    cell.right = cell.left + cellWidth;
    const CRect label = ItemRect(*this, item, LVIR_LABEL);
    CRect highlight = cell;
    // In detail thumbnails the highlight runs from 2 pixels left of the cell to the right edge of
    // the last column, covering the row.
    if (report) {
        RECT last{};
        GetSubItemRect(item, GetColumnCount() - 1, LVIR_LABEL, last);
        highlight.left -= 2;
        highlight.right = last.right;
    }

    const bool selected = GetItemState(item, LVIS_SELECTED) != 0;
    // Inactive means not selected but marked by IsFocusLostSelected; it is filled with the
    // inactive caption color.
    const bool inactive = !selected && IsFocusLostSelected(item);
    if (selected)
        dc->FillSolidRect(&highlight, SelectionBandColor());
    else if (inactive)
        dc->FillSolidRect(&highlight, GetSysColor(COLOR_INACTIVECAPTION));

    dc->SetBkMode(TRANSPARENT);
    // The hollow brush makes Rectangle draw frames only; the old brush and pen are restored at the
    // end.
    CBrush* oldBrush = static_cast<CBrush*>(dc->SelectStockObject(HOLLOW_BRUSH));
    CPen* oldPen = dc->SelectObject(&m_penFrame);
    // The anchor item gets the dotted focus frame while nothing is selected; otherwise a frame is
    // drawn only with the picture-frame setting on.
    if (item == GetAnchor() && GetSelectedCount() == 0) {
        dc->SelectObject(&m_penFocus);
        dc->Rectangle(&cell);
    } else if (theApp.m_env.m_bThumbPictureFrame) {
        dc->Rectangle(&cell);
    }
    // Outside detail thumbnails THUMB_CAPTION pixels are kept for the resolution caption.
    if (record)
        DrawPicture(dc, cell, record, report ? 0 : THUMB_CAPTION);

    const COLORREF oldText = dc->SetTextColor(RGB(0, 0, 0));
    const bool highlighted = selected || inactive;
    // The band under the cell reaches at least to the label's bottom; DrawName can lengthen it for
    // a wrapped name.
    const int bandBottom = std::max(label.bottom, cell.bottom);
    if (highlighted && !report) {
        const CRect band(cell.left, cell.bottom, cell.right, bandBottom);
        dc->FillSolidRect(&band, selected ? SelectionBandColor() : GetSysColor(COLOR_INACTIVECAPTION));
    }
    if (selected)
        dc->SetTextColor(kSelectedCaptionColor);

    if (!report && record && !record->m_bFolder && HasPictureSize(*record)) {
        const QString caption = QStringLiteral("%1 x %2 x %3 b").arg(record->m_nWidth).arg(record->m_nHeight).arg(record->m_nBpp);
        // The caption, e.g. "800 x 600 x 24 b", goes in the cell's bottom THUMB_CAPTION pixels
        // only when it is narrower than the cell.
        if (dc->GetTextExtent(caption).cx < cell.Width()) {
            CRect area(cell.left, cell.bottom - THUMB_CAPTION, cell.right, cell.bottom);
            dc->DrawText(caption, &area, DT_CENTER | DT_SINGLELINE | DT_VCENTER);
        }
    }
    DrawName(dc, item, cell, label, bandBottom, highlighted);
    if (report) {
        // Detail thumbnails draw each further column's text centred at the thumbnail's height; a
        // column without a rectangle is skipped.
        for (int column = 1; column < GetColumnCount(); ++column) {
            RECT sub{};
            if (!GetSubItemRect(item, column, LVIR_LABEL, sub))
                continue;
            CRect area(sub.left, cell.top, sub.right, cell.bottom);
            dc->DrawText(GetItemText(item, column), &area, DT_CENTER | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
        }
    }
    dc->SetTextColor(oldText);
    dc->SelectObject(oldPen);
    if (oldBrush)
        dc->SelectObject(oldBrush);
    return TRUE;
}

void CFileListCtrl::DrawName(CDC* dc, int item, const CRect& cell, const CRect& label, int bandBottom, bool highlighted)
{
    const CFileItem* record = GetRecord(item);
    QString name = record ? record->m_strName : GetItemText(item, 0);
    const bool report = m_bReportThumbs;
    // Room is the label width in detail thumbnails and the cell width otherwise.
    const int room = report ? label.Width() : cell.Width();
    const auto width = [this](const QString& text) { return GetStringWidth(text); };
    // A name too wide is wrapped when highlighted, so all of it shows in the band, and shortened
    // with dots otherwise.
    if (width(name) > room) {
        if (highlighted) {
            TEXTMETRIC tm{};
            dc->GetTextMetrics(&tm);
            // Characters per line are the cell width over the average character width, e.g. 112 /
            // 6 = 18; a zero average gives 0, which leaves the name unwrapped.
            name = WrapCellName(name, tm.tmAveCharWidth > 0 ? int(cell.Width() / tm.tmAveCharWidth) : 0);
            if (!report) {
                CRect measured(cell.left, cell.bottom, cell.right, cell.bottom);
                // DT_CALCRECT only measures the wrapped name; the band then grows to its bottom
                // and is refilled, so the highlight covers every line.
                dc->DrawText(name, &measured, DT_CENTER | DT_WORDBREAK | DT_CALCRECT | DT_NOPREFIX);
                bandBottom = std::max(bandBottom, int(measured.bottom));
                const CRect band(cell.left, cell.bottom, cell.right, bandBottom);
                dc->FillSolidRect(&band, GetItemState(item, LVIS_SELECTED) ? SelectionBandColor()
                                                                           : GetSysColor(COLOR_INACTIVECAPTION));
            }
        } else {
            name = ShortenCellName(name, room, width);
        }
    }
    if (report) {
        CRect area(label.left, cell.top, label.right, cell.bottom);
        dc->DrawText(name, &area, DT_CENTER | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    } else {
        CRect area(cell.left, cell.bottom, cell.right, bandBottom);
        dc->DrawText(name, &area, DT_CENTER | DT_WORDBREAK | DT_NOPREFIX);
    }
}

void CFileListCtrl::DrawPicture(CDC* dc, const CRect& cell, const CFileItem* record, int caption)
{
    // Without a valid thumbnail the record's system icon, taken as 32 by 32, is centred in the
    // part of the cell below the caption height.
    if (!record->m_thumb.IsValid()) {
        SystemImageList(true).Draw(dc, record->m_nIcon,
                                   CPoint(cell.left + (cell.Width() - 32) / 2,
                                          cell.top + caption + (cell.Height() - caption - 32) / 2),
                                   ILD_TRANSPARENT);
        return;
    }
    int w = int(record->m_thumb.GetWidth()), h = int(record->m_thumb.GetHeight());
    // A thumbnail size stored in the record wins over the bitmap's own size when it is set and
    // differs.
    if ((record->m_nThumbWidth || record->m_nThumbHeight) && (record->m_nThumbWidth != w || record->m_nThumbHeight != h)) {
        w = record->m_nThumbWidth;
        h = record->m_nThumbHeight;
    }
    if (w <= 0 || h <= 0)
        return;
    int x = cell.left + (cell.Width() - w) / 2;
    // Centred horizontally, and vertically within the cell height less the caption.
    int y = cell.top + (cell.Height() - caption - h) / 2;
    // Too tall: scaled to the cell height less 12 and the caption, aspect kept, 6 pixels from the
    // top. Example: cell 112 high, caption 16, picture 150x200 gives fit 84 and width 150 * 84 /
    // 200 = 63. The 64-bit product keeps w * fit from overflowing.
    if (y < cell.top) {
        const int fit = cell.Height() - 12 - caption;
        w = int(std::int64_t(w) * fit / h);
        h = fit;
        y = cell.top + 6;
        x = cell.left + (cell.Width() - w) / 2;
    }
    // Then, if still too wide, scaled the same way to the cell width less 12, 6 pixels from the
    // left.
    if (x < cell.left && w > 0) {
        const int fit = cell.Width() - 12;
        h = int(std::int64_t(h) * fit / w);
        w = fit;
        x = cell.left + 6;
        y = cell.top + (cell.Height() - caption - h) / 2;
    }
    if (w <= 0 || h <= 0)
        return;
    DrawThumbnail(dc, record->m_thumb, CRect(x, y, x + w, y + h), record->m_bCut != 0);

    // The shadow needs more than 6 pixels between the picture and the cell bottom.
    const bool room = cell.bottom - y - h > 6;
    if (room && theApp.m_env.m_bThumbShadow)
        DrawItemShadow(dc, x, y, x + w, y + h, 8, 100, 70, COLORREF(-1));
    if (!record->m_bFolder && theApp.m_env.m_bThumbBorder) {
        // Files get a white 3-pixel border 2 pixels out (1 without room for the shadow) and a grey
        // frame one pixel outside it; folders get neither.
        const int inner = room ? 2 : 1;
        dc->SelectObject(&m_penBorder);
        dc->Rectangle(x - inner, y - inner, x + w + inner, y + h + inner);
        dc->SelectObject(&m_penFrame);
        dc->Rectangle(x - inner - 1, y - inner - 1, x + w + inner + 1, y + h + inner + 1);
    }
}
