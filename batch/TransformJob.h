#pragma once
// Flips or turns pictures in place: each file is replaced by the transformed picture in its
// own format, under its own name.

#include "batch/BatchJob.h"

// Transform codes.
enum TransformCode : int {
    kTransformMirror = 1,
    kTransformFlip = -1,
    kTransformRotateRight = 90,
    kTransformRotateLeft = -90,
    kTransformRotate180 = 180,
};

class CTransformJob : public CBatchJob {
public:
    CTransformJob();

    int m_nTransform = 0;
};

void TransformJobThreadProc(CBatchJob* job);
