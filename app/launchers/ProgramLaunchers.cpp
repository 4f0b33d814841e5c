#include "app/launchers/ProgramLaunchers.h"

#include "app/AboutDlg.h"
#include "app/DonateDlg.h"
#include "app/OptionSheet.h"
#include "appcore/FilePropertiesDlg.h"
#include "appcore/Launchers.h"
#include "appcore/ShellIntegration.h"
#include "appcore/ViewerApp.h"
#include "batch/TransformJob.h"
#include "batch/dialogs/BatchProgressDlg.h"
#include "batch/wizard/BatchWizards.h"
#include "browser/FileListCommands.h"
#include "browser/MainFrame.h"
#include "browser/PendingTrayWnd.h"
#include "imaging/ImageEx.h"
#include "mail/wizard/EmailWizard.h"
#include "platform/kit/qt/KitClipboard.h"
#include "print/dialogs/PrintImages.h"
#include "res/StringTable.h"
#include "viewer/EditFrameWnd.h"
#include "viewer/slideshow/SlideShowDlg.h"
#include "viewer/slideshow/SlideShowWnd.h"

namespace {

// The browser's in-place flips and rotations: the job is the application's current one while
// the progress dialog runs it.
void TransformFiles(int code, const QString& title, const QStringList& paths, QWidget* parent)
{
    CTransformJob job;
    job.m_nTransform = code;
    job.m_strTitle = title;
    job.m_sources = paths;
    theApp.m_pCurrentJob = &job;
    RunBatchJob(&job, parent);
    theApp.m_pCurrentJob = nullptr;
}

void ShowAbout(QWidget* parent)
{
    CAboutDlg dialog(parent);
    dialog.exec();
}

void ShowDonation(QWidget* parent)
{
    CDonateDlg dialog(parent);
    dialog.exec();
}

// The browser's slide-show settings: the show follows only when the dialog ends with Play.
bool RunSlideShowSettings(QWidget* parent)
{
    CSlideShowDlg dialog(parent);
    return dialog.DoModal() == CSlideShowDlg::IDC_PLAY;
}

// The browser's properties command: the dialog on the record itself, modal.
void ShowFileProperties(CFileItem* item, QWidget* parent)
{
    CFilePropertiesDlg dialog(item, parent);
    dialog.exec();
}

// "无法读取图片 %1：%2", the text the wallpaper command gives for a picture it cannot read.
constexpr UINT IDS_PICTURE_UNREADABLE = 61250;

// The browser's Copy Image: the picture loading selects (the first frame) as a bitmap.
QString CopyPictureToClipboard(const QString& path)
{
    CImageEx image;
    if (!image.LoadByExtension(path))
        return LoadStringRes(IDS_PICTURE_UNREADABLE).arg(path, QString::fromUtf8(image.GetLastError()));
    if (!SetClipboardDib(image))
        return QStringLiteral("Unable to set Clipboard data");
    return {};
}

}   // namespace

void PlugInLaunchers()
{
    g_launchers.createBrowser = &CreateBrowserFrame;
    g_launchers.createViewer = &CreateViewerFrame;
    g_launchers.unregisterFileTypes = &UnregisterAllFileTypes;
    g_launchers.showOptions = &COptionSheet::Run;
    g_launchers.showAbout = &ShowAbout;
    g_launchers.showDonation = &ShowDonation;
    g_launchers.donationAtStartup = &CDonateDlg::IsShownAtStartup;
    g_launchers.printImages = &PrintImages;
    g_launchers.openEmailWizard = &OpenEmailWizard;
    g_launchers.transformFiles = &TransformFiles;
    g_launchers.slideShow = &PlaySlideShow;
    g_launchers.slideShowSettings = &RunSlideShowSettings;
    g_launchers.showProperties = &ShowFileProperties;
    g_launchers.extractFrames = &OpenExtractFramesWizard;
    g_launchers.copyPicture = &CopyPictureToClipboard;
    g_launchers.batchWizards[ID_PROCESS_CONVERT] = &OpenConvertWizard;
    g_launchers.batchWizards[ID_PROCESS_RESIZE] = &OpenConvertWizard;
    g_launchers.batchWizards[ID_PROCESS_AUTO_LEVELS] = &OpenAutoLevelsWizard;
    g_launchers.batchWizards[ID_PROCESS_ROTATE] = &OpenRotateWizard;
    g_launchers.batchWizards[ID_PROCESS_WATERMARK] = &OpenWatermarkWizard;
}
