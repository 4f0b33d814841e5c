#pragma once
// Saves chosen frames of one multi-frame file as separate pictures, numbered by their place
// in the selection.

#include "batch/BatchJob.h"

#include <vector>

class CExtractFramesJob : public CBatchJob {
public:
    CExtractFramesJob();

    // Frame indexes to extract, in order.
    std::vector<int> m_frames;
};

void ExtractFramesJobThreadProc(CBatchJob* job);
