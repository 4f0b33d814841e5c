/*
 * Sets the auto-levels job's title and worker; the worker hands RunPerFileLoop a step that applies
 * AutoLevelsImage to each picture.
 */
#include "batch/AutoLevelsJob.h"

#include "batch/BatchRun.h"
#include "imaging/LevelsTable.h"

CAutoLevelsJob::CAutoLevelsJob()
{
    m_strTitle = QStringLiteral("Adjusting auto-leve of the  images");
    m_pfnThreadProc = AutoLevelsJobThreadProc;
}

void AutoLevelsJobThreadProc(CBatchJob* job)
{
    RunPerFileLoop(job, [](CBatchJob&, CImageEx& image) { return AutoLevelsImage(&image); });
}
