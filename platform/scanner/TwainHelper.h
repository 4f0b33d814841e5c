#pragma once
// Acquiring pictures from scanners, for the windows that offer the acquire command (they
// derive from this helper and override OnImageAcquired). The scanner interface is SANE; the
// helper keeps the source manager's model: the manager is loaded, a source is chosen, opened
// and enabled (its dialog shown), and each transferred picture arrives on the interface
// thread as a kit image with its image information. The picture is the one the scan wrote its
// lines into: a window keeps it by taking it (CxImage::Transfer), never by copying it, so a page
// is held once on its way to the save or the view.
//
// How the steps map onto SANE: loading the manager opens libsane and calls sane_init (on a
// worker: the window shows at once and its scan commands are enabled when SANE is ready); the
// default source is the device used last (kept in the settings store) or the first one
// listed; the selection dialog lists sane_get_devices on a worker; opening the source is
// sane_open; enabling it shows the program's scan dialog with the device's options; a
// transfer is sane_start and sane_read on a worker with a progress dialog, page after page
// until the transfer count is reached or the feeder is empty; closing is sane_close. When
// libsane is missing or sane_init fails, the helper stays unloaded and every call fails.
//
// Failures are shown to the user with SANE's text for the status; the condition code stays in
// the status member.
//
// No call into SANE but sane_cancel is made on the interface thread: loading, opening, the
// device's options, closing and unloading run on workers (CWorkerCall, CSaneSession) while the
// window paints under a busy cursor, and a scan reads on its own worker. A new scan waits for
// a cancelled one still ending on its worker (CSaneLibrary), with a busy indicator whose 取消
// gives the wait up; a device that has not ended its cancelled read within a bound is told as
// not answering. The window is not closed under a step that waits: its close is held until the
// step has returned, and what would have followed is dropped (CCloseHold).

#include "platform/scanner/CloseHold.h"
#include "platform/scanner/SaneSession.h"
#include "platform/scanner/core/SaneDevice.h"

#include "platform/wintypes/WinTypes.h"

#include <QPointer>
#include <QString>

#include <memory>

class CScanJob;
class CxImage;
class QWidget;

// Results of the helper's calls.
enum : WORD {
    TWRC_SUCCESS = 0,
    TWRC_FAILURE = 1,
    TWRC_CHECKSTATUS = 2,
    TWRC_CANCEL = 3,
    TWRC_DSEVENT = 4,
    TWRC_NOTDSEVENT = 5,
    TWRC_XFERDONE = 6,
};

// Condition codes left in the status member by a failure.
enum : WORD {
    TWCC_SUCCESS = 0,
    TWCC_BUMMER = 1,
    TWCC_LOWMEMORY = 2,
    TWCC_NODS = 3,
    TWCC_OPERATIONERROR = 5,
    TWCC_BADVALUE = 10,
    TWCC_SEQERROR = 11,
    TWCC_DENIED = 16,
    TWCC_PAPERJAM = 20,
    TWCC_CHECKDEVICEONLINE = 23,
};

// Messages a source sends to the window that enabled it.
enum : WORD {
    MSG_XFERREADY = 0x0101,
    MSG_CLOSEDSREQ = 0x0102,
};

struct TW_VERSION {
    WORD MajorNum = 0;
    WORD MinorNum = 0;
    WORD Language = 0;
    WORD Country = 0;
    QString Info;
};

struct TW_IDENTITY {
    DWORD Id = 0;
    TW_VERSION Version;
    WORD ProtocolMajor = 0;
    WORD ProtocolMinor = 0;
    DWORD SupportedGroups = 0;
    QString Manufacturer;
    QString ProductFamily;
    // For a source: SANE's device name.
    QString ProductName;
};

struct TW_STATUS {
    WORD ConditionCode = TWCC_SUCCESS;
    WORD Reserved = 0;
};

struct TW_IMAGEINFO {
    float XResolution = 0;
    float YResolution = 0;
    LONG ImageWidth = 0;
    LONG ImageLength = 0;
    short SamplesPerPixel = 0;
    short BitsPerPixel = 0;
};

class CTwainHelper {
public:
    // With an owner window the source manager is loaded for it at once.
    explicit CTwainHelper(QWidget* owner = nullptr);
    virtual ~CTwainHelper();
    CTwainHelper(const CTwainHelper&) = delete;
    CTwainHelper& operator=(const CTwainHelper&) = delete;

    virtual void FillAppIdentity(TW_IDENTITY& identity);
    // Shows the selection dialog; TRUE when a source is known (chosen now, or the default
    // when the user cancels), FALSE when the window was closed meanwhile.
    virtual BOOL SelectSource();
    // Opens `source`, or the known or default source when null; TRUE when it is open.
    virtual BOOL OpenSource(const TW_IDENTITY* source = nullptr);
    // Before each picture: 0 transfer it, 1 skip it, 2 stop the acquisition.
    virtual int DecideTransfer(const TW_IMAGEINFO& info);
    virtual void DisableSource();
    virtual BOOL AllowCloseRequest() { return TRUE; }
    // Each transferred picture, in order; what the window does not take is freed after the
    // call.
    virtual void OnImageAcquired(CxImage& picture, const TW_IMAGEINFO& info) = 0;

    // Starts SANE on a worker for `owner`: the manager is loaded once it has started
    // (IsSourceManagerLoaded), and stays unloaded when it cannot. TRUE when it is loaded or
    // starting.
    BOOL LoadSourceManager(QWidget* owner);
    // Lets go of SANE at once; what a scan still ending holds is let go on a worker.
    void UnloadSourceManager();
    BOOL IsSourceManagerLoaded() const { return m_bLoaded; }
    BOOL IsSourceManagerLoading() const { return m_bLoading; }
    // The acquire command is offered: the manager is loaded, or its start found no worker and
    // the next command tries again.
    BOOL CanAcquire() const { return m_bLoaded || m_bRetryLoad; }
    // `count` pictures (-1: all the source has) with the source's dialog shown.
    BOOL Acquire(int count);
    // A message of the enabled source (MSG_XFERREADY, MSG_CLOSEDSREQ); FALSE when no source
    // is enabled.
    BOOL ProcessTwainMessage(WORD message);

    BOOL IsSourceOpen() const { return m_bSourceOpen; }
    BOOL IsSourceEnabled() const { return m_bSourceEnabled; }
    WORD LastResult() const { return m_nLastResult; }
    const TW_STATUS& Status() const { return m_status; }

private:
    BOOL GetDefaultSource();
    BOOL SetTransferCount(int count);
    // Shows the scan dialog; its 扫描 is the source's MSG_XFERREADY, its 取消 MSG_CLOSEDSREQ.
    BOOL EnableSource();
    void TransferImages();
    void OnSourceManagerStarted(CSaneSession::Start start);
    // Hands a page's picture over to the window, counting it in `pages`; false stops the
    // acquisition.
    bool TransferPage(CxImage& picture, int& pages);
    void CloseSource();
    // Leaves the device to a worker, which closes it once a scan still ending lets go of it.
    static void LetGo(std::shared_ptr<CSaneDevice> device);
    // Records a SANE status as the last result and condition code; TRUE for success.
    BOOL Record(SANE_Status status);
    void ShowFailure(const QString& text);
    void ShowOpenFailure(const std::string& device, const std::string& failure);
    void ShowScanFailure(const CScanJob& job);

    TW_IDENTITY m_appId;
    TW_IDENTITY m_sourceId;
    TW_STATUS m_status;
    WORD m_nLastResult = TWRC_SUCCESS;
    QPointer<QWidget> m_parent;
    std::unique_ptr<CSaneSession> m_session;
    BOOL m_bLoaded = FALSE;
    BOOL m_bLoading = FALSE;
    BOOL m_bRetryLoad = FALSE;
    BOOL m_bSourceKnown = FALSE;
    BOOL m_bManagerOpen = FALSE;
    BOOL m_bSourceOpen = FALSE;
    BOOL m_bSourceEnabled = FALSE;
    WORD m_nModalUI = 1;
    short m_nTransferCount = -1;

    // Shared with a scan that may still end on its worker after 取消; closed by its last owner.
    std::shared_ptr<CSaneDevice> m_device;
    CScanSettings m_settings;
    QPointer<QWidget> m_sourceDialog;
    CCloseHold m_closeHold;
};
