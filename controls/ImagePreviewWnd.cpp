/*
 * Implements the preview window. LoadFile starts a worker running LoadProc, which probes the
 * file's size, picks a reduction factor for the client size captured at start, decodes the picture
 * and, for multi-frame files, the further frames, and posts each report through the outbox of the
 * moment. The event handler turns WM_PREVIEW_LOADED into OnLoaded, which shows the first frame
 * through ShowOwn and starts the animation timer once the frames arrive. Painting fits the
 * displayed picture with PreviewPictureRect. In rotation mode the mouse handlers turn m_fAngle
 * around the centre of the first picture rectangle painted. Resizing restarts the load when a
 * larger window calls for a finer decode.
 */
#include "controls/ImagePreviewWnd.h"

#include "controls/MemoryDC.h"
#include "imaging/ImageEx.h"
#include "platform/framework/PlainMessageBox.h"
#include "platform/framework/WindowStyles.h"
#include "platform/gdi/GdiTypes.h"
#include "platform/gdi/PaintDC.h"
#include "platform/gdi/Pen.h"
#include "platform/kit/qt/KitDraw.h"

#include <QMouseEvent>

#include <algorithm>
#include <cmath>

namespace {

// The loader has queued a report for the window.
constexpr UINT WM_PREVIEW_LOADED = WM_APP + 0x121;
// Side of the square box the picture is fitted into in rotation mode, centred in the client
// whatever the client's size.
constexpr int kRotateBox = 320;
constexpr int kHandleRadius = 5;
constexpr int kMinFrameDelay = 15;  // hundredths of a second
// The frames of one file are kept in memory together; a file with more than this many bytes
// of frames animates through those that fit.
constexpr std::uint64_t kFrameBytesBudget = 256ull << 20;

} // namespace

// Works in whole divisions. A 4000×3000 picture in an 800×600 client gives max(5, 5) = 5, which is
// odd, so 4. A picture smaller than the client gives 0 and is raised to 1; a result of 1 is odd,
// drops to 0 and is raised back to 1.
int PreviewReductionFactor(long pictureWidth, long pictureHeight, long clientWidth, long clientHeight)
{
    if (clientWidth <= 0 || clientHeight <= 0)
        return 1;
    long f = std::max(pictureWidth / clientWidth, pictureHeight / clientHeight);
    if (f % 2 != 0)
        --f;
    return int(std::clamp(f, 1L, 256L));
}

// Example: a 400×200 picture in a 300×300 box is wider in proportion (1.33 against 0.67), so it
// takes the full width 300 and a height of 300 / 2 = 150, placed 75 pixels below the box's top. A
// zero or negative size on either side skips the fitting and centres the size as given.
CRect PreviewPictureRect(int a, int b, const CRect& box)
{
    const int bw = box.Width();
    const int bh = box.Height();
    int w = a;
    int h = b;
    if ((a >= bw || b >= bh) && a > 0 && b > 0 && bw > 0 && bh > 0) {
        const float aspect = float(a) / float(b);
        if (float(a) / float(bw) > float(b) / float(bh)) {
            w = bw;
            h = int(float(bw) / aspect);
        } else {
            h = bh;
            w = int(float(bh) * aspect);
        }
    }
    const int left = box.left + (bw - w) / 2;
    const int top = box.top + (bh - h) / 2;
    return CRect(left, top, left + w, top + h);
}

namespace {

// Loads the path into the image unless the run is cancelled; false when cancelled or unreadable.
// A probe (escape 1) reads only the picture's size, so it succeeds without pixels.
bool Decode(CTaskRun& run, const QString& path, CImageEx& image)
{
    CTaskRun::CancelScope scope(run, image.bCancel);
    // Cancellation is checked again after the load, so a run cancelled during the read reports
    // failure even when the read itself succeeded.
    if (run.IsCancelled() || !image.LoadByExtension(path) || run.IsCancelled())
        return false;
    return image.GetEscape() == 1 ? image.GetWidth() > 0 && image.GetHeight() > 0 : image.IsValid();
}

} // namespace

CImagePreviewWnd::CImagePreviewWnd()
{
    // Painting fills the whole client before drawing, so Qt need not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    connect(&m_animationTimer, &QTimer::timeout, this, [this] { OnAnimationStep(); });
}

CImagePreviewWnd::~CImagePreviewWnd()
{
    // Stops the loader and the timer and frees the frames before the members go away.
    StopAnimation();
}

bool CImagePreviewWnd::Create(DWORD style, const RECT& rect, QWidget* parent, UINT id)
{
    m_nID = id;
    PlaceChildWindow(this, style, rect, parent);
    return true;
}

void CImagePreviewWnd::SetMode(int mode)
{
    m_nMode = mode;
    // The rotation box shows a turning cursor over the whole window.
    if (mode == ModeRotate)
        setCursor(Qt::CrossCursor);
    else
        unsetCursor();
}

void CImagePreviewWnd::SetImage(const CxImage* image)
{
    // Drops any picture of our own first, so a caller's picture is never paired with a held one.
    m_displayedHold.reset();
    m_pDisplayed = image;
}

void CImagePreviewWnd::ShowOwn(std::shared_ptr<const CxImage> image)
{
    // The raw pointer is taken before the shared pointer is moved out of `image`.
    m_pDisplayed = image.get();
    m_displayedHold = std::move(image);
}

// --- Loading -----------------------------------------------------------------------------

void CImagePreviewWnd::LoadFile(const QString& path)
{
    // The previous file's loader is dropped instead of waited for: it stops at its next row or
    // read on its own, and what it reports goes to its own outbox, which nobody reads.
    m_loader.Release();
    // Also stops the timer and frees the previous file's frames, so its animation cannot step over
    // the new picture.
    StopAnimation();
    // An empty path clears at once; no worker is started and no report will come.
    if (path.isEmpty()) {
        m_bLoading = false;
        m_strPath.clear();
        m_nFactor = 1;
        SetImage(nullptr);
        repaint();
        return;
    }
    // Each load gets a fresh outbox that its worker captures, so reports from earlier loaders land
    // in outboxes the window no longer reads.
    m_outbox = std::make_shared<Outbox>();
    // The client size is captured now and the worker picks the reduction factor from it; a later
    // resize is checked again when the first frame comes back. Start's result tells whether the
    // worker began.
    m_bLoading = m_loader.Start([window = GetSafeHwnd(this), outbox = m_outbox, path, w = width(), h = height()](CTaskRun& run) {
        LoadProc(run, window, *outbox, path, w, h);
    });
    if (!m_bLoading)
        CPlainMessageBox::ShowThreadStartFailure(this);
}

void CImagePreviewWnd::StopAnimation()
{
    m_loader.Stop();
    m_animationTimer.stop();
    m_frames.clear();
    m_nNextFrame = 0;
}

void CImagePreviewWnd::LoadProc(CTaskRun& run, HWND window, Outbox& outbox, const QString& path, int clientWidth,
                                int clientHeight)
{
    // The probe reads only the size, so the factor can be chosen from the full picture before any
    // pixels are decoded.
    CImageEx probe;
    probe.SetEscape(1);
    const bool probed = Decode(run, path, probe);
    if (run.IsCancelled())
        return;
    // A failed probe leaves 0×0, which gives factor 1, so the picture is then decoded at its own
    // size.
    long sourceWidth = probed ? long(probe.GetWidth()) : 0;
    long sourceHeight = probed ? long(probe.GetHeight()) : 0;
    const int factor = PreviewReductionFactor(sourceWidth, sourceHeight, clientWidth, clientHeight);
    // The decode-scale byte cannot hold 256; 255 reduces as much for every sampling decoder.
    const BYTE scale = BYTE(std::min(factor, 255));

    auto picture = std::make_shared<CImageEx>();
    picture->SetJpegScale(scale);
    const bool ok = Decode(run, path, *picture);
    if (run.IsCancelled())
        return;
    // Without a probe the source size comes from the decoded picture, which was decoded with
    // factor 1 and so has its own size.
    if (ok && !probed) {
        sourceWidth = long(picture->GetWidth());
        sourceHeight = long(picture->GetHeight());
    }
    // The first report goes out even for an unreadable file, with a null picture, so the window
    // leaves its loading state and clears.
    Loaded first;
    first.path = path;
    if (ok) {
        first.picture = picture;
        first.sourceWidth = sourceWidth;
        first.sourceHeight = sourceHeight;
        first.factor = factor;
        first.frameDelay = picture->GetFrameDelay();
    }
    outbox.Deliver(run, window, WM_PREVIEW_LOADED, std::move(first));
    if (!ok)
        return;

    const long count = picture->GetNumFrames();
    // A single-frame picture ends with the first report.
    if (count < 2)
        return;
    Loaded all;
    // Frame 0 is the picture already reported; only frames from 1 onward are decoded again.
    all.frames.push_back(picture);
    std::uint64_t bytes = std::uint64_t(picture->GetEffWidth()) * picture->GetHeight();
    // The budget is checked before each further frame, so the last frame kept may pass it: frames
    // of 100 MiB each count 100, 200, 300 MiB, and three frames are kept against the 256 MiB
    // budget.
    for (long i = 1; i < count && bytes < kFrameBytesBudget; ++i) {
        auto frame = std::make_shared<CImageEx>();
        frame->SetFrame(i);
        frame->SetJpegScale(scale);
        // A frame that fails to decode is left out, and the loop goes on with the next.
        if (Decode(run, path, *frame)) {
            bytes += std::uint64_t(frame->GetEffWidth()) * frame->GetHeight();
            all.frames.push_back(std::move(frame));
        }
        if (run.IsCancelled())
            return;
    }
    // The second report is sent only when at least two frames decoded; otherwise the still picture
    // stays.
    if (all.frames.size() >= 2)
        outbox.Deliver(run, window, WM_PREVIEW_LOADED, std::move(all));
}

void CImagePreviewWnd::OnLoaded(WPARAM generation)
{
    // Take returns the reports queued under this generation for the current loader. Only the
    // second, multi-frame report carries frames.
    for (Loaded& loaded : m_outbox->Take(m_loader, generation)) {
        if (loaded.frames.empty())
            OnFirstFrame(loaded);
        else
            OnFrames(loaded);
    }
}

void CImagePreviewWnd::OnFirstFrame(Loaded& loaded)
{
    // The first report ends the loading state, which lets OnSize ask for a finer decode again.
    m_bLoading = false;
    if (!loaded.picture) {
        m_strPath.clear();
        m_nFactor = 1;
        SetImage(nullptr);
        repaint();
        return;
    }
    m_strPath = loaded.path;
    m_nFactor = loaded.factor;
    m_nSourceWidth = loaded.sourceWidth;
    m_nSourceHeight = loaded.sourceHeight;
    m_nFrameDelay = loaded.frameDelay;
    ShowOwn(std::move(loaded.picture));
    update();
    // The window may have grown while the picture was decoded.
    if (CallsForFinerDecode())
        LoadFile(m_strPath);
}

void CImagePreviewWnd::OnFrames(Loaded& loaded)
{
    // Frame 0 of the new list is shown at once, and the timer steps on from there.
    m_frames = std::move(loaded.frames);
    m_nNextFrame = 0;
    OnAnimationStep();
    // The delay is in hundredths of a second, raised to at least 15, times 10 ms: a delay of 4
    // plays every 150 ms, a delay of 20 every 200 ms.
    m_animationTimer.start(int(std::max<DWORD>(m_nFrameDelay, kMinFrameDelay)) * 10);
}

void CImagePreviewWnd::OnAnimationStep()
{
    // While the host has animation off, a step does nothing and the index stays where it was, so
    // the animation resumes at the same frame once the query answers true. The timer keeps firing
    // either way.
    if (m_frames.empty() || (m_animateQuery && !m_animateQuery()))
        return;
    if (m_nNextFrame >= m_frames.size())
        m_nNextFrame = 0;
    ShowOwn(m_frames[m_nNextFrame++]);
    update();
}

bool CImagePreviewWnd::event(QEvent* e)
{
    // Messages posted to the window arrive as these events. Only WM_PREVIEW_LOADED is handled
    // here, with wParam carrying the load's generation.
    if (e->type() == CWndMessageEvent::Type()) {
        const auto* m = static_cast<CWndMessageEvent*>(e);
        if (m->message == WM_PREVIEW_LOADED) {
            OnLoaded(m->wParam);
            return true;
        }
    }
    return QWidget::event(e);
}

// --- Painting ----------------------------------------------------------------------------

namespace {

// Rounded half away from zero, as the outline's corners are.
int RoundAway(double v)
{
    // 2.5 gives 3 and -2.5 gives -3.
    return int(v < 0 ? std::ceil(v - 0.5) : std::floor(v + 0.5));
}

void DrawOutline(CDC& dc, const POINT (&corners)[4])
{
    // Repeats the first corner so that one polyline closes the outline.
    const POINT closed[5] = {corners[0], corners[1], corners[2], corners[3], corners[0]};
    dc.Polyline(closed, 5);
    const POINT& h = corners[0];
    // The handle circle marks the first corner, so the turned outline shows where that corner
    // went.
    dc.Ellipse(h.x - kHandleRadius, h.y - kHandleRadius, h.x + kHandleRadius, h.y + kHandleRadius);
}

} // namespace

void CImagePreviewWnd::paintEvent(QPaintEvent* e)
{
    CPaintDC paint(this, e->region());
    CMemoryDC dc(&paint);
    const CRect client(rect());
    // The client is filled in full on every paint, which the opaque-paint attribute set in the
    // constructor relies on.
    dc.FillSolidRect(&client, m_crBackground);
    if (!m_pDisplayed || !m_pDisplayed->IsValid())
        return;

    CRect box = client;
    if (m_nMode == ModeRotate) {
        // The rotation box keeps its 320×320 size and stays centred even in a smaller client, so
        // its left and top may be negative.
        const int left = (client.Width() - kRotateBox) / 2;
        const int top = (client.Height() - kRotateBox) / 2;
        box = CRect(left, top, left + kRotateBox, top + kRotateBox);
    } else {
        // Preview mode leaves a 5-pixel margin on every side.
        box.DeflateRect(5, 5);
    }
    const CRect drawn = PreviewPictureRect(int(m_pDisplayed->GetWidth()), int(m_pDisplayed->GetHeight()), box);
    if (QPainter* painter = dc.GetPainter())
        Draw(*painter, *m_pDisplayed, drawn.left, drawn.top, drawn.Width(), drawn.Height());
    // Only the first rectangle drawn is kept; rotation drags turn around its centre.
    if (m_rcPicture.IsRectEmpty())
        m_rcPicture = drawn;
    if (m_nMode != ModeRotate)
        return;

    // The old brush and pen are put back only at the end, after both outlines are drawn.
    CBrush* oldBrush = dc.GetCurrentBrush();
    dc.SelectStockObject(NULL_BRUSH);
    CPen blue(PS_SOLID, 1, 0xFF0000);
    CPen* oldPen = dc.SelectObject(&blue);
    const POINT upright[4] = {{drawn.left, drawn.top}, {drawn.right, drawn.top},
                              {drawn.right, drawn.bottom}, {drawn.left, drawn.bottom}};
    DrawOutline(dc, upright);

    CPen red(PS_SOLID, 1, 0x0000FF);
    dc.SelectObject(&red);
    // Degrees to radians. Because y grows downward, the rotation below turns a positive angle
    // clockwise on screen.
    const double alpha = double(m_fAngle) * 3.14159265358979 / 180.0;
    const double cx = (drawn.left + drawn.right) / 2.0;
    const double cy = (drawn.top + drawn.bottom) / 2.0;
    POINT turned[4];
    for (int i = 0; i < 4; ++i) {
        const double dx = upright[i].x - cx;
        const double dy = upright[i].y - cy;
        // Each corner turns about the picture's centre. At 90 degrees the top-left corner, at
        // (-w/2, -h/2) from the centre, moves to (h/2, -w/2), the top-right side.
        turned[i] = {RoundAway(dx * std::cos(alpha) - dy * std::sin(alpha) + cx),
                     RoundAway(dx * std::sin(alpha) + dy * std::cos(alpha) + cy)};
    }
    DrawOutline(dc, turned);
    dc.SelectObject(oldPen);
    dc.SelectObject(oldBrush);
}

// --- Rotation mode -----------------------------------------------------------------------

void CImagePreviewWnd::mousePressEvent(QMouseEvent* e)
{
    // Outside rotation mode the mouse goes to QWidget's default handling.
    if (m_nMode != ModeRotate)
        return QWidget::mousePressEvent(e);
    if (e->button() == Qt::LeftButton)
        OnLButtonDown(CPoint(e->position().toPoint()));
}

void CImagePreviewWnd::mouseReleaseEvent(QMouseEvent* e)
{
    if (m_nMode != ModeRotate)
        return QWidget::mouseReleaseEvent(e);
    if (e->button() == Qt::LeftButton)
        OnLButtonUp(CPoint(e->position().toPoint()));
}

void CImagePreviewWnd::mouseMoveEvent(QMouseEvent* e)
{
    if (m_nMode != ModeRotate)
        return QWidget::mouseMoveEvent(e);
    OnMouseMove(CPoint(e->position().toPoint()));
}

void CImagePreviewWnd::OnLButtonDown(CPoint point)
{
    if (m_nMode != ModeRotate)
        return;
    m_bDragging = 1;
    m_ptLast = point;
    // Grabbing the mouse keeps moves arriving while the drag leaves the window, until the release.
    grabMouse(Qt::CrossCursor);
}

void CImagePreviewWnd::OnLButtonUp(CPoint)
{
    if (m_nMode != ModeRotate)
        return;
    m_bDragging = 0;
    releaseMouse();
}

void CImagePreviewWnd::OnMouseMove(CPoint point)
{
    if (m_nMode != ModeRotate || !m_bDragging)
        return;
    // The centre is that of m_rcPicture, the first picture rectangle painted.
    const int cx = (m_rcPicture.left + m_rcPicture.right) / 2;
    const int cy = (m_rcPicture.top + m_rcPicture.bottom) / 2;
    const double ux = m_ptLast.x - cx, uy = m_ptLast.y - cy;
    const double vx = point.x - cx, vy = point.y - cy;
    const double lengths = std::sqrt(ux * ux + uy * uy) * std::sqrt(vx * vx + vy * vy);
    // A point on the centre has no direction: it turns nothing.
    if (lengths > 0) {
        // The cosine is clamped because rounding can put it just outside -1..1, where acos gives
        // no angle.
        const double cosine = std::clamp((ux * vx + uy * vy) / lengths, -1.0, 1.0);
        const float delta = float(std::acos(cosine)) * 57.295776f;
        // The sign of the cross product gives the direction; with y downward, a positive sign is a
        // clockwise turn.
        const bool clockwise = ux * vy - uy * vx > 0;
        // An anticlockwise move adds 360 - delta, which takes delta off modulo 360. From 10
        // degrees, a 5-degree anticlockwise move gives 365, brought down to 5 below. From 350, a
        // 20-degree clockwise move gives 370 and so 10.
        float angle = m_fAngle + (clockwise ? delta : 360.0f - delta);
        // The angle is truncated to thousandths, the precision the parent receives in lParam.
        angle = float(long(angle * 1000.0f)) / 1000.0f;
        if (angle > 360.0f)
            angle -= 360.0f;
        m_fAngle = angle;
    }
    m_ptLast = point;
    // The parent gets the angle even when the drag moved nothing.
    if (QWidget* parent = parentWidget())
        SendMessage(parent, WM_PREVIEW_ANGLE, 0, LPARAM(long(m_fAngle * 1000.0f)));
    update();
}

// --- Size --------------------------------------------------------------------------------

void CImagePreviewWnd::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    OnSize(width(), height());
}

// The new size is read from the widget itself; the arguments go unused.
void CImagePreviewWnd::OnSize(int, int)
{
    // A load under way looks at the window's size again when its picture arrives.
    if (!m_bLoading && CallsForFinerDecode())
        LoadFile(m_strPath);
}

// Example: a 4000×3000 file decoded with factor 4 for an 800×600 client. Growing the window to
// 1600×1200 gives factor 2 < 4 and a new load. Shrinking only raises the factor, and the picture
// is kept.
bool CImagePreviewWnd::CallsForFinerDecode() const
{
    // A larger window may call for a smaller reduction; smaller windows fit the picture.
    return !m_strPath.isEmpty() && m_nFactor > 1
        && PreviewReductionFactor(m_nSourceWidth, m_nSourceHeight, width(), height()) < m_nFactor;
}
