/*
 * Draws antialiased shapes with AGG into an offscreen premultiplied BGRA buffer and lays the
 * buffer onto a target DC when End is called. Begin releases any earlier buffer, allocates a new
 * one in memory or on a mapped temporary file, and fills it with a colour or with the target's own
 * pixels. Drawing calls render at once: paths between BeginPath and EndPath, lines and ellipses
 * directly. Without a buffer, as for an empty area, drawing calls do nothing, and End copies the
 * result back and releases everything.
 */
#include "controls/AARender.h"

#include "platform/gdi/DC.h"

#include <agg_conv_dash.h>
#include <agg_conv_stroke.h>
#include <agg_ellipse.h>
#include <agg_gamma_functions.h>
#include <agg_path_storage.h>
#include <agg_pixfmt_rgba.h>
#include <agg_rasterizer_scanline_aa.h>
#include <agg_renderer_base.h>
#include <agg_renderer_scanline.h>
#include <agg_rendering_buffer.h>
#include <agg_rounded_rect.h>
#include <agg_scanline_u.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>

#include <atomic>
#include <cstring>
#include <new>

#include <sys/mman.h>
#include <unistd.h>

namespace {

// Shared by every renderer and read at each allocation, so SetMemoryLimit affects only buffers
// made after it; the default is 256 MiB.
std::atomic<std::size_t> g_memoryLimit{256u << 20};

using PixelFormat = agg::pixfmt_bgra32_pre;  // the byte order of Qt's premultiplied ARGB32
using BaseRenderer = agg::renderer_base<PixelFormat>;
using SolidRenderer = agg::renderer_scanline_aa_solid<BaseRenderer>;

agg::rgba8 ToAgg(DWORD word)
{
    // The word is read high byte to low as blue, green, red, alpha: 0x0000FF80 gives red 255 with
    // alpha 128, which premultiplies to red 128.
    agg::rgba8 c(static_cast<BYTE>(word >> 8), static_cast<BYTE>(word >> 16), static_cast<BYTE>(word >> 24),
                 static_cast<BYTE>(word));
    return c.premultiply();
}

agg::line_cap_e Cap(BYTE code)
{
    // Codes other than 1 and 2 fall back to a round cap.
    switch (code) {
    case 1: return agg::square_cap;
    case 2: return agg::butt_cap;
    default: return agg::round_cap;
    }
}

agg::line_join_e Join(BYTE code)
{
    // Codes other than 1 to 3 fall back to a round join.
    switch (code) {
    case 1: return agg::bevel_join;
    case 2: return agg::miter_join;
    case 3: return agg::miter_join_revert;
    default: return agg::round_join;
    }
}

} // namespace

// The pixel buffer and the rendering pipeline over it.
struct CAARender::Surface {
    BYTE* pixels = nullptr;
    std::size_t bytes = 0;
    std::unique_ptr<BYTE[]> memory;  // set for an in-memory buffer
    bool mapped = false;             // set for a buffer on a temporary file
    agg::rendering_buffer buffer;
    // Members are built in declaration order, so each renderer stage is bound to the one declared
    // before it; reordering these fields would bind to unbuilt objects.
    PixelFormat format{buffer};
    BaseRenderer base{format};
    SolidRenderer solid{base};
    agg::scanline_u8 scanline;
    agg::rasterizer_scanline_aa<> rasterizer;

    ~Surface()
    {
        if (mapped)
            munmap(pixels, bytes);
    }

    // A buffer of `bytes` in memory, or on an unlinked temporary file when it is above the
    // limit or memory refuses it.
    bool Allocate(std::size_t size)
    {
        bytes = size;
        if (size <= g_memoryLimit.load()) {
            // nothrow lets a refused allocation fall through to the file-backed buffer instead of
            // throwing.
            memory.reset(new (std::nothrow) BYTE[size]);
            if (memory) {
                pixels = memory.get();
                return true;
            }
        }
        const QString folder = QDir::tempPath();
        if (folder.isEmpty())
            return false;
        // mkstemp rewrites the XXXXXX in place, so the name must live in a writable buffer.
        QByteArray name = QFile::encodeName(folder + QStringLiteral("/AARenderXXXXXX"));
        const int fd = mkstemp(name.data());
        if (fd < 0)
            return false;
        // The file is unlinked at once: it has no name left, and its storage lasts only while it
        // is open or mapped.
        unlink(name.constData());
        void* map = MAP_FAILED;
        if (ftruncate(fd, static_cast<off_t>(size)) == 0)
            map = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        // The mapping stays valid after the descriptor is closed; munmap in the destructor frees
        // it.
        close(fd);
        if (map == MAP_FAILED)
            return false;
        pixels = static_cast<BYTE*>(map);
        mapped = true;
        return true;
    }

    void Attach(int width, int height)
    {
        // Rows are packed with no padding, top row first, as QImage expects over the same bytes.
        buffer.attach(pixels, static_cast<unsigned>(width), static_cast<unsigned>(height), width * 4);
        format.attach(buffer);
        base.attach(format);
        base.reset_clipping(true);
        // With no gamma, edge coverage is used unchanged as alpha.
        rasterizer.gamma(agg::gamma_none());
        rasterizer.reset();
    }

    template <class VertexSource>
    void Render(VertexSource& source, DWORD color, agg::filling_rule_e rule = agg::fill_non_zero)
    {
        // Reset before each shape, so one call renders only its own path and none left from an
        // earlier call.
        rasterizer.reset();
        rasterizer.filling_rule(rule);
        rasterizer.add_path(source);
        solid.color(ToAgg(color));
        agg::render_scanlines(rasterizer, scanline, solid);
    }
};

struct CAARender::PathState {
    agg::path_storage path;
    bool open = false;
    bool filled = false;
    bool stroked = false;
};

CAARender::CAARender() : m_path(std::make_unique<PathState>()) {}

CAARender::~CAARender()
{
    Release();
}

void CAARender::SetMemoryLimit(std::size_t bytes)
{
    g_memoryLimit = bytes;
}

void CAARender::SetPen(AARenderPen pen)
{
    m_pen = std::move(pen);
}

bool CAARender::Begin(HDC target, int x, int y, int width, int height, COLORREF color, bool fill)
{
    Release();
    m_target = target;
    m_x = x;
    m_y = y;
    m_width = width;
    m_height = height;
    // An empty area still counts as begun, but it gets no buffer, so drawing does nothing and End
    // succeeds without painting.
    if (width <= 0 || height <= 0) {
        m_begun = true;
        return true;
    }
    // Rows are addressed with a 32-bit stride.
    if (width > INT32_MAX / 4)
        return false;
    // For a 1000 x 800 area this is 3,200,000 bytes, well under the default limit, so the buffer
    // stays in memory.
    const std::size_t bytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
    auto surface = std::make_unique<Surface>();
    if (!surface->Allocate(bytes))
        return false;
    surface->Attach(width, height);

    QImage view(surface->pixels, width, height, width * 4, QImage::Format_ARGB32_Premultiplied);
    if (fill) {
        // The fill colour is fully opaque, so End covers the whole area.
        view.fill(QColor(GetRValue(color), GetGValue(color), GetBValue(color)));
    } else {
        view.fill(Qt::transparent);
        // Start from the target's pixels where they can be read.
        if (const QImage* image = target ? target->GetImage() : nullptr) {
            CPoint origin(x, y);
            // The target image is in device pixels, so the logical origin is mapped before copying
            // from it.
            target->LPtoDP(&origin);
            QPainter p(&view);
            // Source mode copies the target's pixels and alpha exactly, without blending them over
            // the transparent start.
            p.setCompositionMode(QPainter::CompositionMode_Source);
            p.drawImage(QPoint(0, 0), *image, QRect(origin.ToQPoint(), QSize(width, height)));
        }
    }
    m_surface = std::move(surface);
    m_begun = true;
    return true;
}

bool CAARender::End()
{
    // Without a Begin there is nothing to lay down.
    if (!m_begun)
        return false;
    if (m_surface && m_target) {
        if (QPainter* p = m_target->GetPainter()) {
            const QImage view(m_surface->pixels, m_width, m_height, m_width * 4, QImage::Format_ARGB32_Premultiplied);
            p->save();
            // An image target was copied in whole: copy back whole. Over a window the buffer
            // started transparent, so it is laid over what the window shows.
            p->setCompositionMode(m_target->GetImage() ? QPainter::CompositionMode_Source
                                                       : QPainter::CompositionMode_SourceOver);
            p->drawImage(QPoint(m_x, m_y), view);
            p->restore();
        }
    }
    Release();
    return true;
}

void CAARender::Release()
{
    m_surface.reset();
    // An open path is discarded too, so nothing carries over into the next Begin.
    m_path->path.remove_all();
    m_path->open = m_path->filled = m_path->stroked = false;
    m_begun = false;
}

bool CAARender::BeginPath()
{
    // A path left open without EndPath is thrown away.
    m_path->path.remove_all();
    m_path->open = true;
    m_path->filled = m_path->stroked = false;
    return true;
}

int CAARender::MoveTo(double x, double y)
{
    if (!m_path->open)
        return 0;
    m_path->path.move_to(x, y);
    // Returns the number of vertices so far; 0 means no path is open.
    return static_cast<int>(m_path->path.total_vertices());
}

int CAARender::LineTo(double x, double y)
{
    if (!m_path->open)
        return 0;
    m_path->path.line_to(x, y);
    return static_cast<int>(m_path->path.total_vertices());
}

void CAARender::ClosePolygon()
{
    if (m_path->open)
        m_path->path.close_polygon();
}

int CAARender::AddRoundRect(double x1, double y1, double x2, double y2, double radius)
{
    if (!m_path->open)
        return 0;
    agg::rounded_rect shape(x1, y1, x2, y2, radius);
    // Shrinks the radius so the corners fit the rectangle.
    shape.normalize_radius();
    m_path->path.join_path(shape);
    return static_cast<int>(m_path->path.total_vertices());
}

bool CAARender::FillPath(DWORD color, bool evenOdd)
{
    if (!m_path->open)
        return false;
    // Without a buffer the path still counts as filled, so EndPath will not fill it with the
    // background.
    if (m_surface)
        m_surface->Render(m_path->path, color, evenOdd ? agg::fill_even_odd : agg::fill_non_zero);
    m_path->filled = true;
    return true;
}

bool CAARender::StrokePath(DWORD color, double width)
{
    if (!m_path->open)
        return false;
    if (m_surface) {
        // Only width and join are set here; the cap stays the stroker's own.
        agg::conv_stroke<agg::path_storage> stroke(m_path->path);
        stroke.width(width);
        stroke.line_join(Join(m_pen.join));
        m_surface->Render(stroke, color);
    }
    m_path->stroked = true;
    return true;
}

bool CAARender::EndPath()
{
    if (!m_path->open)
        return false;
    // A path that was neither filled nor stroked is filled with the target's background colour
    // when it ends.
    if (!m_path->filled && !m_path->stroked && m_surface && m_target)
        m_surface->Render(m_path->path, AAColor(m_target->GetBkColor()));
    m_path->path.remove_all();
    m_path->open = false;
    return true;
}

void CAARender::DrawLine(double x1, double y1, double x2, double y2, double width, DWORD color)
{
    if (!m_surface)
        return;
    agg::path_storage line;
    line.move_to(x1, y1);
    line.line_to(x2, y2);
    // Dashes and gaps are paired by index; entries beyond the shorter list are ignored, and no
    // pairs means a solid line.
    const std::size_t pairs = std::min(m_pen.dashes.size(), m_pen.gaps.size());
    if (pairs > 0) {
        agg::conv_dash<agg::path_storage> dash(line);
        for (std::size_t i = 0; i < pairs; ++i)
            dash.add_dash(m_pen.dashes[i], m_pen.gaps[i]);
        // Offsets where along the dash pattern the line starts.
        dash.dash_start(m_pen.dashStart);
        agg::conv_stroke<agg::conv_dash<agg::path_storage>> stroke(dash);
        stroke.width(width);
        stroke.line_cap(Cap(m_pen.cap));
        stroke.line_join(Join(m_pen.join));
        m_surface->Render(stroke, color);
    } else {
        agg::conv_stroke<agg::path_storage> stroke(line);
        stroke.width(width);
        stroke.line_cap(Cap(m_pen.cap));
        stroke.line_join(Join(m_pen.join));
        m_surface->Render(stroke, color);
    }
}

void CAARender::DrawEllipse(double cx, double cy, double rx, double ry, double width, DWORD color, int steps)
{
    if (!m_surface)
        return;
    // A negative step count is passed on as 0.
    agg::ellipse outline(cx, cy, rx, ry, steps > 0 ? static_cast<unsigned>(steps) : 0);
    agg::conv_stroke<agg::ellipse> stroke(outline);
    stroke.width(width);
    m_surface->Render(stroke, color);
}
