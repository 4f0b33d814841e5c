#pragma once
// Converts pictures to the output format, resizing them on the way when asked.

#include "batch/BatchJob.h"

class CConvertJob : public CBatchJob {
public:
    CConvertJob();
};

void ConvertJobThreadProc(CBatchJob* job);
