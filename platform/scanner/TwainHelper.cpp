/*
 * Drives scanning for a window in the source manager's terms on top of SANE. LoadSourceManager
 * starts a CSaneSession whose report (OnSourceManagerStarted) marks the manager open. SelectSource
 * picks a device name, OpenSource opens it on a worker, and EnableSource reads its options and
 * shows the scan dialog. That dialog's accept arrives as MSG_XFERREADY, which transfers pages
 * through a progress dialog into OnImageAcquired and then closes the source. Each step leaves its
 * outcome in m_nLastResult and m_status, each step that waits holds the window's close through
 * CCloseHold, and the open device is let go through LetGo.
 */
#include "platform/scanner/TwainHelper.h"

#include "platform/framework/PlainMessageBox.h"
#include "platform/framework/core/Profile.h"
#include "platform/kit/CxImage.h"
#include "platform/scanner/ScanProgressDlg.h"
#include "platform/scanner/ScanSettingsDlg.h"
#include "platform/scanner/ScannerStrings.h"
#include "platform/scanner/SourceSelectDlg.h"
#include "platform/scanner/WorkerCall.h"
#include "platform/scanner/core/SaneLibrary.h"
#include "res/StringTable.h"

#include <QWidget>

#include <new>

namespace {

const QString kSection = QStringLiteral("Scanner");
const QString kDefaultSource = QStringLiteral("Default Source");

// Busy and cover-open both ask to check the device, and any status not listed here (cancelled, end
// of file, unsupported and others) becomes TWCC_BUMMER.
WORD ConditionOf(SANE_Status status)
{
    switch (status) {
    case SANE_STATUS_GOOD: return TWCC_SUCCESS;
    case SANE_STATUS_NO_MEM: return TWCC_LOWMEMORY;
    case SANE_STATUS_JAMMED: return TWCC_PAPERJAM;
    case SANE_STATUS_INVAL: return TWCC_BADVALUE;
    case SANE_STATUS_ACCESS_DENIED: return TWCC_DENIED;
    case SANE_STATUS_IO_ERROR: return TWCC_OPERATIONERROR;
    case SANE_STATUS_DEVICE_BUSY:
    case SANE_STATUS_COVER_OPEN: return TWCC_CHECKDEVICEONLINE;
    default: return TWCC_BUMMER;
    }
}

}   // namespace

CTwainHelper::CTwainHelper(QWidget* owner)
{
    // Without an owner nothing is started, and every command finds the manager closed until
    // LoadSourceManager is called with one.
    if (owner)
        LoadSourceManager(owner);
}

CTwainHelper::~CTwainHelper()
{
    // The source's dialog and any open device go first; a scan still ending on its worker keeps
    // the device it shares.
    UnloadSourceManager();
}

void CTwainHelper::FillAppIdentity(TW_IDENTITY& identity)
{
    identity.Id = 0;
    identity.Version = {3, 5, 13, 1, QStringLiteral("3.5")};
    identity.ProtocolMajor = 1;
    identity.ProtocolMinor = 8;
    identity.SupportedGroups = 3;
    identity.Manufacturer = QStringLiteral("TORQA");
    identity.ProductFamily = QStringLiteral("Generic");
    identity.ProductName = QStringLiteral("Twain Test");
}

BOOL CTwainHelper::LoadSourceManager(QWidget* owner)
{
    // A call while loading or loaded keeps the running session instead of starting another, and
    // still reports TRUE.
    if (m_bLoaded || m_bLoading)
        return TRUE;
    // The identity is cleared before the owner check, so a call that fails keeps no identity from
    // an earlier load.
    m_appId = {};
    if (!owner)
        return FALSE;
    m_parent = owner;
    // The manager is usable only once OnSourceManagerStarted sets m_bManagerOpen; the retry flag
    // is cleared because this call is the retry.
    m_bLoading = TRUE;
    m_bRetryLoad = FALSE;
    // The session reports through this callback into the helper; m_session owns the session and is
    // reset in UnloadSourceManager.
    m_session = std::make_unique<CSaneSession>([this](CSaneSession::Start start) { OnSourceManagerStarted(start); });
    return TRUE;
}

void CTwainHelper::OnSourceManagerStarted(CSaneSession::Start start)
{
    m_bLoading = FALSE;
    // Any start other than Started leaves the manager closed with a failure result; only NoWorker
    // is told to the user and retried.
    if (start != CSaneSession::Start::Started) {
        m_nLastResult = TWRC_FAILURE;
        m_status.ConditionCode = TWCC_BUMMER;
        if (start == CSaneSession::Start::NoWorker) {
            m_status.ConditionCode = TWCC_LOWMEMORY;
            // Told, and tried again by the next acquire command. The session is in its own
            // report here, so it goes from the event loop.
            m_session.release()->deleteLater();
            // While this is set, CanAcquire keeps the command offered and SelectSource calls
            // LoadSourceManager again.
            m_bRetryLoad = TRUE;
            CPlainMessageBox::ShowThreadStartFailure(m_parent);
        }
        return;
    }
    m_bLoaded = TRUE;
    FillAppIdentity(m_appId);
    // sane_init has run: the manager is open.
    m_bManagerOpen = TRUE;
}

void CTwainHelper::UnloadSourceManager()
{
    // Nothing is running (no owner was given, or the session was dropped after NoWorker), so there
    // is nothing to let go.
    if (!m_session)
        return;
    // The source's dialog goes first, so its accept cannot start a transfer on a device being let
    // go.
    DisableSource();
    m_bSourceOpen = FALSE;
    m_bManagerOpen = FALSE;
    // A scan still ending on its worker keeps the device, and with it SANE, until it is done.
    if (m_device)
        LetGo(std::move(m_device));
    m_session.reset();
    m_bLoaded = FALSE;
    m_bLoading = FALSE;
}

// Example: SANE_STATUS_JAMMED gives TWRC_FAILURE with TWCC_PAPERJAM and returns FALSE.
BOOL CTwainHelper::Record(SANE_Status status)
{
    m_nLastResult = status == SANE_STATUS_GOOD ? TWRC_SUCCESS : TWRC_FAILURE;
    m_status.ConditionCode = ConditionOf(status);
    return status == SANE_STATUS_GOOD;
}

void CTwainHelper::ShowFailure(const QString& text)
{
    // m_parent is a QPointer, so a window already gone gives the message box an empty title.
    CPlainMessageBox::Show(m_parent, QMessageBox::Warning, m_parent ? m_parent->windowTitle() : QString(), text);
}

void CTwainHelper::ShowOpenFailure(const std::string& device, const std::string& failure)
{
    const QString name = QString::fromStdString(device);
    // A device the library reports as not answering gets its own message; any other failure is
    // shown with SANE's text for its status.
    if (CSaneLibrary::Instance().IsNotAnswering(device))
        ShowFailure(LoadStringRes(IDS_SOURCE_NOT_ANSWERING).arg(name));
    else
        ShowFailure(LoadStringRes(IDS_SOURCE_OPEN_FAILED).arg(name, QString::fromStdString(failure)));
}

BOOL CTwainHelper::GetDefaultSource()
{
    // The device used last comes from the settings store; an empty entry means no source is known
    // and sets TWCC_NODS.
    const QString name = GetProfileString(kSection, kDefaultSource);
    if (name.isEmpty()) {
        m_nLastResult = TWRC_FAILURE;
        m_status.ConditionCode = TWCC_NODS;
        return FALSE;
    }
    m_sourceId.ProductName = name;
    return TRUE;
}

BOOL CTwainHelper::SelectSource()
{
    // The hold covers the dialog's whole run, device search included, so a close of the window
    // meanwhile waits until this returns.
    const CCloseHold::Scope hold(m_closeHold, m_parent);
    if (!m_bManagerOpen) {
        // The manager starts asynchronously, so this command still fails and the next one finds
        // the new session.
        if (m_bRetryLoad)
            LoadSourceManager(m_parent);
        m_nLastResult = TWRC_FAILURE;
        return FALSE;
    }
    // After a cancel with a source already known, ProductName stays empty, and OpenSource then
    // reads the stored default again.
    m_sourceId = {};
    if (!m_bSourceKnown)
        m_bSourceKnown = GetDefaultSource();
    CSourceSelectDlg dialog(GetProfileString(kSection, kDefaultSource), m_parent);
    // OK with no row selected counts as not chosen.
    const bool chosen = dialog.exec() == QDialog::Accepted && !dialog.SelectedDevice().isEmpty();
    // The window is going: the command ends here, and nothing goes on to the device.
    if (m_closeHold.CloseHeld()) {
        m_nLastResult = TWRC_CANCEL;
        return FALSE;
    }
    if (chosen) {
        m_sourceId.ProductName = dialog.SelectedDevice();
        m_bSourceKnown = TRUE;
    } else if (!m_bSourceKnown && !dialog.FirstDevice().isEmpty()) {
        // Nothing used before: the first device listed is the default.
        m_sourceId.ProductName = dialog.FirstDevice();
        m_bSourceKnown = TRUE;
    }
    // The result is the selection's, not that of the default source looked up before it.
    m_nLastResult = chosen ? TWRC_SUCCESS : m_bSourceKnown ? TWRC_CANCEL : TWRC_FAILURE;
    // Example: cancelled with a device used before gives TWRC_CANCEL, TWCC_SUCCESS and TRUE;
    // cancelled with nothing listed and nothing stored gives TWRC_FAILURE, TWCC_NODS and FALSE.
    m_status.ConditionCode = m_bSourceKnown ? TWCC_SUCCESS : TWCC_NODS;
    return m_bSourceKnown;
}

BOOL CTwainHelper::OpenSource(const TW_IDENTITY* source)
{
    const CCloseHold::Scope hold(m_closeHold, m_parent);
    // A caller's identity replaces the known one even when the command ends early below.
    if (source)
        m_sourceId = *source;
    if (!m_bManagerOpen || m_closeHold.CloseHeld())
        return FALSE;
    // A source already open is closed first, so a second open lets go of the first device before
    // taking another.
    CloseSource();
    // An empty name falls back to the stored default; with none stored, the command fails with
    // TWCC_NODS.
    if (m_sourceId.ProductName.isEmpty())
        m_bSourceKnown = GetDefaultSource();
    if (m_sourceId.ProductName.isEmpty())
        return FALSE;
    // The worker's own, as it may go on alone: a device it opens after the wait was given up is
    // closed when the worker lets go of it.
    struct Opening {
        std::shared_ptr<CSaneDevice> device = std::make_shared<CSaneDevice>();
        SANE_Status status = SANE_STATUS_GOOD;
        std::string failure;
    };
    // Shared so that both this frame and a worker given up on can reach the result; whichever lets
    // go last frees it.
    auto opening = std::make_shared<Opening>();
    const std::string name = m_sourceId.ProductName.toStdString();
    // The lambda captures the shared result and a copy of the name, not the helper, because a
    // worker given up on runs on alone.
    const bool answered = CWorkerCall::RunUntilGivenUp(m_parent, [opening, name] {
        opening->status = opening->device->Open(name);
        if (opening->status != SANE_STATUS_GOOD)
            opening->failure = CSaneLibrary::Instance().StatusText(opening->status);
    });
    // When the worker answered but the window is closing, the device it opened is still let go on
    // a worker, since closing it calls into SANE.
    if (!answered || m_closeHold.CloseHeld()) {
        m_nLastResult = TWRC_CANCEL;
        // A worker given up on still uses what it opens.
        if (answered)
            LetGo(std::move(opening->device));
        return FALSE;
    }
    // m_bSourceOpen follows the open's status, and Record leaves the matching result and condition
    // code.
    m_bSourceOpen = Record(opening->status);
    if (m_bSourceOpen) {
        m_device = std::move(opening->device);
        // Only a successful open is stored as the default, so later selections and
        // GetDefaultSource start from it.
        WriteProfileString(kSection, kDefaultSource, m_sourceId.ProductName);
    } else {
        ShowOpenFailure(name, opening->failure);
    }
    return m_bSourceOpen;
}

BOOL CTwainHelper::Acquire(int count)
{
    const CCloseHold::Scope hold(m_closeHold, m_parent);
    if (!m_bManagerOpen || m_closeHold.CloseHeld()) {
        m_nLastResult = TWRC_FAILURE;
        return FALSE;
    }
    // With no source open, the known or stored one is opened first; a failure there has already
    // set the result.
    if (!m_bSourceOpen && !OpenSource(nullptr))
        return FALSE;
    // TRUE means the scan dialog is up, not that anything was scanned: the pages come later
    // through ProcessTwainMessage.
    return SetTransferCount(count) && EnableSource();
}

BOOL CTwainHelper::SetTransferCount(int count)
{
    // SANE has no such setting: the read loop counts the pages itself.
    m_nTransferCount = static_cast<short>(count);
    m_nLastResult = TWRC_SUCCESS;
    return TRUE;
}

BOOL CTwainHelper::EnableSource()
{
    // No source open, or its dialog already shown: refused, with the last result left as it was.
    if (!m_bSourceOpen || m_bSourceEnabled)
        return FALSE;
    const CCloseHold::Scope hold(m_closeHold, m_parent);
    if (m_closeHold.CloseHeld()) {
        m_nLastResult = TWRC_CANCEL;
        CloseSource();
        return FALSE;
    }
    struct Reading {
        CScanSettings settings;
        bool answered = false;
    };
    auto reading = std::make_shared<Reading>();
    // The worker gets its own copy of the device pointer, so a read given up on keeps the device
    // alive until the read returns.
    const bool done = CWorkerCall::RunUntilGivenUp(
        m_parent, [reading, device = m_device] { reading->answered = device->ReadSettings(reading->settings); });
    if (!done || m_closeHold.CloseHeld()) {
        m_nLastResult = TWRC_CANCEL;
        CloseSource();
        return FALSE;
    }
    // The worker returned, but the device did not answer within its wait. The source is closed, so
    // the next acquire opens it again.
    if (!reading->answered) {
        m_nLastResult = TWRC_FAILURE;
        m_status.ConditionCode = TWCC_CHECKDEVICEONLINE;
        ShowFailure(LoadStringRes(IDS_SOURCE_NOT_ANSWERING).arg(m_sourceId.ProductName));
        CloseSource();
        return FALSE;
    }
    // open() returns at once: the dialog deletes itself on close, and its accept or reject comes
    // back through ProcessTwainMessage after this has returned TRUE.
    auto* dialog = new CScanSettingsDlg(reading->settings, m_parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The accepted settings are copied before MSG_XFERREADY, because TransferImages scans with
    // m_settings.
    QObject::connect(dialog, &QDialog::accepted, dialog, [this, dialog] {
        m_settings = dialog->Settings();
        ProcessTwainMessage(MSG_XFERREADY);
    });
    QObject::connect(dialog, &QDialog::rejected, dialog, [this] { ProcessTwainMessage(MSG_CLOSEDSREQ); });
    // Kept as a QPointer, so DisableSource finds null once the dialog has deleted itself.
    m_sourceDialog = dialog;
    m_bSourceEnabled = TRUE;
    m_nModalUI = 1;
    dialog->open();
    return TRUE;
}

void CTwainHelper::DisableSource()
{
    if (!m_bSourceEnabled)
        return;
    if (m_sourceDialog) {
        // Its signals are cut before the close, so closing it here sends no MSG_CLOSEDSREQ back
        // into the helper.
        m_sourceDialog->disconnect();
        m_sourceDialog->close();
    }
    m_bSourceEnabled = FALSE;
}

BOOL CTwainHelper::ProcessTwainMessage(WORD message)
{
    if (!m_bSourceEnabled)
        return FALSE;
    const CCloseHold::Scope hold(m_closeHold, m_parent);
    switch (message) {
    case MSG_XFERREADY:
        TransferImages();
        // The scan dialog ended with its scan, so the source asks to close, as after its
        // transfers.
        ProcessTwainMessage(MSG_CLOSEDSREQ);
        break;
    case MSG_CLOSEDSREQ:
        // A derived window can refuse the close through AllowCloseRequest and keep the source
        // open.
        if (AllowCloseRequest())
            CloseSource();
        break;
    default: break;
    }
    return TRUE;
}

int CTwainHelper::DecideTransfer(const TW_IMAGEINFO&)
{
    // Transfers every page unless a derived window overrides it.
    return 0;
}

void CTwainHelper::TransferImages()
{
    // The result starts as success, and a page's hand-over can change it; it is read after the run
    // to tell what stopped the job.
    m_nLastResult = TWRC_SUCCESS;
    auto job = std::make_shared<CScanJob>(m_device, m_settings, m_nTransferCount);
    int pages = 0;
    // pages is captured by reference, so after Run it holds the number of pages handed to
    // TransferPage.
    CScanProgressDlg progress(job, [this, &pages](CxImage& picture) { return TransferPage(picture, pages); }, m_parent);
    const CScanProgressDlg::Outcome outcome = progress.Run();
    // No worker could be made for the scan: recorded as low memory, with no message here.
    if (outcome == CScanProgressDlg::Outcome::NoWorker) {
        m_nLastResult = TWRC_FAILURE;
        m_status.ConditionCode = TWCC_LOWMEMORY;
        return;
    }
    const bool ended = outcome == CScanProgressDlg::Outcome::Ended;
    // A page the window could not take has said so and stopped the job.
    if (m_nLastResult == TWRC_FAILURE)
        return;
    // 取消 after the last page has arrived, while the device ends its batch, cancels nothing.
    if (!ended && pages >= job->PageLimit()) {
        Record(SANE_STATUS_GOOD);
        return;
    }
    // A job that ended with SANE_STATUS_CANCELLED counts as the user's cancel and shows nothing.
    if (!ended || job->Status() == SANE_STATUS_CANCELLED) {
        m_nLastResult = TWRC_CANCEL;
        return;
    }
    // Any other status is recorded, and only a failure is shown.
    if (!Record(job->Status()))
        ShowScanFailure(*job);
}

void CTwainHelper::ShowScanFailure(const CScanJob& job)
{
    // A job that stopped on an empty page gets its own message instead of SANE's status text.
    if (job.EndedOnEmptyPage())
        ShowFailure(LoadStringRes(IDS_SCAN_EMPTY_PAGE));
    else
        ShowFailure(LoadStringRes(IDS_SCAN_FAILED).arg(QString::fromStdString(job.StatusText())));
}

bool CTwainHelper::TransferPage(CxImage& picture, int& pages)
{
    // The page is counted before DecideTransfer, so a skipped page still counts toward the
    // page-limit test in TransferImages.
    ++pages;
    const auto dpi = static_cast<float>(m_settings.resolution);
    const int bits = picture.GetBpp();
    // A 24-bit page has 3 samples per pixel; any other depth counts as one sample of that many
    // bits.
    const TW_IMAGEINFO info{dpi, dpi, LONG(picture.GetWidth()), LONG(picture.GetHeight()), short(bits == 24 ? 3 : 1),
                            short(bits)};
    // 1 skips the page and goes on, 2 stops the acquisition by returning false, and any other
    // value transfers the page.
    switch (DecideTransfer(info)) {
    case 1: return true;
    case 2: return false;
    default: break;
    }
    try {
        // The result is set before the hand-over, so the window sees TWRC_XFERDONE while it takes
        // the page.
        m_nLastResult = TWRC_XFERDONE;
        OnImageAcquired(picture, info);
    } catch (const std::bad_alloc&) {
        Record(SANE_STATUS_NO_MEM);
        ShowFailure(LoadStringRes(IDS_SCAN_NO_MEMORY));
        return false;
    }
    return true;
}

void CTwainHelper::CloseSource()
{
    if (!m_bSourceOpen)
        return;
    DisableSource();
    // The device goes to a worker instead of being closed here, because closing calls into SANE
    // and a scan may still share the device.
    LetGo(std::move(m_device));
    m_bSourceOpen = FALSE;
}

void CTwainHelper::LetGo(std::shared_ptr<CSaneDevice> device)
{
    if (!device)
        return;
    // Whoever still uses the device (a given-up option read, a scan ending after 取消) asks it
    // nothing further.
    device->StopCalls();
    // A scan still ending on its worker closes the device itself when it lets go of it.
    CWorkerCall::RunDetached([device = std::move(device),
                              exitHold = CSaneLibrary::Instance().HoldExit(CSaneLibrary::ExitWait::Device)]() mutable {
        // This closes the device only if the worker is its last owner; otherwise the last user,
        // such as a scan's worker, closes it.
        device.reset();
    });
}
