#pragma once
// The reading of one acquisition, run on a worker: the chosen settings go to the device, then
// page after page is started, read frame by frame and handed over, until the wanted number of
// pages is reached or the feeder is empty. Each page is read straight into the rows of its
// picture, which is handed over as it is. A cancel during a read stops the device at once
// (sane_cancel, which SANE allows from another thread while a read runs) and drops the page
// being read; a cancel at any other time only tells the worker, which stops the device itself
// before its next read, as SANE takes no second call into a device while one runs.
//
// The job shares the device, so a job left to end on its worker after a cancel keeps it open
// until its last call has returned; whoever lets go of the device last closes it.

#include "platform/scanner/core/ScanSettings.h"

#include <sane/sane.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

class CSaneDevice;
class CScanPage;
class CxImage;

class CScanJob {
public:
    // Hands a complete page over as a picture the receiver may take (CxImage::Transfer);
    // false stops the job.
    using Deliver = std::function<bool(CxImage& picture)>;
    // Per cent of the page being read, called when it changes.
    using Progress = std::function<void(int percent)>;

    // `pages` > 0: at most that many; otherwise every page of a feeder, one from any other
    // source.
    CScanJob(std::shared_ptr<CSaneDevice> device, CScanSettings settings, int pages);

    void Run(const Deliver& deliver, const Progress& progress);
    // Any thread, while Run runs: stops the job, and makes the device end a read in progress.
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

    // The most pages the job takes: `pages` when given, every page of a feeder, else one.
    int PageLimit() const;

private:
    void ReadPages(const Deliver& deliver, const Progress& progress);
    // The next page into `picture`.
    SANE_Status ScanPicture(CxImage& picture, const Progress& progress);
    SANE_Status ReadPage(CScanPage& page, const Progress& progress);
    SANE_Status ReadFrame(CScanPage& page, const Progress& progress);
    // Marks the worker as inside a read; false when the job is cancelled and must not read.
    bool EnterRead();
    // Marks the read as over; true when a cancel was sent to the device during it.
    bool LeaveRead();

    std::shared_ptr<CSaneDevice> m_device;
    CScanSettings m_settings;
    int m_pages;
    SANE_Status m_status = SANE_STATUS_GOOD;
    std::string m_statusText;
    bool m_emptyPage = false;
    int m_delivered = 0;
    std::atomic<bool> m_cancelled{false};
    std::mutex m_readMutex;   // guards what follows, so a cancel never meets a read's end
    bool m_inRead = false;
    bool m_cancelSent = false;
};
