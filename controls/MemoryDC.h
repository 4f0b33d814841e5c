#pragma once
// Flicker-free painting: a paint handler draws into this off-screen context, which covers the
// target's clip box with the target's own coordinates, and the picture reaches the target in
// one block when the object goes out of scope. On a printer it draws straight on the target.

#include "platform/gdi/DC.h"

class CMemoryDC : public CDC {
public:
    explicit CMemoryDC(CDC* target);
    ~CMemoryDC() override;

private:
    CDC* m_pDC;
    CBitmap* m_oldBitmap = nullptr;
    CBitmap m_bitmap;
    CRect m_rect;
    BOOL m_bMemDC;
    // The target's pixels could be read, so the off-screen picture started from them and is
    // copied back whole; otherwise it started transparent and is laid over the target.
    bool m_startedFromTarget = false;
};
