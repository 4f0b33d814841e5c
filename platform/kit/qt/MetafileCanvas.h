#pragma once
// The drawing state of metafile playback, as the device context of the recording program
// kept it: object table, selected pen, brush and font, colours, text alignment, mapping mode,
// window and viewport, world transform, clip, current position and the save stack. The WMF
// and EMF players turn records into calls here; everything is drawn with one QPainter onto
// the picture.

#include "platform/gdi/GdiTypes.h"

#include <QBrush>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QPolygonF>
#include <QTransform>

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

// Object slots a metafile may use.
constexpr std::size_t kMaxMetafileObjects = 65536;

class MetafileCanvas {
public:
    struct Object {
        enum class Kind { Pen, Brush, Font, Other } kind = Kind::Other;
        QPen pen;
        QBrush brush;
        LOGFONT font{};
    };

    // WMF playback maps the window straight onto the picture (a metafile of that kind names
    // no device); EMF playback maps logical units to the recording device's pixels through
    // the mapping mode, and those onto the picture through `deviceToPicture`.
    MetafileCanvas(QPainter& painter, QSizeF picture, bool windowIsPicture, const QTransform& deviceToPicture = {});

    // --- Objects: created at an index (below kMaxMetafileObjects), selected, deleted ------
    void PutObject(std::size_t index, Object object);
    // The lowest free index, as WMF numbers its objects.
    std::size_t FreeObjectIndex() const;
    void SelectObject(std::size_t index);
    void SelectStockObject(DWORD stock);
    void DeleteObject(std::size_t index);

    static QPen MakePen(UINT style, double width, COLORREF color);
    static QBrush MakeBrush(UINT style, COLORREF color, int hatch);

    // --- State ------------------------------------------------------------------------
    void SetWindowOrg(QPointF p) { m_state.windowOrg = p; }
    void SetWindowExt(QSizeF s);
    void SetViewportOrg(QPointF p) { m_state.viewportOrg = p; }
    void SetViewportExt(QSizeF s);
    void SetMapMode(int mode) { m_state.mapMode = mode; }
    // mode: 1 reset, 2 multiply on the left, 3 multiply on the right, 4 set.
    void ModifyWorldTransform(const QTransform& t, int mode);
    void SetTextColor(COLORREF c) { m_state.textColor = c; }
    void SetBkColor(COLORREF c) { m_state.bkColor = c; }
    void SetBkMode(int mode) { m_state.bkMode = mode; }
    void SetTextAlign(UINT align) { m_state.textAlign = align; }
    void SetPolyFillMode(int mode) { m_state.fillRule = mode == WINDING ? Qt::WindingFill : Qt::OddEvenFill; }
    void IntersectClipRect(const QRectF& r);
    void ResetClip() { m_state.clip.reset(); }
    void SaveDC();
    // A negative level counts back from the newest saved state, a positive one is absolute.
    void RestoreDC(int level);

    // --- Drawing in logical units -----------------------------------------------------
    void MoveTo(QPointF p);
    void LineTo(QPointF p);
    void Rectangle(const QRectF& r);
    void RoundRect(const QRectF& r, QSizeF corner);
    void Ellipse(const QRectF& r);
    enum class ArcKind { Arc, Pie, Chord };
    void Arc(const QRectF& box, QPointF start, QPointF end, ArcKind kind);
    void Polygon(const QPolygonF& points);
    void Polyline(const QPolygonF& points);
    void PolyPolygon(const std::vector<QPolygonF>& polygons);
    // Bezier segments from the current position (`fromCurrent`) or from the first point.
    void PolyBezier(const QPolygonF& points, bool fromCurrent);
    void PolylineTo(const QPolygonF& points);
    void SetPixel(QPointF p, COLORREF c);
    // ETO_OPAQUE fills `box` with the background colour first; ETO_CLIPPED keeps the text in it.
    void Text(QPointF at, const QString& text, UINT options = 0, const QRectF& box = {});
    // Fills the rectangle with the brush or, for the whiteness and blackness operations, a colour.
    void PatternFill(const QRectF& r, DWORD rop);
    // Draws the source rectangle of the picture (rows counted from the top) into `dest`.
    void Image(const QRectF& dest, const QImage& image, const QRectF& source);

    // --- Paths ------------------------------------------------------------------------
    void BeginPath();
    void EndPath() { m_inPath = false; }
    void CloseFigure() { m_path.closeSubpath(); }
    void FillPath(bool stroke, bool fill);

    // The selected font, whose character set decides how WMF text bytes are read.
    const LOGFONT& Font() const { return m_state.font; }

private:
    struct State {
        QTransform world;
        QPointF windowOrg{0, 0};
        QSizeF windowExt{1, 1};
        QPointF viewportOrg{0, 0};
        QSizeF viewportExt{1, 1};
        int mapMode = 1;
        QPen pen;
        QBrush brush;
        LOGFONT font{};
        COLORREF textColor = 0;
        COLORREF bkColor = 0xFFFFFF;
        int bkMode = OPAQUE;
        UINT textAlign = 0;
        Qt::FillRule fillRule = Qt::OddEvenFill;
        QPointF current;
        std::optional<QPainterPath> clip;   // in picture pixels
    };

    QTransform PageTransform() const;
    // Sets the painter for drawing in logical units; false when nothing can show.
    bool Prepare();
    void Shape(const QPainterPath& path, bool fill);

    QPainter& m_painter;
    QSizeF m_picture;
    bool m_windowIsPicture;
    QTransform m_deviceToPicture;
    State m_state;
    std::vector<State> m_saved;
    // By index: a record may name any index below the cap, and only the objects made cost.
    std::map<std::size_t, Object> m_objects;
    // A bit an index, set while it holds an object: the lowest free index is found a word at a
    // time, however many objects a file makes and deletes.
    std::array<std::uint64_t, kMaxMetafileObjects / 64> m_taken{};
    bool m_inPath = false;
    QPainterPath m_path;
};
