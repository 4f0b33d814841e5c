#pragma once
// Row bookkeeping of the program's own decoders: before each row the cancel byte of the image
// being loaded is tested, and every nProgressStep rows its progress callback hears of it.

#include "platform/kit/CxImage.h"

class DecoderRows {
public:
    // `total` rows in all; counting starts at `first` when a decoder reports in two passes.
    DecoderRows(const CxImage& settings, CxImage& out, DWORD total, DWORD first = 0)
        : m_settings(settings), m_out(out), m_total(total), m_row(first)
    {
    }

    // False, with the last-error text set on the decoded image, when the load was cancelled.
    bool Next()
    {
        if (m_settings.bCancel) {
            m_out.SetLastError("Decode: cancelled");
            return false;
        }
        const DWORD step = m_settings.nProgressStep > 0 ? static_cast<DWORD>(m_settings.nProgressStep) : 1;
        if (m_row % step == 0)
            m_settings.NotifyProgress(static_cast<int>(m_row), static_cast<int>(m_total));
        ++m_row;
        return true;
    }

private:
    const CxImage& m_settings;
    CxImage& m_out;
    DWORD m_total;
    DWORD m_row;
};
