/*
 * Runs a full-screen slide show in which a background task prepares the next picture while the
 * window shows the current one. Start copies the paths, sizes an off-screen canvas to the screen
 * and, through OnCreate, asks the loader for the first readable picture; the loader's posted
 * answer reaches OnSlide through event. Present makes that picture current, at once requests the
 * next one, and draws it onto the canvas in timed transition steps. After the last step the
 * display timer runs, and its timeout presents the loaded picture or marks the window as waiting.
 * StopShow sets m_bAbort, which OnSlide and OnStep check, and stops the timers and the loader.
 */
#include "viewer/slideshow/SlideShowWnd.h"

#include "appcore/ViewerApp.h"
#include "imaging/ImageEx.h"
#include "platform/framework/PlainMessageBox.h"
#include "platform/kit/qt/KitDraw.h"
#include "records/FileItem.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QRegion>
#include <QScreen>

#include <algorithm>
#include <chrono>

namespace {

// The loader has queued its answer for the window.
constexpr UINT WM_SLIDE_LOADED = WM_APP + 0x122;
// Strip width handed to PlanTransition for every transition.
constexpr int kStripSize = 10;
// Least pause between two searches of a list in which nothing could be read.
constexpr int kRetryMs = 250;

QColor FromColorRef(COLORREF c)
{
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

} // namespace

QRect SlideFitRect(long w, long h, long screenWidth, long screenHeight, bool fitToScreen)
{
    long nw = w;
    long nh = h;
    // A size that is zero or negative skips fitting, and the picture is only centred. A picture no
    // larger than the screen is scaled only when fitToScreen is set.
    if (w > 0 && h > 0 && screenWidth > 0 && screenHeight > 0 && (w > screenWidth || h > screenHeight || fitToScreen)) {
        const float a = float(w) / float(h);
        // Example on 1920×1080: for a 4000×3000 picture, 3000/1080 = 2.78 is not below 4000/1920 =
        // 2.08, so the height limits it to 1440×1080 at (240, 0). A 4000×1000 picture gives
        // 1920×480 at (0, 300).
        if (float(h) / float(screenHeight) < float(w) / float(screenWidth)) {
            nw = screenWidth;
            nh = long(float(screenWidth) / a);
        } else {
            nw = long(float(screenHeight) * a);
            nh = screenHeight;
        }
        // A picture a pixel high still shows as one row.
        nw = std::max(nw, 1L);
        nh = std::max(nh, 1L);
    }
    // Centring uses integer halves, so an unfitted 800×600 picture on 1920×1080 lands at (560,
    // 240).
    return QRect(int((screenWidth - nw) / 2), int((screenHeight - nh) / 2), int(nw), int(nh));
}

// What the loader needs to find the next picture.
struct CSlideShowWnd::Request {
    // Each request carries its own copy of the paths, so the loader never reads the window's list.
    std::vector<QString> paths;
    size_t from = 0;
    bool loop = true;
    bool fitToScreen = true;
    QColor background;
    int screenWidth = 0;
    int screenHeight = 0;
};

// Loads one picture, fits it to the screen and lays it over the background colour where it is
// transparent; false when it cannot be read or the run is cancelled.
bool CSlideShowWnd::PrepareSlide(CTaskRun& run, const QString& path, const Request& request, Slide& slide)
{
    CImageEx image;
    {
        CTaskRun::CancelScope scope(run, image.bCancel);
        if (run.IsCancelled() || !image.LoadByExtension(path) || !image.IsValid())
            return false;
        slide.place = SlideFitRect(long(image.GetWidth()), long(image.GetHeight()), request.screenWidth,
                                   request.screenHeight, request.fitToScreen);
        const QSize size = slide.place.size();
        // Resampling happens only when the fitted size differs from the picture's own size, and it
        // uses nearest-neighbour sampling.
        if ((long(image.GetWidth()) != size.width() || long(image.GetHeight()) != size.height())
            && !image.Resample(size.width(), size.height(), kResampleNearest))
            return false;
    }
    // Cancellation is checked again after the image work and once more after drawing.
    if (run.IsCancelled())
        return false;
    slide.picture = QImage(slide.place.size(), QImage::Format_RGB32);
    if (slide.picture.isNull())
        return false;
    // The background fill goes in first, so transparent parts of the picture show the background
    // colour once the image is drawn over it.
    slide.picture.fill(request.background);
    QPainter painter(&slide.picture);
    return Draw(painter, image, 0, 0) && !run.IsCancelled();
}

CSlideShowWnd::CSlideShowWnd(const CEnvManager* env) : m_pEnv(env)
{
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    setWindowTitle(QStringLiteral("Slider Show"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    // All three timers are one-shot and are restarted explicitly for each wait.
    m_stepTimer.setSingleShot(true);
    m_displayTimer.setSingleShot(true);
    m_retryTimer.setSingleShot(true);
    connect(&m_stepTimer, &QTimer::timeout, this, [this] { OnStep(); });
    // A retry searches from just past the current picture, or from the start when nothing has been
    // shown.
    connect(&m_retryTimer, &QTimer::timeout, this, [this] { RequestSlide(m_current ? m_current->index + 1 : 0); });
    connect(&m_displayTimer, &QTimer::timeout, this, [this] {
        // When the display time ends with the next picture already loaded, it goes up at once.
        // Otherwise m_bWaiting makes OnSlide present it on arrival, and an end already reported is
        // acted on now.
        if (m_next) {
            Present();
            return;
        }
        m_bWaiting = true;
        if (m_bNoMore)
            OnNoMore();
    });
    ReadSettings();
    qApp->installEventFilter(this);
}

CSlideShowWnd::~CSlideShowWnd()
{
    StopShow();
}

void CSlideShowWnd::ReadSettings()
{
    const CEnvManager& env = m_pEnv ? *m_pEnv : theApp.m_env;
    m_bTransitions = env.m_bSlideTransitions != 0;
    m_bLoop = env.m_bSlideLoop != 0;
    m_crBackground = env.m_crSlideBackground;
    // The seconds are capped before multiplying: 5 gives 5000 ms, and the cap of 2,000,000 gives
    // 2,000,000,000 ms, which still fits in an int.
    m_nDisplayMs = int(std::min(env.m_nSlideSeconds, kMaxSeconds) * 1000);
}

void CSlideShowWnd::Start()
{
    // On the first Start m_bAbort still holds its initial true, so this call does nothing.
    StopShow();
    ReadSettings();
    m_paths.clear();
    if (m_pItems) {
        // Null entries and folders are left out of the paths.
        for (const CFileItem* item : *m_pItems)
            if (item && !item->m_bFolder)
                m_paths.push_back(item->m_strPath);
    }
    const QScreen* screen = this->screen();
    // Without a screen the window and canvas fall back to 1024×768.
    const QRect area = screen ? screen->geometry() : QRect(0, 0, 1024, 768);
    setGeometry(area);
    // The canvas size is what the loader fits pictures to, through RequestSlide.
    m_canvas = QImage(area.size(), QImage::Format_RGB32);
    m_canvas.fill(Qt::black);
    showFullScreen();
    activateWindow();
    OnCreate();
}

void CSlideShowWnd::OnCreate()
{
    // The current cursor is kept so a mouse move can restore it after it has been hidden.
    m_cursor = cursor();
    // Clearing m_bAbort lets OnSlide and OnStep work again and lets StopShow stop this run.
    m_bAbort = false;
    m_bFinished = false;
    m_bNoMore = false;
    m_bWaiting = false;
    m_current.reset();
    m_next.reset();
    m_steps.clear();
    // Seeding from the clock makes the order of transitions differ from one show to the next.
    m_random.seed(unsigned(std::chrono::steady_clock::now().time_since_epoch().count()));
    RequestSlide(0);
    // The cursor is hidden after 3000 ms without mouse movement.
    SetTimer(this, kCursorTimer, kCursorHideMs);
}

// --- Loading ahead -----------------------------------------------------------------------

void CSlideShowWnd::RequestSlide(size_t from)
{
    Request request;
    request.paths = m_paths;
    request.from = from;
    request.loop = m_bLoop;
    request.fitToScreen = m_bFitToScreen;
    request.background = FromColorRef(m_crBackground);
    request.screenWidth = m_canvas.width();
    request.screenHeight = m_canvas.height();
    const bool started =
        m_loader.Start([window = GetSafeHwnd(this), &outbox = m_outbox, request = std::move(request)](CTaskRun& run) {
            LoadProc(run, window, outbox, request);
        });
    if (started)
        return;
    // If the loader cannot start, the show stops, reports the failure and closes itself through a
    // posted WM_CLOSE.
    StopShow();
    CPlainMessageBox::ShowThreadStartFailure(this);
    PostMessage(this, WM_CLOSE);
}

void CSlideShowWnd::LoadProc(CTaskRun& run, HWND window, Outbox& outbox, const Request& request)
{
    std::optional<Slide> found;
    const size_t count = request.paths.size();
    // One pass at most: a list without a readable picture ends the search instead of
    // spinning over it.
    for (size_t k = 0; k < count && !run.IsCancelled(); ++k) {
        // With 5 paths, starting at 4 and looping, the indices tried are 4, 0, 1, 2 and 3. Without
        // the loop, starting at 5 stops at once and the answer is empty.
        size_t index = request.from + k;
        if (index >= count) {
            if (!request.loop)
                break;
            index %= count;
        }
        Slide slide;
        slide.index = index;
        if (PrepareSlide(run, request.paths[index], request, slide)) {
            found = std::move(slide);
            break;
        }
    }
    // An empty or wholly unreadable list still delivers an empty answer, which OnSlide turns into
    // OnNoMore. A cancelled run delivers nothing.
    if (!run.IsCancelled())
        outbox.Deliver(run, window, WM_SLIDE_LOADED, std::move(found));
}

void CSlideShowWnd::OnSlide(WPARAM generation)
{
    // Answers are taken for the given loader generation, and the rest are dropped once m_bAbort is
    // set.
    for (std::optional<Slide>& slide : m_outbox.Take(m_loader, generation)) {
        if (m_bAbort)
            return;
        if (!slide) {
            OnNoMore();
            return;
        }
        m_next = std::move(slide);
        // A loaded picture waits in m_next for the display timer, unless nothing is up yet or the
        // display time has already run out.
        if (!m_current || m_bWaiting)
            Present();
    }
}

void CSlideShowWnd::OnNoMore()
{
    // Without the loop and with a picture still showing, the close waits: the display timer's
    // timeout sees m_bNoMore and calls here again. A retry waits at least 250 ms, or the display
    // time when that is longer.
    m_bNoMore = true;
    // With the loop only a list without any readable picture gets here: the search goes round
    // it again until the show is stopped, so pictures that come back are shown again.
    if (m_bLoop)
        m_retryTimer.start(std::max(m_nDisplayMs, kRetryMs));
    else if (!m_current || m_bWaiting)
        close();
}

// --- Showing -----------------------------------------------------------------------------

void CSlideShowWnd::Present()
{
    // The request for the next picture goes out immediately, so loading overlaps the transition
    // and the display time.
    m_current = std::move(m_next);
    m_next.reset();
    m_bWaiting = false;
    m_bNoMore = false;
    RequestSlide(m_current->index + 1);

    // Each picture starts on a canvas cleared to the background colour.
    m_canvas.fill(FromColorRef(m_crBackground));
    update();
    const QRect& place = m_current->place;
    if (m_bTransitions) {
        // The transition index is drawn at random from 0 to kTransitionCount - 1.
        m_steps = PlanTransition(int(m_random() % kTransitionCount), place.x(), place.y(), place.width(),
                                 place.height(), m_nStepDelay, kStripSize, m_random);
    } else {
        m_steps.clear();
        // Without transitions, a single step copies the whole picture to its place with no wait.
        m_steps.push_back({{{QRect(QPoint(0, 0), place.size()), place}}, 0});
    }
    m_nStep = 0;
    OnStep();
}

void CSlideShowWnd::OnStep()
{
    if (m_bAbort || !m_current)
        return;
    // Only what the steps copied is repainted.
    QRegion changed;
    {
        QPainter painter(&m_canvas);
        // Steps are drawn back to back until one has a positive wait and is not the last. The area
        // drawn so far is then repainted, and the step timer resumes here. A wait on the final
        // step is never kept, so the display time starts right after it.
        while (m_nStep < m_steps.size()) {
            PaintTransitionSteps(painter, m_current->picture, m_steps, m_nStep, m_nStep + 1);
            changed += TransitionStepRegion(m_steps[m_nStep]);
            const int wait = m_steps[m_nStep++].waitMs;
            if (wait > 0 && m_nStep < m_steps.size()) {
                update(changed);
                m_stepTimer.start(wait);
                return;
            }
        }
    }
    update(changed);
    // The display time starts only once the whole picture is on the canvas.
    OnShown();
}

void CSlideShowWnd::OnShown()
{
    m_displayTimer.start(m_nDisplayMs);
}

void CSlideShowWnd::paintEvent(QPaintEvent* e)
{
    QPainter painter(this);
    // Only the exposed rectangles are copied from the canvas, and they are filled black while no
    // canvas exists.
    for (const QRect& r : e->region()) {
        if (m_canvas.isNull())
            painter.fillRect(r, Qt::black);
        else
            painter.drawImage(r, m_canvas, r);
    }
}

// --- Stopping, keys and the cursor -------------------------------------------------------

void CSlideShowWnd::StopShow()
{
    // m_bAbort makes this run once per show, although Start, OnEscape, OnClose and the destructor
    // all call it.
    if (m_bAbort)
        return;
    m_bAbort = true;
    m_stepTimer.stop();
    m_displayTimer.stop();
    m_retryTimer.stop();
    m_loader.Stop();
    m_bFinished = true;
}

bool CSlideShowWnd::eventFilter(QObject* watched, QEvent* e)
{
    // Escape ends a running show whichever window or widget has the focus.
    if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape && isVisible()) {
        // This applies only while the window is visible, and the key is consumed so no other
        // widget gets it.
        OnEscape();
        return true;
    }
    return QWidget::eventFilter(watched, e);
}

void CSlideShowWnd::OnEscape()
{
    StopShow();
    KillTimer(this, kCursorTimer);
    // The window closes later, when the posted message reaches event.
    PostMessage(this, WM_CLOSE);
}

void CSlideShowWnd::mouseMoveEvent(QMouseEvent* e)
{
    OnMouseMove();
    QWidget::mouseMoveEvent(e);
}

void CSlideShowWnd::OnMouseMove()
{
    // Any movement brings the cursor back and restarts the hide countdown.
    setCursor(m_cursor);
    SetTimer(this, kCursorTimer, kCursorHideMs);
}

void CSlideShowWnd::OnTimer(UINT id)
{
    if (id != kCursorTimer)
        return;
    setCursor(Qt::BlankCursor);
    // Killing the timer makes the hiding fire once per countdown.
    KillTimer(this, kCursorTimer);
}

void CSlideShowWnd::closeEvent(QCloseEvent* e)
{
    OnClose();
    // With the WA_DeleteOnClose set by PlaySlideShow, the accepted close also deletes the window.
    e->accept();
}

void CSlideShowWnd::OnClose()
{
    StopShow();
    KillTimer(this, kCursorTimer);
}

bool CSlideShowWnd::event(QEvent* e)
{
    // Messages posted to the window arrive as CWndMessageEvent: the loader's answer, cursor timer
    // ticks and close requests are handled here.
    if (e->type() == CWndMessageEvent::Type()) {
        auto* m = static_cast<CWndMessageEvent*>(e);
        if (m->message == WM_SLIDE_LOADED) {
            OnSlide(m->wParam);
            return true;
        }
        if (m->message == WM_TIMER) {
            OnTimer(UINT(m->wParam));
            return true;
        }
        if (m->message == WM_CLOSE) {
            close();
            return true;
        }
    }
    return QWidget::event(e);
}

void PlaySlideShow(const std::vector<CFileItem*>* items)
{
    // The QPointer clears itself when the previous show deletes itself on close, and deleting null
    // does nothing; a show still open is deleted before the new one is made.
    static QPointer<CSlideShowWnd> show;
    delete show.data();
    show = new CSlideShowWnd;
    show->setAttribute(Qt::WA_DeleteOnClose);
    // Only the pointer is kept, and Start copies the paths from it.
    show->SetItems(items);
    show->Start();
}
