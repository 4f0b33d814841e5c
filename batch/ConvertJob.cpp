/*
 * Gives the convert job its title and uses the shared per-file loop with no step of its own.
 */
#include "batch/ConvertJob.h"

#include "batch/BatchRun.h"

CConvertJob::CConvertJob()
{
    m_strTitle = QStringLiteral("Convert Images");
    m_pfnThreadProc = ConvertJobThreadProc;
}

void ConvertJobThreadProc(CBatchJob* job)
{
    RunPerFileLoop(job, nullptr);
}
