#pragma once
// Converts pictures like the convert job and applies automatic levels to each result.

#include "batch/BatchJob.h"

class CAutoLevelsJob : public CBatchJob {
public:
    CAutoLevelsJob();
};

void AutoLevelsJobThreadProc(CBatchJob* job);
