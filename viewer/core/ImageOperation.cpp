/*
 * Runs one image command on a worker thread and brings its result back to the window.
 * RunImageOperation maps a command id and its parameter slots onto one CImageEx call that writes
 * into a separate result. Start copies the parameters into a shared State for the task. During the
 * run, the progress callback reaches that State through a thread-local pointer, copies finished
 * rows into the shared Band, and posts throttled messages tagged with the run's number. A final
 * message carries 100; TakeResult then joins and returns the result or keeps the error, while Stop
 * cancels a run.
 */
#include "viewer/core/ImageOperation.h"

#include "imaging/LevelsTable.h"
#include "platform/gdi/GdiTypes.h"
#include "viewer/core/ImageCommands.h"

#include <chrono>
#include <cstring>

namespace {

// Interpolation and overflow of the free rotation by the dialog's list index.
constexpr int kRotateInterpolation[7] = {kResampleNearest, kResampleBilinear, kResampleBicubic,
                                         kResampleBicubicSoft, kResampleBSpline, kResampleLanczos,
                                         kResampleHermite};
// Only index 0 passes the fill colour below; indices 1 and 2 use the same overflow kind without
// it.
constexpr int kRotateOverflow[7] = {kOverflowBackground, kOverflowBackground, kOverflowBackground, kOverflowWrap,
                                    kOverflowRepeat, kOverflowMirror, kOverflowTransparent};

// Reports reach the window at most this often; the last one always does.
constexpr auto kReportInterval = std::chrono::milliseconds(33);

}   // namespace

// Returns 100 only once done reaches a positive total, and otherwise at most 99: 50 of 200 gives
// 25, and 199 of 200 gives 99.
int ProgressPercent(int done, int total)
{
    if (total > 0 && done >= total)
        return 100;
    return std::min(99, MulDiv(done, 100, total));
}

// Sorts commands by returned value: 100 for the colour-depth changes, 0 for mirror, flip, quarter
// turns and crop, and 10 for all others.
int ProgressStepFor(int command)
{
    switch (command) {
    case ID_IMAGE_BINARY:
    case ID_IMAGE_GRAY:
    case ID_IMAGE_INDEXED:
    case ID_IMAGE_TRUECOLOR:
        return 100;
    case ID_IMAGE_MIRROR:
    case ID_IMAGE_FLIP:
    case ID_IMAGE_ROTATE_RIGHT:
    case ID_IMAGE_ROTATE_LEFT:
    case ID_TOOL_CROP:
        return 0;
    default:
        return 10;
    }
}

bool RunImageOperation(int command, const EffectParamBlock& params, CImageEx& src, CImageEx& dst)
{
    const float* p = params.p;
    // Integer slots go through SaturatedInt, so out-of-range or NaN floats give defined values.
    auto i = [p](int slot) { return SaturatedInt(p[slot]); };
    switch (command) {
    case ID_IMAGE_BINARY:
        return src.DecreaseBpp(1, false, nullptr, 0, &dst);
    case ID_IMAGE_GRAY:
        return src.GrayScale(&dst);
    case ID_IMAGE_INDEXED:
        return src.DecreaseBpp(8, false, nullptr, 0, &dst);
    case ID_IMAGE_TRUECOLOR:
        return src.IncreaseBpp(24, &dst);
    case ID_IMAGE_MIRROR:
        return src.Mirror(&dst);
    case ID_IMAGE_FLIP:
        return src.Flip(&dst);
    case ID_IMAGE_ROTATE_RIGHT:
        return src.RotateRight(&dst);
    case ID_IMAGE_ROTATE_LEFT:
        return src.RotateLeft(&dst);
    case ID_IMAGE_AUTO_LEVELS:
    case ID_IMAGE_LEVELS:
        return src.ApplyLevels(params.table, i(1), &dst);
    case ID_IMAGE_LIGHT:
        return src.Light(i(0), i(1), &dst);
    case ID_IMAGE_COLOR_BALANCE:
    case ID_IMAGE_HSL:
        // The low byte of slot 0 picks the kind: 0 shifts red, green and blue by slots 1 to 3, and
        // anything else calls AdjustHsl. A slot 0 value of 256 also counts as 0.
        if ((i(0) & 0xFF) == 0)
            return src.ShiftRGB(i(1), i(2), i(3), &dst);
        return src.AdjustHsl(i(1), i(2), i(3), &dst);
    case ID_IMAGE_GAMMA:
        // Slot 0 is in thousandths: 1000 gives a gamma of 1.0.
        return src.Gamma(p[0] * 0.001f, &dst);
    case ID_IMAGE_ROTATE_FREE: {
        const int interpolation = i(1);
        const int overflow = i(2);
        // Both indices select from the seven-entry tables, so values outside 0..6 fail the run.
        if (interpolation < 0 || interpolation > 6 || overflow < 0 || overflow > 6)
            return false;
        const COLORREF fill = static_cast<COLORREF>(i(4));
        // COLORREF has red in its low byte while RGBQUAD starts with blue, so the channels are
        // reordered.
        const RGBQUAD colour{GetBValue(fill), GetGValue(fill), GetRValue(fill), 0};
        return src.Rotate2(static_cast<float>(i(0)) * 0.01f, &dst, kRotateInterpolation[interpolation],
                           kRotateOverflow[overflow], overflow == 0 ? &colour : nullptr, true, p[3] != 0);
    }
    case ID_TOOL_CROP:
        return src.Crop(i(0), i(1), i(2), i(3), &dst);
    case ID_IMAGE_NOISE:
        return src.Noise(i(0), &dst);
    case ID_IMAGE_OIL_PAINT:
        return src.OilPaint(i(0), i(1), &dst);
    case ID_IMAGE_JITTER:
        return src.Jitter(static_cast<int>(p[0] * 0.1f), &dst);
    case ID_IMAGE_ERODE:
    case ID_IMAGE_DILATE: {
        // An even size of at least 2: 350 gives 2 * 3 = 6, and anything below 200 gives 2.
        const long k = std::max(2, 2 * static_cast<int>(p[0] * 0.01f));
        return command == ID_IMAGE_ERODE ? src.Erode(k, &dst) : src.Dilate(k, &dst);
    }
    case ID_IMAGE_MOSAIC:
        // Two plus the whole tenths of slot 0, but at least 2: 55 gives 2 + 5 = 7.
        return src.Mosaic(std::max(2, 2 - static_cast<int>(p[0] * -0.1f)), &dst);
    case ID_IMAGE_THRESHOLD:
        // Tenths of a percent are truncated to whole percent, then scaled to 0..255: 500 gives 50
        // % and a level of 127.
        return src.Threshold(static_cast<BYTE>(static_cast<int>(static_cast<int>(p[0] * 0.1f) * 0.01 * 255.0)), &dst);
    case ID_IMAGE_SKEW:
        return src.Skew(p[1], p[2], i(3), i(4), i(0) == 1, &dst);
    case ID_IMAGE_PINCH:
        return src.CircleTransform(kCirclePinch, 0, 1.0f, &dst);
    case ID_IMAGE_BULGE:
        return src.CircleTransform(kCircleBulge, 0, 1.0f, &dst);
    case ID_IMAGE_SWIRL:
        return src.CircleTransform(kCircleSwirl, 0, p[0], &dst);
    case ID_IMAGE_CYLINDER:
        return src.CircleTransform(kCircleCylinder, 0, 1.0f, &dst);
    case ID_IMAGE_BATHROOM:
        return src.CircleTransform(kCircleBathroom, 0, 1.0f, &dst);
    case ID_IMAGE_GAUSSIAN_BLUR:
        return src.GaussianBlur(static_cast<int>(p[0] * 0.06f), &dst);
    case ID_IMAGE_MOTION_BLUR:
        // Only a slot 2 of exactly 1.0 turns the last flag on.
        return src.MotionBlur(i(1), p[0] * 0.01f, p[2] == 1.0f, &dst);
    case ID_IMAGE_EMBOSS:
        return src.Emboss(p[0], &dst);
    case ID_IMAGE_RADIAL_BLUR:
        return src.RadialBlur(p[0] * 0.01f, &dst);
    case ID_IMAGE_OLD_PHOTO:
        return src.ApplyLevelsToGray(params.table, &dst);
    case ID_IMAGE_RESIZE:
        return src.Resample(i(0), i(1), i(2), &dst);
    default:
        return false;
    }
}

// What a run shares between its worker and the window.
struct CImageOperationWorker::State {
    HWND target = nullptr;
    // The task's generation, set as the worker starts and packed into every message so that
    // reports of an earlier run can be dropped.
    quint32 run = 0;
    int command = 0;
    EffectParamBlock params;
    // Frees a table handed over by Start once the last owner of the State lets it go.
    std::unique_ptr<LevelsTable> ownedTable;
    std::shared_ptr<CImageEx> source;
    CImageEx result;
    std::shared_ptr<Band> band;
    bool succeeded = false;
    // Starts at the clock's epoch, so the first report always passes the interval check.
    std::chrono::steady_clock::time_point lastReport{};

    // On the worker's thread, inside the operation: copies the rows finished since the last
    // report and tells the window, not more often than it can paint.
    void Report(int done, int total)
    {
        // The first and the final row counts are not reported here; the worker's closing message
        // covers the end.
        if (total <= 0 || done <= 0 || done >= total)
            return;
        const auto now = std::chrono::steady_clock::now();
        // Reports within 33 ms of the last one are skipped, band copy included.
        if (now - lastReport < kReportInterval)
            return;
        lastReport = now;
        CopyBand(done);
        PostMessage(target, WM_OPERATION_PROGRESS, MakeProgressWParam(run, done), total);
    }

    void CopyBand(int done)
    {
        // Rows are copied only for a result the size of the source, so a rotated or resized
        // picture shows nothing early.
        if (!result.IsValid() || result.GetWidth() != source->GetWidth() || result.GetHeight() != source->GetHeight())
            return;
        std::lock_guard lock(band->lock);
        CImageEx& rows = band->rows;
        if (rows.GetWidth() != result.GetWidth() || rows.GetHeight() != result.GetHeight()
            || rows.GetBpp() != result.GetBpp()) {
            // A band of another size or depth is rebuilt, and copying starts again from row 0.
            if (!rows.Create(result.GetWidth(), result.GetHeight(), result.GetBpp()))
                return;
            band->rowsDone = 0;
        }
        if (result.GetNumColors() > 0)
            rows.SetPalette(result.GetPalette(), result.GetNumColors());
        const int last = std::min<int>(done, static_cast<int>(result.GetHeight()));
        // Copies only rows not copied before; rowsDone never goes back.
        for (int y = band->rowsDone; y < last; ++y)
            std::memcpy(rows.GetBits(y), result.GetBits(y), result.GetEffWidth());
        band->rowsDone = std::max(band->rowsDone, last);
    }
};

namespace {
// Per thread, so the free callback reaches the State of the run on its own thread and does nothing
// on other threads.
thread_local CImageOperationWorker::State* t_running = nullptr;
}

int ImageOperationProgress(int done, int total)
{
    // Only even counts, and counts from total - 1 up, reach Report.
    if (t_running && (done % 2 == 0 || done >= total - 1))
        t_running->Report(done, total);
    return 0;
}

CImageOperationWorker::~CImageOperationWorker()
{
    Stop();
}

bool CImageOperationWorker::Start(HWND target, int command, const EffectParamBlock& params, bool ownsTable,
                                  std::shared_ptr<CImageEx> source)
{
    // A run not yet taken is stopped before a new State and Band replace the old ones.
    Stop();
    m_band = std::make_shared<Band>();
    m_state = std::make_shared<State>();
    State& s = *m_state;
    s.target = target;
    s.command = command;
    s.params = params;
    if (ownsTable)
        s.ownedTable.reset(params.table);
    s.source = std::move(source);
    // A failure leaves its text here; no earlier one may pass for it.
    s.source->SetLastError({});
    s.band = m_band;
    s.result.pfnProgress = s.source->pfnProgress;
    // The lambda keeps its own reference to the State, which stays valid after Stop or TakeResult
    // resets m_state.
    const unsigned started = m_task.Start([state = m_state](CTaskRun& run) {
        state->run = run.Generation();
        // Ties the run's cancellation to the bCancel flags of both images, so a stop can interrupt
        // the operation inside either one.
        CTaskRun::CancelScope sourceScope(run, state->source->bCancel);
        CTaskRun::CancelScope resultScope(run, state->result.bCancel);
        // Set only around the operation, so progress calls outside it report nothing.
        t_running = state.get();
        state->succeeded = RunImageOperation(state->command, state->params, *state->source, state->result);
        t_running = nullptr;
        // Posted on success and failure alike; its 100 ends the window's progress.
        PostMessage(state->target, WM_OPERATION_PROGRESS, MakeProgressWParam(state->run, 100), 100);
    });
    if (started)
        return true;
    m_strLastError = ThreadStartFailureText().toStdString();
    m_state.reset();
    m_band.reset();
    return false;
}

void CImageOperationWorker::Stop()
{
    if (!m_task.IsRunning())
        return;
    m_task.Stop();
    // The source is the window's picture: it must not stay cancelled.
    m_state->source->bCancel = 0;
    m_state.reset();
    m_band.reset();
}

std::unique_ptr<CImageEx> CImageOperationWorker::TakeResult()
{
    // With no run there is nothing to take, and the last error stays as it was.
    if (!m_task.IsRunning())
        return nullptr;
    m_task.Join();
    std::unique_ptr<CImageEx> out;
    m_strLastError.clear();
    if (m_state->succeeded && m_state->result.IsValid()) {
        out = std::make_unique<CImageEx>();
        // The pixels move into a new image whose progress callback is cleared.
        out->Transfer(m_state->result);
        out->pfnProgress = nullptr;
    } else {
        // The source's error text is kept for the caller; Start cleared it, so it comes from this
        // run.
        m_strLastError = m_state->source->GetLastError();
    }
    m_state.reset();
    m_band.reset();
    return out;
}
