#include "batch/TransformJob.h"

#include "batch/BatchRun.h"
#include "imaging/ImageFormats.h"
#include "res/StringTable.h"

#include <memory>
#include <vector>

CTransformJob::CTransformJob()
{
    m_pfnThreadProc = TransformJobThreadProc;
}

namespace {

bool Transform(CImageEx& image, int code)
{
    switch (code) {
    case kTransformMirror: return image.Mirror();
    case kTransformFlip: return image.Flip();
    case kTransformRotateRight: return image.RotateRight();
    case kTransformRotateLeft: return image.RotateLeft();
    case kTransformRotate180: return image.Rotate180();
    default: return true;
    }
}

// Loads and turns frames 1.. of the file whose first frame is `first`, for a save of them all.
// Empty with the failure recorded when one cannot be had.
std::vector<std::unique_ptr<CImageEx>> TurnFollowingFrames(CBatchRun& run, const CImageEx& first, const QString& path,
                                                           int code, bool& ok)
{
    std::vector<std::unique_ptr<CImageEx>> frames;
    ok = true;
    for (long i = 1; ok && i < first.GetNumFrames() && run.Running(); ++i) {
        auto frame = std::make_unique<CImageEx>();
        frame->SetFrame(i);
        ok = run.Load(*frame, path);
        if (ok && !Transform(*frame, code)) {
            run.Fail(path, QString::fromUtf8(frame->GetLastError()));
            ok = false;
        }
        frames.push_back(std::move(frame));
    }
    return frames;
}

// Turns every frame of the picture whose first frame is loaded in `image` and writes them all
// over the file. A file with frames its format cannot write back is refused untouched.
void TransformFile(CBatchRun& run, CTransformJob& job, CImageEx& image, const QString& path, int format)
{
    const long frames = image.GetNumFrames();
    if (frames > 1 && !CxImage::CanSaveFrames(DWORD(format))) {
        run.Fail(path, LoadStringRes(38906, QStringLiteral("The file holds %1 frames that cannot all be written "
                                                           "back; it was left as it was."))
                           .arg(frames));
        return;
    }
    job.AttachProgress(image);
    if (!Transform(image, job.m_nTransform)) {
        if (run.Running())
            run.Fail(path, QString::fromUtf8(image.GetLastError()));
        return;
    }
    bool ok = true;
    const auto following = TurnFollowingFrames(run, image, path, job.m_nTransform, ok);
    std::vector<const CxImage*> more;
    for (const auto& frame : following)
        more.push_back(frame.get());
    // The kit's save encodes the whole picture before it touches the source, and never
    // replaces a read-only source or splits its hard links.
    if (ok && run.Running() && !image.SaveFrames(path.toStdString(), more, DWORD(format)))
        run.Fail(path, QString::fromUtf8(image.GetLastError()));
}

} // namespace

void TransformJobThreadProc(CBatchJob* job)
{
    auto* transform = static_cast<CTransformJob*>(job);
    if (!transform)
        return;
    CBatchRun run(*transform);
    const int total = static_cast<int>(transform->m_sources.size());
    int count = 0;
    for (const QString& path : std::as_const(transform->m_sources)) {
        if (!run.Running())
            break;
        const int format = GetImageFormatFromFileName(path);
        if (!CanSaveImageFormat(path)) {
            run.Fail(path, LoadStringRes(38903, QStringLiteral("Pictures of this type cannot be saved.")));
            continue;
        }
        CImageEx image;
        if (!run.Load(image, path)) {
            run.Release();
            continue;
        }
        TransformFile(run, *transform, image, path, format);
        ++count;
        transform->NotifyFile(count, total, path);
        run.Release();
    }
}
