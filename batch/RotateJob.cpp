#include "batch/RotateJob.h"

#include "batch/BatchRun.h"

CRotateJob::CRotateJob()
{
    m_strTitle = QStringLiteral("Rotating Images");
    m_pfnThreadProc = RotateJobThreadProc;
}

CRotateJob::~CRotateJob()
{
    CRotateJob::ClearSources();
}

void CRotateJob::ClearSources()
{
    m_items.clear();
}

namespace {

// Turns the picture clockwise by `item`'s angle unless that is a whole number of turns.
void RotateImage(CImageEx& image, const RotateItem& item)
{
    if (static_cast<int>(item.fAngle * 1000) % 360000 == 0)
        return;
    const RGBQUAD back = RGBtoRGBQUAD(item.clrBack);
    image.Rotate2(-item.fAngle, nullptr, kResampleBilinear, kOverflowBackground, &back, true, item.bKeepSize != 0);
}

} // namespace

void RotateJobThreadProc(CBatchJob* job)
{
    auto* rotate = static_cast<CRotateJob*>(job);
    if (!rotate)
        return;
    CBatchRun run(*rotate);
    const int total = static_cast<int>(rotate->m_items.size());
    // A picture that fails to load uses up its number.
    for (int i = 0; i < total && run.Running();) {
        const RotateItem& own = rotate->m_items[static_cast<std::size_t>(i)];
        RotateItem item = rotate->m_bSameForAll ? rotate->m_shared : own;
        item.strPath = own.strPath;
        CImageEx image;
        if (!run.Load(image, item.strPath)) {
            ++i;
            run.Release();
            continue;
        }
        rotate->AttachProgress(image);
        run.FixDepth(image);
        RotateImage(image, item);
        rotate->ApplyOutputOptions(image);
        if (run.Running()) {
            ++i;
            run.SaveOutput(image, item.strPath, i);
        }
        rotate->NotifyFile(i, total, item.strPath);
        run.Release();
    }
}
