/*
 * Saves the chosen frames of the first source picture as separate outputs. Each entry of m_frames
 * becomes one item that loads the same file at its own frame.
 */
#include "batch/ExtractFramesJob.h"

#include "batch/BatchRun.h"

CExtractFramesJob::CExtractFramesJob()
{
    m_strTitle = QStringLiteral("Extracting frames");
    m_pfnThreadProc = ExtractFramesJobThreadProc;
}

void ExtractFramesJobThreadProc(CBatchJob* job)
{
    auto* extract = static_cast<CExtractFramesJob*>(job);
    if (!extract)
        return;
    // The run is created before the empty-source check, so its begin and end callbacks still fire
    // when nothing is extracted.
    CBatchRun run(*extract);
    if (extract->m_sources.isEmpty())
        return;
    QStringList paths;
    for (std::size_t k = 0; k < extract->m_frames.size(); ++k)
        paths << extract->m_sources.front();
    // A frame that fails to load uses up its number: outputs are numbered by selection place.
    run.ForEach(paths, BatchNumbering::kPosition, [&run, extract](CBatchItem& item) {
        CImageEx& image = item.NewImage();
        image.SetFrame(extract->m_frames[std::size_t(item.Index())]);
        if (!item.Load(image))
            return;
        // Each frame counts as soon as it loads, before the depth fix and resize.
        item.Count();
        if (item.Check(run.FixDepth(image), image) && item.Check(extract->ApplyOutputOptions(image), image))
            item.SaveOutput(image);
    });
}
