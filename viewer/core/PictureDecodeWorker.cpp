/*
 * Decodes one picture file on a background task: for frame -1, first a reduced JPEG, then the full
 * decode of the requested frame. Each Start makes a fresh Decode that the task fills and reports
 * on with posted messages. The interface thread reads it back through TakeReduced and TakeResult.
 */
#include "viewer/core/PictureDecodeWorker.h"

#include "viewer/core/ZoomRatio.h"

#include <algorithm>
#include <optional>
#include <utility>

ReducedPicture DecodeReduced(const QString& path, int preset, QSize client, CTaskRun* run)
{
    // This first load only learns the file's type and full size; a reduced picture is decoded
    // again below at the chosen scale.
    CImageEx probe;
    probe.SetEscape(1);
    if (!probe.LoadByExtension(path) || probe.GetType() != CXIMAGE_FORMAT_JPG)
        return {};
    const int w = static_cast<int>(probe.GetWidth()), h = static_cast<int>(probe.GetHeight());
    const int reduction = CoveringReduction(ZoomForMode(preset, client.width(), client.height(), w, h));
    // Below 2 the zoom shows the picture at more than half size, so a reduced decode would not be
    // smaller than needed.
    if (reduction < 2)
        return {};
    auto picture = std::make_shared<CImageEx>();
    // With a run, the picture's cancel byte is tied to it, so stopping the task can cut this
    // decode short.
    std::optional<CTaskRun::CancelScope> scope;
    if (run)
        scope.emplace(*run, picture->bCancel);
    picture->SetJpegScale(static_cast<BYTE>(reduction));
    if (!picture->LoadByExtension(path) || !picture->IsValid())
        return {};
    return {std::move(picture), w, h, reduction};
}

struct CPictureDecodeWorker::Decode {
    PictureRequest request;
    CImageEx picture;
    bool loaded = false;
    int frames = 0;
    std::mutex reducedLock;
    ReducedPicture reduced;   // guarded by reducedLock

    void Run(CTaskRun& run, HWND target)
    {
        if (request.frame == -1) {
            ReducedPicture made = DecodeReduced(request.path, request.preset, request.client, &run);
            const bool madeReduced = made.image != nullptr;
            // Stored under the lock before the report is posted, so TakeReduced finds it once
            // WM_PICTURE_REDUCED arrives.
            if (madeReduced) {
                std::lock_guard lock(reducedLock);
                reduced = std::move(made);
            }
            // A cancelled run posts nothing more and skips the full decode.
            if (run.IsCancelled())
                return;
            if (madeReduced)
                run.Post(target, WM_PICTURE_REDUCED);
        }
        CTaskRun::CancelScope scope(run, picture.bCancel);
        picture.SetFrame(std::max(request.frame, 0));
        loaded = picture.LoadByExtension(request.path) && picture.IsValid();
        if (loaded && request.frame == -1)
            frames = static_cast<int>(picture.GetNumFrames());
        // Posted on failure too; TakeResult tells success by `loaded` and the cancel byte.
        run.Post(target, WM_PICTURE_DECODED);
    }
};

CPictureDecodeWorker::~CPictureDecodeWorker()
{
    Stop();
}

bool CPictureDecodeWorker::Start(HWND target, PictureRequest request)
{
    Stop();
    m_decode = std::make_shared<Decode>();
    m_decode->request = std::move(request);
    // The task keeps its own reference, so the Decode lives until the run ends even after m_decode
    // is reset.
    if (m_task.Start([decode = m_decode, target](CTaskRun& run) { decode->Run(run, target); }))
        return true;
    m_decode.reset();
    return false;
}

ReducedPicture CPictureDecodeWorker::TakeReduced()
{
    if (!m_decode)
        return {};
    std::lock_guard lock(m_decode->reducedLock);
    return std::exchange(m_decode->reduced, {});
}

void CPictureDecodeWorker::Stop()
{
    m_task.Stop();
    m_decode.reset();
}

DecodedPicture CPictureDecodeWorker::TakeResult()
{
    if (!m_task.IsRunning())
        return {};
    m_task.Join();
    DecodedPicture out;
    // A decode that was cancelled counts as failed even when its load returned true.
    if (m_decode->loaded && !m_decode->picture.bCancel.load()) {
        out.image = std::make_unique<CImageEx>();
        out.image->Transfer(m_decode->picture);
        out.frames = m_decode->frames;
    } else {
        out.error = QString::fromUtf8(m_decode->picture.GetLastError());
    }
    m_decode.reset();
    return out;
}
