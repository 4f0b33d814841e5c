#include "batch/WatermarkJob.h"

#include "batch/BatchRun.h"
#include "platform/gdi/DC.h"

CWatermarkJob::CWatermarkJob()
{
    m_strTitle = QStringLiteral("Making watermarks");
    m_pfnThreadProc = WatermarkJobThreadProc;
}

// Only CWatermarkJob installs this procedure.
void WatermarkJobThreadProc(CBatchJob* job)
{
    if (!job)
        return;
    const WatermarkSettings& settings = static_cast<CWatermarkJob*>(job)->m_settings;
    // A measuring context of its own for each file, as the files are drawn on several threads.
    RunPerFileLoop(job, [&settings](CBatchJob&, CImageEx& image) {
        CDC measure;
        return DrawWatermark(settings, &image, &measure);
    });
}
