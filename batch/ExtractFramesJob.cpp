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
    CBatchRun run(*extract);
    if (extract->m_sources.isEmpty())
        return;
    const QString path = extract->m_sources.front();
    const int total = static_cast<int>(extract->m_frames.size());
    // A frame that fails to load uses up its number: outputs are numbered by selection place.
    for (int k = 1; k <= total && run.Running(); ++k) {
        CImageEx image;
        image.SetFrame(extract->m_frames[static_cast<std::size_t>(k - 1)]);
        if (run.Load(image, path)) {
            extract->AttachProgress(image);
            run.FixDepth(image);
            extract->ApplyOutputOptions(image);
            run.SaveOutput(image, path, k);
            extract->NotifyFile(k, total, path);
        }
        run.Release();
    }
}
