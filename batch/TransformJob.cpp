#include "batch/TransformJob.h"

#include "batch/BatchRun.h"
#include "imaging/ImageFormats.h"
#include "res/StringTable.h"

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
        transform->AttachProgress(image);
        const bool turned = Transform(image, transform->m_nTransform);
        // The kit's save writes a unique work file beside the source and renames it over the
        // source only once the whole picture is written, keeping the source's mode.
        if (run.Running()) {
            if (!turned)
                run.Fail(path, QString::fromUtf8(image.GetLastError()));
            else if (!image.Save(path.toStdString(), static_cast<DWORD>(format)))
                run.Fail(path, QString::fromUtf8(image.GetLastError()));
        }
        ++count;
        transform->NotifyFile(count, total, path);
        run.Release();
    }
}
