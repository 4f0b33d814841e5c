#include "platform/scanner/core/ScanJob.h"

#include "platform/scanner/core/SaneDevice.h"
#include "platform/scanner/core/SaneLibrary.h"
#include "platform/scanner/core/ScanPage.h"

#include <climits>
#include <new>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr SANE_Int kReadChunk = 64 * 1024;

}   // namespace

CScanJob::CScanJob(std::shared_ptr<CSaneDevice> device, CScanSettings settings, int pages)
    : m_device(std::move(device)), m_settings(std::move(settings)), m_pages(pages)
{
}

int CScanJob::PageLimit() const
{
    if (m_pages > 0)
        return m_pages;
    return CSaneDevice::IsFeeder(m_settings.source) ? INT_MAX : 1;
}

void CScanJob::Run(const Deliver& deliver, const Progress& progress)
{
    try {
        ReadPages(deliver, progress);
    } catch (const std::bad_alloc&) {
        // A page larger than the memory left ends this scan, not the program.
        m_status = SANE_STATUS_NO_MEM;
    }
    // Ends the batch, as SANE asks after the last page, and stops a device still moving.
    m_device->Cancel();
    if (m_status != SANE_STATUS_GOOD && m_status != SANE_STATUS_CANCELLED)
        m_statusText = CSaneLibrary::Instance().StatusText(m_status);
}

void CScanJob::Cancel()
{
    m_cancelled = true;
    std::lock_guard lock(m_readMutex);
    if (m_inRead && !m_cancelSent) {
        // The device answers the read with SANE_STATUS_CANCELLED.
        m_device->Cancel();
        m_cancelSent = true;
    }
}

bool CScanJob::EnterRead()
{
    std::lock_guard lock(m_readMutex);
    m_inRead = !m_cancelled.load();
    return m_inRead;
}

bool CScanJob::LeaveRead()
{
    std::lock_guard lock(m_readMutex);
    m_inRead = false;
    return m_cancelSent;
}

void CScanJob::ReadPages(const Deliver& deliver, const Progress& progress)
{
    m_status = m_device->Apply(m_settings);
    for (int page = 0; m_status == SANE_STATUS_GOOD && page < PageLimit(); ++page) {
        if (m_cancelled.load()) {
            m_status = SANE_STATUS_CANCELLED;
            break;
        }
        CxImage picture;
        const SANE_Status status = ScanPicture(picture, progress);
        // An empty feeder ends a run that has pages; with none it is what the user must hear.
        if (status == SANE_STATUS_NO_DOCS && page > 0)
            break;
        m_status = status;
        if (m_status != SANE_STATUS_GOOD)
            break;
        if (!deliver(picture)) {
            m_status = SANE_STATUS_CANCELLED;
            break;
        }
        ++m_delivered;
    }
}

SANE_Status CScanJob::ScanPicture(CxImage& picture, const Progress& progress)
{
    CScanPage page;
    const SANE_Status status = ReadPage(page, progress);
    if (status != SANE_STATUS_GOOD)
        return status;
    if (m_cancelled.load())
        return SANE_STATUS_CANCELLED;
    // The device said the page was over before sending any of it.
    if (page.Height() == 0) {
        m_emptyPage = true;
        return SANE_STATUS_IO_ERROR;
    }
    // A page the kit cannot hold as one picture.
    if (!page.TakePicture(picture, int(m_settings.resolution)))
        return SANE_STATUS_NO_MEM;
    return SANE_STATUS_GOOD;
}

SANE_Status CScanJob::ReadPage(CScanPage& page, const Progress& progress)
{
    do {
        // A cancel before a frame or while the device starts it is left to Run's closing
        // sane_cancel: the device is asked nothing further.
        if (m_cancelled.load())
            return SANE_STATUS_CANCELLED;
        SANE_Status status = m_device->Start();
        if (status != SANE_STATUS_GOOD)
            return status;
        if (m_cancelled.load())
            return SANE_STATUS_CANCELLED;
        SANE_Parameters params{};
        status = m_device->GetParameters(params);
        if (status != SANE_STATUS_GOOD)
            return status;
        std::string reason;
        if (!page.BeginFrame(params, reason))
            return SANE_STATUS_UNSUPPORTED;
        status = ReadFrame(page, progress);
        if (status != SANE_STATUS_GOOD)
            return status;
    } while (!page.IsComplete());
    return SANE_STATUS_GOOD;
}

SANE_Status CScanJob::ReadFrame(CScanPage& page, const Progress& progress)
{
    std::vector<SANE_Byte> buffer(kReadChunk);
    int percent = -1;
    for (;;) {
        // A cancel outside a read is left to Run's closing sane_cancel.
        if (!EnterRead())
            return SANE_STATUS_CANCELLED;
        SANE_Int length = 0;
        const SANE_Status status = m_device->Read(buffer.data(), kReadChunk, length);
        if (LeaveRead())
            return SANE_STATUS_CANCELLED;
        if (status == SANE_STATUS_EOF)
            return SANE_STATUS_GOOD;
        if (status != SANE_STATUS_GOOD)
            return status;
        page.AddBytes(buffer.data(), static_cast<std::size_t>(length));
        if (const std::size_t expected = page.ExpectedBytes()) {
            const int now = static_cast<int>(page.BytesRead() * 100 / expected);
            if (now != percent)
                progress(percent = now);
        }
    }
}
