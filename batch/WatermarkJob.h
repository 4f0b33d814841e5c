#pragma once
// Converts pictures like the convert job and draws a watermark on each result, after the
// resize and the depth change for the output format.

#include "batch/BatchJob.h"
#include "batch/WatermarkSettings.h"

class CWatermarkJob : public CBatchJob {
public:
    CWatermarkJob();

    WatermarkSettings m_settings;
};

void WatermarkJobThreadProc(CBatchJob* job);
