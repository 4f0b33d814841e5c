#pragma once
// The reading of one acquisition, run on a worker: the chosen settings go to the device, then
// page after page is started, read frame by frame and handed over, until the wanted number of
// pages is reached or the feeder is empty. A cancel stops the device at once (sane_cancel)
// and drops the page being read.

#include "platform/scanner/core/ScanPage.h"
#include "platform/scanner/core/ScanSettings.h"

#include <sane/sane.h>

#include <atomic>
#include <functional>

class CSaneDevice;

class CScanJob {
public:
    // Hands a complete page over; false stops the job.
    using Deliver = std::function<bool(CScanPage& page)>;
    // Per cent of the page being read, called when it changes.
    using Progress = std::function<void(int percent)>;

    // `pages` > 0: at most that many; otherwise every page of a feeder, one from any other
    // source.
    CScanJob(CSaneDevice& device, CScanSettings settings, int pages);

    void Run(const std::atomic<bool>& cancel, const Deliver& deliver, const Progress& progress);

    // SANE_STATUS_GOOD after a run that ended normally (an empty feeder after at least one
    // page included), SANE_STATUS_CANCELLED after a cancel, else the device's failure.
    SANE_Status Status() const { return m_status; }
    int PagesDelivered() const { return m_delivered; }

private:
    int PageLimit() const;
    SANE_Status ReadPage(CScanPage& page, const std::atomic<bool>& cancel, const Progress& progress);
    SANE_Status ReadFrame(CScanPage& page, const std::atomic<bool>& cancel, const Progress& progress);

    CSaneDevice& m_device;
    CScanSettings m_settings;
    int m_pages;
    SANE_Status m_status = SANE_STATUS_GOOD;
    int m_delivered = 0;
    bool m_cancelSent = false;
};
