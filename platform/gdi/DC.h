#pragma once
// The device context: drawing with the system's rules over a QPainter. One-pixel lines leave
// out their end pixel and step their dash styles pixel by pixel; Rectangle and Ellipse cover
// the columns left .. right - 1 and the rows top .. bottom - 1; raster operations, background
// mode and colour, text alignment, window and viewport origins, clipping in device
// coordinates and paths behave as drawing code written for that system expects.
//
// A context draws on a paint device (an image, a widget inside its paint event, a printer),
// on the bitmap selected into it (a memory context), or on nothing: a context without a
// device measures text but draws nothing.

#include "platform/gdi/Bitmap.h"
#include "platform/gdi/Brush.h"
#include "platform/gdi/Font.h"
#include "platform/gdi/GdiTypes.h"
#include "platform/gdi/Pen.h"
#include "platform/gdi/Rect.h"
#include "platform/gdi/Rgn.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QString>

#include <memory>
#include <vector>

class QPaintDevice;

// GetDeviceCaps indices.
constexpr int HORZSIZE = 4;
constexpr int VERTSIZE = 6;
constexpr int HORZRES = 8;
constexpr int VERTRES = 10;
constexpr int BITSPIXEL = 12;
constexpr int PLANES = 14;
constexpr int RASTERCAPS = 38;
constexpr int LOGPIXELSX = 88;
constexpr int LOGPIXELSY = 90;
constexpr int PHYSICALWIDTH = 110;
constexpr int PHYSICALHEIGHT = 111;
constexpr int PHYSICALOFFSETX = 112;
constexpr int PHYSICALOFFSETY = 113;
constexpr int RC_BITBLT = 0x0001;
constexpr int RC_STRETCHBLT = 0x0800;
constexpr int RC_STRETCHDIB = 0x2000;

class CDC {
public:
    CDC();
    virtual ~CDC();
    CDC(const CDC&) = delete;
    CDC& operator=(const CDC&) = delete;

    // ---- What the context draws on -------------------------------------------------------
    // Starts drawing on the device; FALSE when Qt cannot paint on it now.
    BOOL Attach(QPaintDevice* device);
    // Ends drawing on the attached device and forgets it.
    void Detach();
    // A memory context: draws on the bitmap selected into it.
    BOOL CreateCompatibleDC(CDC* dc);
    BOOL DeleteDC();
    HDC GetSafeHdc() { return this; }
    static CDC* FromHandle(HDC hdc) { return hdc; }
    // The painter with this context's state, or null when there is nothing to draw on.
    QPainter* GetPainter();
    // The pixels drawn on, when the context draws into an image; null otherwise.
    QImage* GetImage();
    BOOL IsPrinting() const { return m_bPrinting; }
    // Non-zero for a printer context (set on attaching a paged device; callers may set it).
    BOOL m_bPrinting = FALSE;
    int GetDeviceCaps(int index) const;

    // ---- Objects --------------------------------------------------------------------------
    // Each returns the object selected before.
    CPen* SelectObject(CPen* pen);
    CBrush* SelectObject(CBrush* brush);
    CFont* SelectObject(CFont* font);
    CBitmap* SelectObject(CBitmap* bitmap);
    CGdiObject* SelectStockObject(int index);
    CBrush* GetCurrentBrush() const { return m_brush; }
    CFont* GetCurrentFont() const;
    CBitmap* GetCurrentBitmap() const { return m_bitmap; }

    // ---- Attributes -----------------------------------------------------------------------
    COLORREF SetTextColor(COLORREF color);
    COLORREF SetBkColor(COLORREF color);
    COLORREF GetBkColor() const { return m_state.bkColor; }
    int SetBkMode(int mode);
    int SetROP2(int mode);

    // ---- Coordinates ----------------------------------------------------------------------
    CPoint SetWindowOrg(int x, int y);
    void LPtoDP(POINT* points, int count = 1) const;
    void LPtoDP(RECT* rect) const;
    void DPtoLP(POINT* points, int count = 1) const;
    void DPtoLP(RECT* rect) const;

    // ---- Clipping and saved states --------------------------------------------------------
    // The smallest rectangle around what can be drawn, in logical coordinates.
    int GetClipBox(RECT* rect) const;
    int IntersectClipRect(int left, int top, int right, int bottom);
    int IntersectClipRect(const RECT* rect) { return IntersectClipRect(rect->left, rect->top, rect->right, rect->bottom); }
    // The region is in device coordinates; null with RGN_COPY removes the clip region.
    int SelectClipRgn(CRgn* region, int mode = RGN_COPY);
    BOOL PtVisible(int x, int y) const;
    int SaveDC();
    // A positive number restores that saved state, -1 the last one.
    BOOL RestoreDC(int saved);

    // ---- Lines and shapes -----------------------------------------------------------------
    CPoint MoveTo(int x, int y);
    BOOL LineTo(int x, int y);
    BOOL Polyline(const POINT* points, int count);
    BOOL Rectangle(int left, int top, int right, int bottom);
    BOOL Rectangle(const RECT* rect) { return Rectangle(rect->left, rect->top, rect->right, rect->bottom); }
    BOOL Ellipse(int left, int top, int right, int bottom);
    void FillRect(const RECT* rect, CBrush* brush);
    // Fills with the colour, which also becomes the background colour.
    void FillSolidRect(const RECT* rect, COLORREF color);
    void FillSolidRect(int x, int y, int cx, int cy, COLORREF color);
    // One-pixel frame with the brush.
    void FrameRect(const RECT* rect, CBrush* brush);
    // Top and left edges in the first colour, right and bottom in the second, one pixel wide.
    void Draw3dRect(const RECT* rect, COLORREF topLeft, COLORREF bottomRight);
    void Draw3dRect(int x, int y, int cx, int cy, COLORREF topLeft, COLORREF bottomRight);
    // Raised, sunken, etched or bumped edges from the system colours; BF_ADJUST shrinks the
    // rectangle to what lies inside the edges.
    BOOL DrawEdge(RECT* rect, UINT edge, UINT flags);
    // Every other pixel of the rectangle's frame inverted: drawn twice it vanishes.
    void DrawFocusRect(const RECT* rect);
    COLORREF SetPixel(int x, int y, COLORREF color);
    // CLR_INVALID when the point cannot be read.
    COLORREF GetPixel(int x, int y) const;

    // ---- Text -----------------------------------------------------------------------------
    BOOL TextOut(int x, int y, const QString& text);
    // Lays out and draws the text in the rectangle by the DT_ format; with DT_CALCRECT only
    // measures and widens or narrows the rectangle to the text. Returns the text's height
    // (with DT_VCENTER or DT_BOTTOM, the distance from the top to the text's bottom).
    int DrawText(const QString& text, RECT* rect, UINT format);
    int DrawText(const QString& text, const RECT* rect, UINT format);
    CSize GetTextExtent(const QString& text) const;
    BOOL GetTextMetrics(TEXTMETRIC* metrics) const;
    QFontMetrics FontMetrics() const;

    // ---- State drawing --------------------------------------------------------------------
    // Draws text (DST_TEXT or DST_PREFIXTEXT) in the state of flags: DSS_DISABLED embosses
    // it in the highlight and shadow colours; DSS_UNION dithers it with the brush.
    BOOL DrawState(CPoint pt, CSize size, const QString& text, UINT flags, BOOL prefixText = FALSE, int length = -1,
                   CBrush* brush = nullptr);
    // Draws a picture in the state of flags. For DSS_DISABLED the picture's shape is every
    // pixel that is not white; DSS_UNION leaves every other pixel in the brush's colour
    // (white without a brush). A zero size takes the picture's own.
    BOOL DrawState(CPoint pt, CSize size, const QImage& image, UINT flags, CBrush* brush = nullptr);

    // ---- Pictures -------------------------------------------------------------------------
    BOOL BitBlt(int x, int y, int width, int height, CDC* src, int xSrc, int ySrc, DWORD rop);
    // Negative widths or heights mirror the picture.
    BOOL StretchBlt(int x, int y, int width, int height, CDC* src, int xSrc, int ySrc, int srcWidth, int srcHeight,
                    DWORD rop);
    BOOL PatBlt(int x, int y, int width, int height, DWORD rop);
    // Draws a Qt image scaled into the rectangle, without smoothing.
    BOOL DrawImage(const RECT* rect, const QImage& image);

    // ---- Paths ----------------------------------------------------------------------------
    BOOL BeginPath();
    BOOL EndPath();
    BOOL AbortPath();
    BOOL CloseFigure();
    BOOL FillPath();
    BOOL StrokeAndFillPath();

protected:
    // The area a context without a device reports as its clip box.
    void SetMeasureSize(QSize size) { m_measureSize = size; }
    // Draws through another context's painter, starting from that context's state (objects,
    // colours, origins, clip); Detach gives the painter back with the lender's state.
    BOOL BorrowPainter(CDC* lender);

private:
    friend class CBitmap;
    struct State {
        QPen pen;
        int penStyle = PS_SOLID;
        int penWidth = 1;
        COLORREF penColor = 0;
        QBrush brush;
        bool brushHatched = false;
        QFont font;
        LONG escapement = 0;
        COLORREF textColor = 0;
        COLORREF bkColor = RGB(255, 255, 255);
        int bkMode = OPAQUE;
        int rop2 = R2_COPYPEN;
        CPoint windowOrg;
        CPoint position;
        bool hasClip = false;
        QRegion clip;  // device coordinates
        CPen* penObject = nullptr;
        CBrush* brushObject = nullptr;
        CFont* fontObject = nullptr;
    };

    void ReleaseBitmap();
    // The painter's device changed (attach, bitmap selection): applies the whole state.
    void ApplyAll();
    bool Active() const { return m_painter && m_painter->isActive(); }
    QRect DeviceRect() const;
    void ApplyTransform();
    void ApplyClip();
    void ApplyComposition();
    bool PenIsThin() const;
    // Draws a one-pixel polyline pixel by pixel, each segment without its end pixel.
    void ThinPolyline(const QPoint* points, int count, bool closed);
    void StrokeWide(const QPainterPath& path);
    void FillWithBrush(const QPainterPath& path, const QBrush& brush, bool hatched);
    void FillDeviceRect(const QRect& logical, const QColor& color);
    void DrawTextLine(int x, int baseline, const QString& text, int underlineIndex);
    void BlitImage(const QRect& dst, const QImage& src, const QRect& srcRect, DWORD rop, bool mirrorX, bool mirrorY);
    const QFont& CurrentFont() const;
    void BeginText();
    BOOL DrawStatePicture(CPoint pt, QImage picture, UINT flags, CBrush* brush, bool shapeByAlpha);

    QPainter* m_painter = nullptr;  // the painter in use: our own or a lender's
    std::unique_ptr<QPainter> m_ownPainter;
    CDC* m_lender = nullptr;
    QPaintDevice* m_device = nullptr;
    bool m_isMemory = false;
    CBitmap* m_bitmap = nullptr;
    CPen* m_pen = nullptr;
    CBrush* m_brush = nullptr;
    CFont* m_font = nullptr;
    State m_state;
    std::vector<State> m_saved;
    QPainterPath m_path;
    bool m_pathOpen = false;
    bool m_pathReady = false;
    QSize m_measureSize;
};
