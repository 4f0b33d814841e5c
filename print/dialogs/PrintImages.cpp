/*
 * Runs a print job for a list of file records. PrintImages shows CPrintImagesDlg and, on OK, opens
 * a CPrintProgressDlg, disables the main window and starts PrintJobThreadProc on a CBackgroundTask
 * while a local QEventLoop waits. The worker reports through PostStatus and PostProgress as window
 * messages posted to the handle in g_hPrintProgress, and the progress dialog's event handler turns
 * them into label and bar updates. WM_PRINT_DONE makes the dialog emit RunEnded, which quits the
 * loop. The worker stores its result in g_outcome before that last post, so after the join the
 * launcher reads it and shows an error or warning.
 */
#include "print/dialogs/PrintImages.h"

#include "appcore/ViewerApp.h"
#include "platform/framework/DataExchange.h"
#include "platform/framework/PlainMessageBox.h"
#include "platform/framework/core/BackgroundTask.h"
#include "print/dialogs/PrintImagesDlg.h"
#include "records/FileItem.h"
#include "res/StringTable.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QLabel>
#include <QPrinter>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <cerrno>
#include <memory>

// Passed by reference into PrintToPdfFile and RunPrintJob, which read it while they print.
std::atomic<bool> g_bPrintRun{false};
// Starts true so that, before the first run, no run reads as still going.
std::atomic<bool> g_bPrintDone{true};

namespace {

constexpr UINT IDS_PRINT_TITLE = 24100;
constexpr UINT IDS_PROGRESS_CANCEL = 24138;
constexpr UINT IDS_NOTHING_PRINTED = 24145;
// Printing to a PDF file happens at this resolution.
constexpr int kPdfDpi = 600;

// Written by the progress window on the UI thread and read by the worker on every post, hence
// atomic.
std::atomic<HWND> g_hPrintProgress{nullptr};

// How the last run ended, for the launcher to report once the worker is gone.
struct PrintOutcome {
    // NotStarted is what stays here when the worker finds no printer or no usable paper size.
    PrintRunResult result = PrintRunResult::NotStarted;
    // The worker's errno when the run failed, or EIO when errno was zero.
    int error = 0;
};
// Written by the worker just before WM_PRINT_DONE and read by the launcher only after Join, so the
// two threads never use it at the same time.
PrintOutcome g_outcome;

// The path travels on the heap, and the window's WM_PRINT_STATUS case takes ownership and deletes
// it. If the post fails, nothing else holds the pointer, so it is freed here.
void PostStatus(const QString& path)
{
    auto* text = new QString(path);
    if (!PostMessage(g_hPrintProgress.load(), WM_PRINT_STATUS, 0, reinterpret_cast<LPARAM>(text)))
        delete text;
}

// The percentage goes in wParam and nothing is allocated, so a failed post is simply dropped.
void PostProgress(int percent)
{
    PostMessage(g_hPrintProgress.load(), WM_PRINT_PROGRESS, static_cast<WPARAM>(percent));
}

} // namespace

HWND PrintProgressWindow()
{
    return g_hPrintProgress.load();
}

CPrintProgressDlg::CPrintProgressDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(DialogName(IDD));
    setFont(QFont(QStringLiteral("宋体"), 9));
    m_path = new QLabel(this);
    m_path->setObjectName(DlgItemName(IDC_PATH));
    m_path->setMinimumWidth(320);
    m_bar = new QProgressBar(this);
    m_bar->setObjectName(DlgItemName(IDC_PROGRESS));
    m_bar->setRange(0, 100);
    m_bar->setValue(0);
    auto* cancel = new QPushButton(LoadStringRes(IDS_PROGRESS_CANCEL), this);
    cancel->setObjectName(DlgItemName(IDCANCEL));
    connect(cancel, &QPushButton::clicked, this, &CPrintProgressDlg::OnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_path);
    layout->addWidget(m_bar);
    layout->addWidget(cancel, 0, Qt::AlignHCenter);
    // Publishes this window's handle so the worker can post to it; PrintImages builds the dialog
    // before the worker starts.
    g_hPrintProgress = GetSafeHwnd(this);
}

CPrintProgressDlg::~CPrintProgressDlg()
{
    HWND self = GetSafeHwnd(this);
    // Clears the shared handle only if it still names this window, so destroying an older dialog
    // cannot wipe out a newer one's handle.
    g_hPrintProgress.compare_exchange_strong(self, nullptr);
}

void CPrintProgressDlg::Flush()
{
    // Handles the window-message events still queued for this dialog, so every QString posted with
    // WM_PRINT_STATUS is freed before the dialog goes away.
    QCoreApplication::sendPostedEvents(this, CWndMessageEvent::Type());
}

void CPrintProgressDlg::OnCancel()
{
    // The window stays until the worker has ended.
    g_bPrintRun = false;
}

// Escape and the close box only ask the worker to stop; the launcher destroys the dialog after the
// join.
void CPrintProgressDlg::reject()
{
    OnCancel();
}

bool CPrintProgressDlg::event(QEvent* e)
{
    if (e->type() != CWndMessageEvent::Type())
        return QDialog::event(e);
    const auto* m = static_cast<CWndMessageEvent*>(e);
    switch (m->message) {
    case WM_PRINT_STATUS: {
        // Takes ownership of the string allocated by PostStatus; it is freed when this case ends.
        std::unique_ptr<QString> path(reinterpret_cast<QString*>(m->lParam));
        m_path->setText(*path);
        break;
    }
    case WM_PRINT_PROGRESS:
        m_bar->setValue(static_cast<int>(m->wParam));
        break;
    case WM_PRINT_DONE:
        emit RunEnded();
        break;
    default:
        return QDialog::event(e);
    }
    return true;
}

// Copies the chosen printer and the settings first, so the run reads none of the dialog's members
// while it prints. The result stays NotStarted when no printer was chosen or the paper size is not
// positive in both directions.
void PrintJobThreadProc(CPrintImagesDlg* dlg)
{
    PrintOutcome outcome;
    if (dlg->m_nPrinter >= 0 && dlg->m_pPrinterInfo) {
        const CPrinterInfo printer = *dlg->m_pPrinterInfo;
        const PrintRunSettings settings = dlg->RunSettings();
        const SIZE paper = PrinterPaperTenthsMm(printer);
        if (paper.cx > 0 && paper.cy > 0) {
            PrintRunReport report{PostStatus, PostProgress, {}};
            if (printer.pdf) {
                outcome.result = PrintToPdfFile(settings, printer.outputFile, kPdfDpi, g_bPrintRun, report,
                                                PrinterPage(printer));
            } else if (std::unique_ptr<QPrinter> device = CreatePrinter(printer); device && device->isValid()) {
                // Gives the print routine a way to abort the device's job; the capture refers to
                // device, which outlives RunPrintJob.
                report.abandon = [&device] { device->abort(); };
                outcome.result = RunPrintJob(settings, *device, g_bPrintRun, report);
            } else {
                outcome.result = PrintRunResult::Failed;
            }
            if (outcome.result == PrintRunResult::Failed)
                outcome.error = errno != 0 ? errno : EIO;
        }
    }
    // Order matters: the outcome and both flags are stored before WM_PRINT_DONE is posted, so they
    // are in place when the launcher's loop quits.
    g_outcome = outcome;
    g_bPrintRun = false;
    g_bPrintDone = true;
    PostMessage(g_hPrintProgress.load(), WM_PRINT_DONE);
}

void PrintImages(const std::vector<CFileItem*>& items, QWidget* parent)
{
    auto dlg = std::make_unique<CPrintImagesDlg>();
    for (const CFileItem* item : items) {
        if (item)
            dlg->m_paths << item->m_strPath;
    }
    if (dlg->DoModal() == CPrintImagesDlg::IDOK) {
        // Marks a run as under way and drops the previous run's outcome before any worker starts.
        g_bPrintDone = false;
        g_outcome = {};
        QWidget* mainWnd = theApp.MainWindow();
        auto progress = std::make_unique<CPrintProgressDlg>(parent);
        progress->adjustSize();
        // Centres the progress window over the parent's top-level window, or else over the
        // screen's available area.
        if (QWidget* over = parent ? parent->window() : nullptr)
            progress->move(over->geometry().center() - progress->rect().center());
        else if (QScreen* screen = progress->screen())
            progress->move(screen->availableGeometry().center() - progress->rect().center());
        progress->show();
        // The main window stays disabled for the whole run, while the progress dialog stays
        // enabled so its Cancel button still works.
        if (mainWnd)
            mainWnd->setEnabled(false);
        progress->setEnabled(true);

        // The worker's last message ends the wait; nothing runs while nothing arrives.
        QEventLoop loop;
        QObject::connect(progress.get(), &CPrintProgressDlg::RunEnded, &loop, &QEventLoop::quit);
        CBackgroundTask worker;
        // The worker gets the dialog pointer; dlg lives until after the join below.
        const bool started = worker.Start([settings = dlg.get()](CTaskRun&) { PrintJobThreadProc(settings); });
        // If the thread did not start, nothing will post WM_PRINT_DONE, so the wait is skipped.
        if (started)
            loop.exec();
        // Join first, then flush, then destroy: once the worker is joined nothing more can be
        // posted, so Flush handles every pending report.
        worker.Join();
        progress->Flush();
        progress.reset();
        if (mainWnd)
            mainWnd->setEnabled(true);
        if (!started) {
            CPlainMessageBox::ShowThreadStartFailure(parent);
        } else if (g_outcome.result == PrintRunResult::Failed) {
            // Puts the worker's errno back so that ShowLastError reports it.
            errno = g_outcome.error;
            ShowLastError();
        } else if (g_outcome.result == PrintRunResult::NothingToPrint) {
            CPlainMessageBox::Show(parent, QMessageBox::Warning, LoadStringRes(IDS_PRINT_TITLE), LoadStringRes(IDS_NOTHING_PRINTED));
        }
    }
    // Runs whether or not the dialog was accepted.
    dlg->FreePrintCache();
}
