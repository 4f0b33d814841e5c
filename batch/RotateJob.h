#pragma once
// Rotates each picture by its own angle (or one angle for all), then converts it like the
// convert job.

#include "batch/BatchJob.h"

#include <vector>

// One picture of a rotation job.
struct RotateItem {
    BYTE bKeepSize = 0;              // keep the canvas at the picture's size before rotation
    COLORREF clrBack = 0xFFFFFF;     // fills what the turned picture leaves uncovered
    float fAngle = 0.0f;             // degrees; positive turns clockwise
    QString strPath;
};

class CRotateJob : public CBatchJob {
public:
    CRotateJob();
    ~CRotateJob() override;

    // Drops the rotation items; the base's path list is left alone.
    void ClearSources() override;

    BYTE m_bSameForAll = 0;
    RotateItem m_shared;             // used for every picture while m_bSameForAll is set
    std::vector<RotateItem> m_items;
};

void RotateJobThreadProc(CBatchJob* job);
