#pragma once
// The slide show: a full-screen window that shows the pictures of a list one after another,
// each fitted to the screen on the background colour, optionally brought in by one of twenty
// transitions chosen at random, for a set time each. Escape (wherever the focus is) or closing
// the window ends it.
//
// A loader task loads and fits the next picture while the current one is shown; it only works
// on its own image and hands the result over through its outbox. Transitions run on the window's own thread one step per timer tick, into an off-screen
// picture of the screen that painting copies to the window.

#include "platform/framework/core/TaskOutbox.h"
#include "platform/framework/core/WindowMessage.h"
#include "viewer/slideshow/SlideTransitions.h"

#include <QCursor>
#include <QImage>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <memory>
#include <optional>
#include <random>
#include <vector>

class CEnvManager;
class CFileItem;

// Where a w × h picture goes on a W × H screen: fitted keeping its aspect when it is larger
// than the screen either way or when `fitToScreen` asks, centred.
QRect SlideFitRect(long w, long h, long screenWidth, long screenHeight, bool fitToScreen);

class CSlideShowWnd : public QWidget {
public:
    static constexpr UINT kCursorTimer = 799;
    static constexpr int kCursorHideMs = 3000;
    // Display times above this many seconds are taken as this many.
    static constexpr DWORD kMaxSeconds = 2000000;

    // The settings come from `env`, or from the application's when null.
    explicit CSlideShowWnd(const CEnvManager* env = nullptr);
    ~CSlideShowWnd() override;

    // The list the next Start shows, in order; folders in it are skipped.
    void SetItems(const std::vector<CFileItem*>* items) { m_pItems = items; }
    // Re-reads the settings and opens the window over the whole screen; a show still running
    // is stopped first.
    virtual void Start();
    // Stops the transition, the timers and the worker; the window stays until closed.
    void StopShow();
    // The show has ended (stopped, or nothing left to show).
    bool IsFinished() const { return m_bFinished; }

    // Settings of the running show, taken from the settings record by Start.
    bool m_bFitToScreen = true;
    int m_nStepDelay = 10;
    int m_nDisplayMs = 1000;
    bool m_bLoop = true;
    bool m_bTransitions = true;
    COLORREF m_crBackground = 0;

protected:
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

    void OnCreate();
    void OnMouseMove();
    void OnEscape();
    void OnTimer(UINT id);
    void OnClose();

private:
    struct Request;
    // A picture fitted to the screen, and its entry in the show.
    struct Slide {
        QImage picture;
        QRect place;
        size_t index = 0;
    };
    // The loader's answer: the next picture, or none when nothing further can be shown.
    using Outbox = CTaskOutbox<std::optional<Slide>>;

    static void LoadProc(CTaskRun& run, HWND window, Outbox& outbox, const Request& request);
    static bool PrepareSlide(CTaskRun& run, const QString& path, const Request& request, Slide& slide);
    void ReadSettings();
    void RequestSlide(size_t from);
    void OnSlide(WPARAM generation);
    void OnNoMore();
    void Present();
    void OnStep();
    void OnShown();

    const CEnvManager* m_pEnv;
    const std::vector<CFileItem*>* m_pItems = nullptr;
    bool m_bFinished = true;
    bool m_bAbort = true;
    QCursor m_cursor;

    // The paths of the show, copied at Start so the list may change while it runs.
    std::vector<QString> m_paths;
    QImage m_canvas;
    std::minstd_rand m_random;

    // The picture on screen or coming in, and the one loaded ahead.
    std::optional<Slide> m_current;
    std::optional<Slide> m_next;
    // The worker said there is nothing further to show.
    bool m_bNoMore = false;
    // The current picture's display time is over; the next one goes up when it arrives.
    bool m_bWaiting = false;

    std::vector<TransitionStep> m_steps;
    size_t m_nStep = 0;
    QTimer m_stepTimer;
    QTimer m_displayTimer;
    // Searches a list again in which nothing could be read.
    QTimer m_retryTimer;

    Outbox m_outbox;
    CBackgroundTask m_loader;
};

// The browser's slide show over a list of records (kept by pointer; the show copies the paths
// when it starts): a show still open is closed first.
void PlaySlideShow(const std::vector<CFileItem*>* items);

