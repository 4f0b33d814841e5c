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
    // One measuring context for the whole run, used only on this thread.
    CDC measure;
    RunPerFileLoop(job, [&measure, &settings](CBatchJob&, CImageEx& image) { DrawWatermark(settings, &image, &measure); });
}
