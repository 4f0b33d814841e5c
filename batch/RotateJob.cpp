/*
 * Runs the rotation job's worker. The constructor installs the title and the thread procedure. The
 * worker builds the path list from the items in their own order and hands it to the batch run. For
 * each file it takes either the shared rotation or the item at the file's index. It then loads the
 * picture, fixes its depth, turns it, applies the output options and saves it, stopping at the
 * first step that fails.
 */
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
bool RotateImage(CImageEx& image, const RotateItem& item)
{
    // The angle is scaled to thousandths and truncated before the test. So 360 gives 360000 and
    // -720 gives -720000, and both are skipped, while 90.5 gives 90500 and is turned.
    if (static_cast<int>(item.fAngle * 1000) % 360000 == 0)
        return true;
    const RGBQUAD back = RGBtoRGBQUAD(item.clrBack);
    return image.Rotate2(-item.fAngle, nullptr, kResampleBilinear, kOverflowBackground, &back, true, item.bKeepSize != 0);
}

} // namespace

void RotateJobThreadProc(CBatchJob* job)
{
    auto* rotate = static_cast<CRotateJob*>(job);
    if (!rotate)
        return;
    CBatchRun run(*rotate);
    QStringList paths;
    for (const RotateItem& item : rotate->m_items)
        paths << item.strPath;
    // A picture that fails to load uses up its number.
    run.ForEach(paths, BatchNumbering::kPosition, [&run, rotate](CBatchItem& item) {
        // The index is valid for m_items because the paths were taken from m_items in the same
        // order.
        const RotateItem& turn = rotate->m_bSameForAll ? rotate->m_shared : rotate->m_items[std::size_t(item.Index())];
        CImageEx& image = item.NewImage();
        if (!item.Load(image))
            return;
        if (item.Check(run.FixDepth(image), image) && item.Check(RotateImage(image, turn), image)
            && item.Check(rotate->ApplyOutputOptions(image), image))
            item.SaveOutput(image);
    });
}
