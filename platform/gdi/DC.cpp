/*
 * Emulates a device context on a QPainter. m_state holds the selected pen, brush and font, the
 * colours, the window origin, the clip and the raster mode. ApplyAll pushes the parts the painter
 * uses onto it whenever a painter is attached, borrowed or restored. A context paints through its
 * own painter (from Attach, or from a bitmap selected into a memory context) or through one
 * borrowed from another context, which reapplies its own settings on Detach. With no device,
 * measurements use m_measureSize. SaveDC and RestoreDC keep a stack of whole states.
 */
#include "platform/gdi/DC.h"

#include "platform/gdi/GdiColor.h"

#include <QPagedPaintDevice>
#include <QPaintDevice>

#include <algorithm>
#include <cstdlib>

namespace {

// Maps the raster modes Qt supports; every other mode draws with ordinary source-over.
QPainter::CompositionMode Rop2Mode(int rop2)
{
    switch (rop2) {
    case R2_NOT: return QPainter::RasterOp_NotDestination;
    case R2_XORPEN: return QPainter::RasterOp_SourceXorDestination;
    case R2_NOTXORPEN: return QPainter::RasterOp_NotSourceXorDestination;
    case R2_MASKPEN: return QPainter::RasterOp_SourceAndDestination;
    case R2_MERGEPEN: return QPainter::RasterOp_SourceOrDestination;
    default: return QPainter::CompositionMode_SourceOver;
    }
}

} // namespace

CDC::CDC()
{
    // Starts with the stock black pen and white brush. The state also keeps their Qt forms and
    // object pointers so borrowing and RestoreDC can copy them directly.
    m_pen = static_cast<CPen*>(GetStockObject(BLACK_PEN));
    m_brush = static_cast<CBrush*>(GetStockObject(WHITE_BRUSH));
    m_state.pen = m_pen->ToQPen();
    m_state.brush = m_brush->ToQBrush();
    m_state.penObject = m_pen;
    m_state.brushObject = m_brush;
    // The font is made lazily (see FontMetrics) so contexts can exist without a font database.
}

CDC::~CDC()
{
    DeleteDC();
}

BOOL CDC::Attach(QPaintDevice* device)
{
    // Ends any earlier painter and hands a borrowed painter back before attaching the new device.
    Detach();
    if (!device)
        return FALSE;
    m_ownPainter = std::make_unique<QPainter>();
    // When begin fails, the context stays detached and returns FALSE.
    if (!m_ownPainter->begin(device)) {
        m_ownPainter.reset();
        return FALSE;
    }
    m_painter = m_ownPainter.get();
    m_device = device;
    // A paged device means printing.
    m_bPrinting = dynamic_cast<QPagedPaintDevice*>(device) ? TRUE : FALSE;
    ApplyAll();
    return TRUE;
}

void CDC::Detach()
{
    // Only the context's own painter is ended; a borrowed painter stays active for its lender.
    if (m_ownPainter && m_ownPainter->isActive())
        m_ownPainter->end();
    m_ownPainter.reset();
    m_painter = nullptr;
    m_device = nullptr;
    // This context may have changed the shared painter's transform, clip and composition, so the
    // lender reapplies its own.
    if (CDC* lender = std::exchange(m_lender, nullptr))
        lender->ApplyAll();
}

BOOL CDC::BorrowPainter(CDC* lender)
{
    Detach();
    if (!lender || !lender->Active())
        return FALSE;
    m_lender = lender;
    // Shares the lender's painter without owning it. The whole state is copied so drawing starts
    // as the lender left it.
    m_painter = lender->m_painter;
    m_device = lender->m_device;
    m_state = lender->m_state;
    m_pen = lender->m_pen;
    m_brush = lender->m_brush;
    m_font = lender->m_font;
    m_bPrinting = lender->m_bPrinting;
    ApplyAll();
    return TRUE;
}

BOOL CDC::CreateCompatibleDC(CDC* /*dc*/)
{
    Detach();
    // A memory context has no device until a bitmap is selected into it.
    m_isMemory = true;
    return TRUE;
}

BOOL CDC::DeleteDC()
{
    // The bitmap is released first so its back pointer is cleared before detaching.
    ReleaseBitmap();
    Detach();
    m_isMemory = false;
    return TRUE;
}

void CDC::ReleaseBitmap()
{
    if (!m_bitmap)
        return;
    Detach();
    // Clearing the back pointer keeps the bitmap's destructor from calling into this context.
    m_bitmap->m_pSelectedInto = nullptr;
    m_bitmap = nullptr;
}

QPainter* CDC::GetPainter()
{
    return Active() ? m_painter : nullptr;
}

QImage* CDC::GetImage()
{
    if (m_bitmap)
        return &m_bitmap->GetImage();
    // A QImage attached directly also exposes its pixels.
    if (m_device && m_device->devType() == QInternal::Image)
        return static_cast<QImage*>(m_device);
    return nullptr;
}

int CDC::GetDeviceCaps(int index) const
{
    const QPaintDevice* d = m_device;
    const QRect r = DeviceRect();
    switch (index) {
    case HORZRES: return r.width();
    case VERTRES: return r.height();
    // Falls back to 96 dpi when there is no device.
    case LOGPIXELSX: return d ? d->logicalDpiX() : 96;
    case LOGPIXELSY: return d ? d->logicalDpiY() : 96;
    // Without a device, millimetres are computed at 96 dpi: a width of 960 px gives MulDiv(960,
    // 254, 960) = 254 mm.
    case HORZSIZE: return d ? d->widthMM() : MulDiv(r.width(), 254, 960);
    case VERTSIZE: return d ? d->heightMM() : MulDiv(r.height(), 254, 960);
    case BITSPIXEL: return 32;
    case PLANES: return 1;
    case RASTERCAPS: return RC_BITBLT | RC_STRETCHBLT | RC_STRETCHDIB;
    case PHYSICALWIDTH:
    case PHYSICALHEIGHT:
    case PHYSICALOFFSETX:
    case PHYSICALOFFSETY: {
        if (const auto* paged = dynamic_cast<const QPagedPaintDevice*>(d)) {
            // Both page rectangles are in pixels at the horizontal dpi.
            const int dpi = d->logicalDpiX();
            const QRect full = paged->pageLayout().fullRectPixels(dpi);
            const QRect paint = paged->pageLayout().paintRectPixels(dpi);
            switch (index) {
            case PHYSICALWIDTH: return full.width();
            case PHYSICALHEIGHT: return full.height();
            // The offset is the margin between the paper edge and the printable area.
            case PHYSICALOFFSETX: return paint.left() - full.left();
            default: return paint.top() - full.top();
            }
        }
        // On other devices the physical page is the device rectangle, with zero offsets.
        return index == PHYSICALWIDTH ? r.width() : index == PHYSICALHEIGHT ? r.height() : 0;
    }
    default: return 0;
    }
}

QRect CDC::DeviceRect() const
{
    // The size comes from, in order of priority, a selected bitmap, the device, then the measure
    // size.
    if (m_bitmap)
        return m_bitmap->GetImage().rect();
    if (m_device)
        return QRect(0, 0, m_device->width(), m_device->height());
    return QRect(QPoint(0, 0), m_measureSize);
}

// ---- Objects ------------------------------------------------------------------------------

CPen* CDC::SelectObject(CPen* pen)
{
    // A pen that was never created is refused: the result is null and the current pen stays
    // selected.
    if (!pen || !pen->GetSafeHandle())
        return nullptr;
    CPen* old = m_pen;
    m_pen = pen;
    m_state.penObject = pen;
    m_state.pen = pen->ToQPen();
    m_state.penStyle = pen->Style();
    m_state.penWidth = pen->Width();
    m_state.penColor = pen->Color();
    return old;
}

CBrush* CDC::SelectObject(CBrush* brush)
{
    if (!brush || !brush->GetSafeHandle())
        return nullptr;
    CBrush* old = m_brush;
    m_brush = brush;
    m_state.brushObject = brush;
    m_state.brush = brush->ToQBrush();
    m_state.brushHatched = brush->IsHatched();
    return old;
}

CFont* CDC::SelectObject(CFont* font)
{
    if (!font || !font->GetSafeHandle())
        return nullptr;
    // The previous font may be the stock system font when none was selected.
    CFont* old = GetCurrentFont();
    m_font = font;
    m_state.fontObject = font;
    m_state.font = font->ToQFont();
    m_state.escapement = font->LogFont().lfEscapement;
    return old;
}

CBitmap* CDC::SelectObject(CBitmap* bitmap)
{
    // Only memory contexts take bitmaps, and only bitmaps with an image.
    if (!m_isMemory || !bitmap || bitmap->GetImage().isNull())
        return nullptr;
    // A bitmap can be selected into only one context at a time.
    if (bitmap->m_pSelectedInto && bitmap->m_pSelectedInto != this)
        return nullptr;
    CBitmap* old = m_bitmap;
    // Selecting the same bitmap again changes nothing.
    if (old == bitmap)
        return old;
    ReleaseBitmap();
    m_bitmap = bitmap;
    bitmap->m_pSelectedInto = this;
    m_ownPainter = std::make_unique<QPainter>();
    if (m_ownPainter->begin(&bitmap->GetImage())) {
        m_painter = m_ownPainter.get();
        m_device = &bitmap->GetImage();
        ApplyAll();
    } else {
        // If begin fails, the bitmap stays selected but the context has no painter to draw with.
        m_ownPainter.reset();
    }
    return old;
}

CFont* CDC::GetCurrentFont() const
{
    return m_font ? m_font : static_cast<CFont*>(GetStockObject(SYSTEM_FONT));
}

// Chooses the overload by the stock object's runtime type; any other kind of object returns null.
CGdiObject* CDC::SelectStockObject(int index)
{
    CGdiObject* object = GetStockObject(index);
    if (auto* pen = dynamic_cast<CPen*>(object))
        return SelectObject(pen);
    if (auto* brush = dynamic_cast<CBrush*>(object))
        return SelectObject(brush);
    if (auto* font = dynamic_cast<CFont*>(object))
        return SelectObject(font);
    return nullptr;
}

// ---- Attributes ---------------------------------------------------------------------------

COLORREF CDC::SetTextColor(COLORREF color)
{
    return std::exchange(m_state.textColor, color);
}

COLORREF CDC::SetBkColor(COLORREF color)
{
    return std::exchange(m_state.bkColor, color);
}

int CDC::SetBkMode(int mode)
{
    // An unknown mode returns 0 and keeps the current mode.
    if (mode != TRANSPARENT && mode != OPAQUE)
        return 0;
    return std::exchange(m_state.bkMode, mode);
}

int CDC::SetROP2(int mode)
{
    const int old = std::exchange(m_state.rop2, mode);
    // Composition is a painter setting, so it is applied at once.
    ApplyComposition();
    return old;
}

// ---- Coordinates --------------------------------------------------------------------------

CPoint CDC::SetWindowOrg(int x, int y)
{
    const CPoint old = m_state.windowOrg;
    m_state.windowOrg = CPoint(x, y);
    ApplyTransform();
    return old;
}

void CDC::LPtoDP(POINT* points, int count) const
{
    // The mapping is only a shift by the window origin: with origin (100, 50), logical (120, 60)
    // becomes device (20, 10).
    for (int i = 0; i < count; ++i) {
        points[i].x -= m_state.windowOrg.x;
        points[i].y -= m_state.windowOrg.y;
    }
}

void CDC::LPtoDP(RECT* rect) const
{
    // Treats the rectangle's two corners as two points.
    LPtoDP(reinterpret_cast<POINT*>(rect), 2);
}

void CDC::DPtoLP(POINT* points, int count) const
{
    for (int i = 0; i < count; ++i) {
        points[i].x += m_state.windowOrg.x;
        points[i].y += m_state.windowOrg.y;
    }
}

void CDC::DPtoLP(RECT* rect) const
{
    DPtoLP(reinterpret_cast<POINT*>(rect), 2);
}

void CDC::ApplyTransform()
{
    if (!Active())
        return;
    // The negative shift matches LPtoDP, so drawing at logical coordinates lands at their device
    // positions.
    m_painter->setWorldTransform(QTransform::fromTranslate(-m_state.windowOrg.x, -m_state.windowOrg.y));
}

void CDC::ApplyClip()
{
    if (!Active())
        return;
    if (!m_state.hasClip) {
        m_painter->setClipping(false);
        return;
    }
    // The clip is kept in device coordinates: set it with no transform in force.
    const QTransform t = m_painter->worldTransform();
    // The transform is removed while the clip is set and put back afterwards, so later drawing
    // keeps its origin.
    m_painter->resetTransform();
    m_painter->setClipRegion(m_state.clip);
    m_painter->setWorldTransform(t);
}

void CDC::ApplyComposition()
{
    if (Active())
        m_painter->setCompositionMode(Rop2Mode(m_state.rop2));
}

void CDC::ApplyAll()
{
    if (!Active())
        return;
    // Shapes are drawn without antialiasing and text with it.
    m_painter->setRenderHint(QPainter::Antialiasing, false);
    m_painter->setRenderHint(QPainter::TextAntialiasing, true);
    ApplyTransform();
    ApplyClip();
    ApplyComposition();
}

// ---- Clipping and saved states ------------------------------------------------------------

int CDC::GetClipBox(RECT* rect) const
{
    QRect box = DeviceRect();
    if (m_state.hasClip)
        box = box.intersected(m_state.clip.boundingRect());
    CRect r(box);
    if (box.isEmpty())
        r.SetRectEmpty();
    DPtoLP(&r);
    *rect = r;
    if (box.isEmpty())
        return NULLREGION;
    // A clip made of two separate rectangles gives COMPLEXREGION.
    return !m_state.hasClip || m_state.clip.rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

int CDC::IntersectClipRect(int left, int top, int right, int bottom)
{
    // The corners are normalised so reversed ones work, then converted to device coordinates
    // because the clip is kept in those.
    CRect r(NormalizedRect(left, top, right, bottom));
    LPtoDP(&r);
    // The first clip is just the rectangle; later calls intersect with the existing clip.
    m_state.clip = m_state.hasClip ? m_state.clip.intersected(r.ToQRect()) : QRegion(r.ToQRect());
    m_state.hasClip = true;
    ApplyClip();
    return m_state.clip.isEmpty() ? NULLREGION : m_state.clip.rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

int CDC::SelectClipRgn(CRgn* region, int mode)
{
    if (!region) {
        // A null region only removes the clip with RGN_COPY; any other mode returns ERROR and
        // leaves the clip as it was.
        if (mode != RGN_COPY)
            return ERROR;
        m_state.hasClip = false;
        m_state.clip = QRegion();
    } else {
        const QRegion r = region->ToQRegion();
        // With no clip, the combining modes start from the whole device rectangle.
        const QRegion current = m_state.hasClip ? m_state.clip : QRegion(DeviceRect());
        switch (mode) {
        case RGN_COPY: m_state.clip = r; break;
        case RGN_AND: m_state.clip = current.intersected(r); break;
        case RGN_OR: m_state.clip = current.united(r); break;
        case RGN_XOR: m_state.clip = current.xored(r); break;
        case RGN_DIFF: m_state.clip = current.subtracted(r); break;
        default: return ERROR;
        }
        m_state.hasClip = true;
    }
    ApplyClip();
    // With the clip removed, the whole surface counts as one simple region.
    if (!m_state.hasClip)
        return SIMPLEREGION;
    return m_state.clip.isEmpty() ? NULLREGION : m_state.clip.rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

BOOL CDC::PtVisible(int x, int y) const
{
    CPoint p(x, y);
    LPtoDP(&p);
    // A point outside the device rectangle is not visible even when there is no clip.
    if (!DeviceRect().contains(p.ToQPoint()))
        return FALSE;
    return !m_state.hasClip || m_state.clip.contains(p.ToQPoint()) ? TRUE : FALSE;
}

int CDC::SaveDC()
{
    m_saved.push_back(m_state);
    // The id is the 1-based depth of the stack.
    return static_cast<int>(m_saved.size());
}

BOOL CDC::RestoreDC(int saved)
{
    const int count = static_cast<int>(m_saved.size());
    // A positive value is a 1-based id; a negative one counts back from the top. With three saved
    // states, -1 gives index 2, and 1 gives index 0 and drops all three.
    const int index = saved < 0 ? count + saved : saved - 1;
    if (index < 0 || index >= count)
        return FALSE;
    m_state = m_saved[static_cast<size_t>(index)];
    // The restored entry and every entry above it are discarded.
    m_saved.resize(static_cast<size_t>(index));
    // The selected objects come back from the state, so the pointers match the restored Qt pen,
    // brush and font.
    m_pen = m_state.penObject;
    m_brush = m_state.brushObject;
    m_font = m_state.fontObject;
    ApplyAll();
    return TRUE;
}
