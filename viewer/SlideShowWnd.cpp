/*
 * Plays the chosen files as a full-screen slide show. A Loader reads and fits each picture on its
 * own thread and posts it back as a SlideEvent tagged with the show's generation, so results of a
 * stopped or older request are dropped. Present draws the picture on an off-screen canvas step by
 * step through a transition. A single-shot display timer then holds the picture while the next one
 * is already loading. Escape, closing, or a list with no readable picture stops the show, and the
 * cursor hides after a spell without mouse movement.
 */
#include "viewer/SlideShowWnd.h"

#include "app/ViewerApp.h"
#include "browser/core/FileItem.h"
#include "imaging/ImageEx.h"
#include "platform/kit/qt/KitDraw.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>

namespace {

constexpr int kStripSize = 10;

QEvent::Type SlideType()
{
    // Registered on the first call only, so every SlideEvent and the check in event() share one
    // type.
    static const auto type = QEvent::Type(QEvent::registerEventType());
    return type;
}

// Takes the red, green and blue bytes of a COLORREF; any upper byte is dropped.
QColor FromColorRef(COLORREF c)
{
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

} // namespace

// Centres a w by h picture on the screen. It is scaled with its aspect ratio kept when it exceeds
// the screen either way or when fitToScreen is set, and otherwise keeps its size. For 4000 x 3000
// on 1920 x 1080, the height ratio 2.78 is not below the width ratio 2.08, so the height decides:
// 1440 x 1080 at (240, 0).
QRect SlideFitRect(long w, long h, long screenWidth, long screenHeight, bool fitToScreen)
{
    long nw = w;
    long nh = h;
    // A zero or negative size on any side skips the scaling.
    if (w > 0 && h > 0 && screenWidth > 0 && screenHeight > 0 && (w > screenWidth || h > screenHeight || fitToScreen)) {
        const float a = float(w) / float(h);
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
    // An unscaled 800 x 600 picture on 1920 x 1080 lands at (560, 240).
    return QRect(int((screenWidth - nw) / 2), int((screenHeight - nh) / 2), int(nw), int(nh));
}

// One request for the next picture: which entries to try, and how the window stops it.
struct CSlideShowWnd::Loader {
    CSlideShowWnd* window = nullptr;
    // Copied into the SlideEvent so that OnSlide can tell this request from a newer one.
    unsigned generation = 0;
    // The worker's own copy of the list, so it never reads the window's m_paths.
    std::vector<QString> paths;
    // First entry to try; it can equal the count, which wraps to 0 only with loop set.
    size_t from = 0;
    bool loop = true;
    bool fitToScreen = true;
    int screenWidth = 0;
    int screenHeight = 0;
    // Polled by the worker between entries and inside Prepare.
    std::atomic<bool> stop{false};
    std::mutex mutex;
    // The image Prepare is working on, or null; guarded by mutex so that Cancel never reaches an
    // image that has already gone.
    CImageEx* working = nullptr;

    // Sets stop before taking the lock. Because Prepare checks stop under the same lock before it
    // registers its image, a cancel either stops Prepare before it starts or interrupts the image
    // being loaded or resampled.
    void Cancel()
    {
        stop = true;
        std::lock_guard lock(mutex);
        if (working)
            working->bCancel = 1;
    }

    // Loads and fits one picture; false when it cannot be read or the show was stopped.
    bool Prepare(const QString& path, QImage& picture, QRect& place)
    {
        CImageEx image;
        {
            std::lock_guard lock(mutex);
            if (stop)
                return false;
            working = &image;
        }
        bool ok = image.LoadByExtension(path) && image.IsValid();
        if (ok) {
            place = SlideFitRect(long(image.GetWidth()), long(image.GetHeight()), screenWidth, screenHeight, fitToScreen);
            // Resampled only when the fitted size differs; a stop during it counts as failure.
            if (long(image.GetWidth()) != place.width() || long(image.GetHeight()) != place.height())
                ok = image.Resample(place.width(), place.height(), kResampleNearest) && !stop;
        }
        {
            std::lock_guard lock(mutex);
            working = nullptr;
        }
        if (ok && !stop)
            picture = MakeBitmap(image).convertToFormat(QImage::Format_RGB32);
        return ok && !stop && !picture.isNull();
    }
};

// Qt owns the event once it is posted and deletes it after event() has handled it.
struct CSlideShowWnd::SlideEvent : QEvent {
    SlideEvent() : QEvent(SlideType()) {}
    unsigned generation = 0;
    std::optional<Slide> slide;  // none: nothing further to show
};

CSlideShowWnd::CSlideShowWnd(const CEnvManager* env) : m_pEnv(env)
{
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    setWindowTitle(QStringLiteral("Slider Show"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    m_stepTimer.setSingleShot(true);
    m_displayTimer.setSingleShot(true);
    connect(&m_stepTimer, &QTimer::timeout, this, [this] { OnStep(); });
    // When the display time is over, a loaded picture is shown. Otherwise the window waits, so
    // that OnSlide presents the next picture on arrival, or the show ends if nothing further will
    // come.
    connect(&m_displayTimer, &QTimer::timeout, this, [this] {
        if (m_next) {
            Present();
            return;
        }
        m_bWaiting = true;
        if (m_bNoMore)
            OnNoMore();
    });
    ReadSettings();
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
    // Seconds are capped at kMaxSeconds, then turned into milliseconds: 5 becomes 5000.
    m_nDisplayMs = int(std::min(env.m_nSlideSeconds, kMaxSeconds) * 1000);
}

void CSlideShowWnd::Start()
{
    StopShow();
    ReadSettings();
    m_paths.clear();
    if (m_pItems) {
        for (const CFileItem* item : *m_pItems)
            if (item && !item->m_bFolder)
                m_paths.push_back(item->m_strPath);
    }
    const QScreen* screen = this->screen();
    // Without a screen the show uses a 1024 x 768 area; the canvas matches the area.
    const QRect area = screen ? screen->geometry() : QRect(0, 0, 1024, 768);
    setGeometry(area);
    m_canvas = QImage(area.size(), QImage::Format_RGB32);
    m_canvas.fill(Qt::black);
    showFullScreen();
    activateWindow();
    OnCreate();
}

void CSlideShowWnd::OnCreate()
{
    m_cursor = cursor();
    m_bAbort = false;
    m_bFinished = false;
    m_bNoMore = false;
    m_bWaiting = false;
    m_current.reset();
    m_next.reset();
    m_steps.clear();
    // The new generation makes every pending SlideEvent of an earlier show stale.
    ++m_generation;
    m_random.seed(unsigned(std::chrono::steady_clock::now().time_since_epoch().count()));
    RequestSlide(0);
    SetTimer(this, kCursorTimer, kCursorHideMs);
}

// --- Loading ahead -----------------------------------------------------------------------

void CSlideShowWnd::RequestSlide(size_t from)
{
    // Only one worker at a time: the previous one is cancelled and joined first.
    CancelLoader();
    auto loader = std::make_shared<Loader>();
    loader->window = this;
    loader->generation = m_generation;
    loader->paths = m_paths;
    loader->from = from;
    loader->loop = m_bLoop;
    loader->fitToScreen = m_bFitToScreen;
    loader->screenWidth = m_canvas.width();
    loader->screenHeight = m_canvas.height();
    m_loader = loader;
    // The thread holds its own shared_ptr, so the Loader outlives a reset of m_loader.
    m_worker = std::thread(&CSlideShowWnd::LoadProc, std::move(loader));
}

void CSlideShowWnd::CancelLoader()
{
    if (m_loader)
        m_loader->Cancel();
    if (m_worker.joinable())
        m_worker.join();
    m_loader.reset();
}

// Runs on the worker thread and posts the first readable picture from `from` on, or an event
// without a slide when none is found. With loop set, starting at 5 in a list of 7 tries 5, 6, 0,
// 1, 2, 3, 4; without it, only 5 and 6.
void CSlideShowWnd::LoadProc(std::shared_ptr<Loader> loader)
{
    auto result = std::make_unique<SlideEvent>();
    result->generation = loader->generation;
    const size_t count = loader->paths.size();
    // One pass at most: a list without a readable picture ends the search instead of
    // spinning over it.
    for (size_t k = 0; k < count && !loader->stop; ++k) {
        size_t index = loader->from + k;
        if (index >= count) {
            if (!loader->loop)
                break;
            index %= count;
        }
        Slide slide;
        slide.index = index;
        if (loader->Prepare(loader->paths[index], slide.picture, slide.place)) {
            result->slide = std::move(slide);
            break;
        }
    }
    // A stopped request posts nothing, and the unique_ptr frees the event.
    if (!loader->stop)
        QCoreApplication::postEvent(loader->window, result.release());
}

void CSlideShowWnd::OnSlide(SlideEvent& e)
{
    if (e.generation != m_generation || m_bAbort)
        return;
    if (e.slide) {
        m_next = std::move(e.slide);
        // Shown at once for the first picture or when the display time has already run out;
        // otherwise it waits in m_next for the display timer.
        if (!m_current || m_bWaiting)
            Present();
        return;
    }
    OnNoMore();
}

void CSlideShowWnd::OnNoMore()
{
    m_bNoMore = true;
    // Without the loop the show ends once the last picture has had its time; with it, only a
    // list without any readable picture gets here, and the screen stays as it is.
    if (!m_bLoop && (!m_current || m_bWaiting))
        close();
    else if (m_bLoop && !m_current)
        StopShow();
}

// --- Showing -----------------------------------------------------------------------------

void CSlideShowWnd::Present()
{
    // Loads ahead from the following entry while this picture is on screen; RequestSlide also
    // joins the worker that delivered it.
    m_current = std::move(m_next);
    m_next.reset();
    m_bWaiting = false;
    m_bNoMore = false;
    RequestSlide(m_current->index + 1);

    // The canvas is cleared to the background colour, which fills the margins around a smaller
    // picture.
    m_canvas.fill(FromColorRef(m_crBackground));
    const QRect& place = m_current->place;
    if (m_bTransitions) {
        m_steps = PlanTransition(int(m_random() % kTransitionCount), place.x(), place.y(), place.width(),
                                 place.height(), m_nStepDelay, kStripSize, m_random);
    } else {
        m_steps.clear();
        // Without transitions, one step with no wait copies the whole picture to its place.
        m_steps.push_back({{{QRect(QPoint(0, 0), place.size()), place}}, 0});
    }
    m_nStep = 0;
    OnStep();
}

void CSlideShowWnd::OnStep()
{
    if (m_bAbort || !m_current)
        return;
    {
        QPainter painter(&m_canvas);
        while (m_nStep < m_steps.size()) {
            PaintTransitionSteps(painter, m_current->picture, m_steps, m_nStep, m_nStep + 1);
            const int wait = m_steps[m_nStep++].waitMs;
            // A step with a wait hands the remaining steps to the step timer. After the last step
            // the display time begins, so it counts from the end of the transition.
            if (wait > 0 && m_nStep < m_steps.size()) {
                update();
                m_stepTimer.start(wait);
                return;
            }
        }
    }
    update();
    OnShown();
}

void CSlideShowWnd::OnShown()
{
    m_displayTimer.start(m_nDisplayMs);
}

void CSlideShowWnd::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (m_canvas.isNull())
        painter.fillRect(rect(), Qt::black);
    else
        painter.drawImage(0, 0, m_canvas);
}

// --- Stopping, keys and the cursor -------------------------------------------------------

void CSlideShowWnd::StopShow()
{
    // Runs once per show; OnCreate clears m_bAbort for the next one.
    if (m_bAbort)
        return;
    m_bAbort = true;
    m_stepTimer.stop();
    m_displayTimer.stop();
    CancelLoader();
    m_bFinished = true;
}

void CSlideShowWnd::keyPressEvent(QKeyEvent* e)
{
    if (e->key() != Qt::Key_Escape)
        return QWidget::keyPressEvent(e);
    StopShow();
    KillTimer(this, kCursorTimer);
    // The close is posted; event() turns that WM_CLOSE into close().
    PostMessage(this, WM_CLOSE);
}

void CSlideShowWnd::mouseMoveEvent(QMouseEvent* e)
{
    OnMouseMove();
    QWidget::mouseMoveEvent(e);
}

void CSlideShowWnd::OnMouseMove()
{
    setCursor(m_cursor);
    SetTimer(this, kCursorTimer, kCursorHideMs);
}

// The hide timer fires once: it blanks the cursor and stops until the next mouse move restarts it.
void CSlideShowWnd::OnTimer(UINT id)
{
    if (id != kCursorTimer)
        return;
    setCursor(Qt::BlankCursor);
    KillTimer(this, kCursorTimer);
}

void CSlideShowWnd::closeEvent(QCloseEvent* e)
{
    OnClose();
    e->accept();
}

void CSlideShowWnd::OnClose()
{
    StopShow();
    KillTimer(this, kCursorTimer);
}

bool CSlideShowWnd::event(QEvent* e)
{
    if (e->type() == SlideType()) {
        OnSlide(static_cast<SlideEvent&>(*e));
        return true;
    }
    if (e->type() == CWndMessageEvent::Type()) {
        auto* m = static_cast<CWndMessageEvent*>(e);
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
    static QPointer<CSlideShowWnd> show;
    // QPointer turns null once a closed show has deleted itself, and deleting null does nothing,
    // so at most one show window remains.
    delete show.data();
    show = new CSlideShowWnd;
    show->setAttribute(Qt::WA_DeleteOnClose);
    show->SetItems(items);
    show->Start();
}
