#pragma once
// The reading of one acquisition, run on a worker: the chosen settings go to the device, then
// page after page is started, read frame by frame and handed over, until the wanted number of
// pages is reached or the feeder is empty. A cancel stops the device at once (sane_cancel, which
// SANE allows from another thread while a read blocks) and drops the page being read.
//
// The job shares the device, so a job left to end on its worker after a cancel keeps it open
// until its last call has returned; whoever lets go of the device last closes it.

#include "platform/scanner/core/ScanPage.h"
#include "platform/scanner/core/ScanSettings.h"

#include <sane/sane.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>

class CSaneDevice;

class CScanJob {
public:
    // Hands a complete page over; false stops the job.
    using Deliver = std::function<bool(CScanPage& page)>;
    // Per cent of the page being read, called when it changes.
    using Progress = std::function<void(int percent)>;

    // `pages` > 0: at most that many; otherwise every page of a feeder, one from any other
    // source.
    CScanJob(std::shared_ptr<CSaneDevice> device, CScanSettings settings, int pages);

    void Run(const std::atomic<bool>& cancel, const Deliver& deliver, const Progress& progress);
    // Any thread, while Run may be blocked in a read: makes the device end the read.
    void Cancel();

    // After Run. SANE_STATUS_GOOD after a run that ended normally (an empty feeder after at
    // least one page included), SANE_STATUS_CANCELLED after a cancel, SANE_STATUS_NO_MEM when a
    // page did not fit in memory, else the device's failure.
    SANE_Status Status() const { return m_status; }
    // SANE's text for a failed Status, taken on the worker.
    const std::string& StatusText() const { return m_statusText; }
    // The failure was a page the device ended before its first byte.
    bool EndedOnEmptyPage() const { return m_emptyPage; }
    int PagesDelivered() const { return m_delivered; }

private:
    int PageLimit() const;
    void ReadPages(const std::atomic<bool>& cancel, const Deliver& deliver, const Progress& progress);
    SANE_Status ReadPage(CScanPage& page, const std::atomic<bool>& cancel, const Progress& progress);
    SANE_Status ReadFrame(CScanPage& page, const std::atomic<bool>& cancel, const Progress& progress);

    std::shared_ptr<CSaneDevice> m_device;
    CScanSettings m_settings;
    int m_pages;
    SANE_Status m_status = SANE_STATUS_GOOD;
    std::string m_statusText;
    bool m_emptyPage = false;
    int m_delivered = 0;
    bool m_cancelSent = false;
};
