#include "batch/TransformJob.h"

#include "batch/BatchRun.h"
#include "imaging/ImageFormats.h"
#include "res/StringTable.h"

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
// False with the failure recorded when one cannot be had.
bool TurnFollowingFrames(CBatchItem& item, const CImageEx& first, int code, std::vector<const CxImage*>& frames)
{
    for (long i = 1; i < first.GetNumFrames() && item.Running(); ++i) {
        CImageEx& frame = item.NewImage();
        frame.SetFrame(i);
        if (!item.Load(frame))
            return false;
        if (!Transform(frame, code)) {
            item.Fail(frame);
            return false;
        }
        frames.push_back(&frame);
    }
    return true;
}

// Turns every frame of the picture whose first frame is loaded in `image` and writes them all
// over the file. A file with frames its format cannot write back is refused untouched.
void TransformFile(CBatchItem& item, int code, CImageEx& image, int format)
{
    const long frames = image.GetNumFrames();
    if (frames > 1 && !CxImage::CanSaveFrames(DWORD(format))) {
        item.Fail(LoadStringRes(38906, QStringLiteral("The file holds %1 frames that cannot all be written "
                                                      "back; it was left as it was."))
                      .arg(frames));
        return;
    }
    if (!Transform(image, code)) {
        if (item.Running())
            item.Fail(image);
        return;
    }
    std::vector<const CxImage*> more;
    // The kit's save encodes the whole picture before it touches the source, and never
    // replaces a read-only source or splits its hard links.
    if (!TurnFollowingFrames(item, image, code, more) || !item.Running())
        return;
    if (image.SaveFrames(item.Path().toStdString(), more, DWORD(format)))
        item.Saved(image);
    else
        item.Fail(image);
}

} // namespace

void TransformJobThreadProc(CBatchJob* job)
{
    auto* transform = static_cast<CTransformJob*>(job);
    if (!transform)
        return;
    CBatchRun run(*transform);
    run.ForEach(transform->m_sources, BatchNumbering::kInPlace, [transform](CBatchItem& item) {
        const int format = GetImageFormatFromFileName(item.Path());
        if (!CanSaveImageFormat(item.Path())) {
            item.Fail(LoadStringRes(38903, QStringLiteral("Pictures of this type cannot be saved.")));
            return;
        }
        CImageEx& image = item.NewImage();
        if (!item.Load(image))
            return;
        item.Count();
        TransformFile(item, transform->m_nTransform, image, format);
    });
}
