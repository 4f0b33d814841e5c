#pragma once
// Printing a list of pictures: the print dialog, then the run on a worker thread while a small
// progress window shows the file being printed and a percentage. The basket, the file list
// and the viewer call PrintImages with their records; it returns when the run has ended.
//
// The worker prints from copies of the records' paths and the dialog's settings, posts its
// reports to the progress window and never touches a widget; Cancel clears the run flag, the
// worker leaves its loops within a drawing call and the launcher joins it.

#include "platform/framework/core/WindowMessage.h"

#include <QDialog>

#include <atomic>
#include <vector>

class CFileItem;
class CPrintImagesDlg;
class QLabel;
class QProgressBar;

// Set when a run starts (the print dialog's OK), cleared by Cancel and by the worker at its end.
extern std::atomic<bool> g_bPrintRun;
// Cleared when a run starts, set by the worker on every way out.
extern std::atomic<bool> g_bPrintDone;

// wParam 0, lParam a QString* with the full path being printed; the receiver deletes it.
constexpr UINT WM_PRINT_STATUS = 0xA00;
// wParam the percentage 0..100.
constexpr UINT WM_PRINT_PROGRESS = 0xA01;
// The worker has ended; the launcher stops waiting.
constexpr UINT WM_PRINT_DONE = 0xA02;

class CPrintProgressDlg : public QDialog {
    Q_OBJECT
public:
    enum { IDD = 176, IDC_PATH = 1111, IDC_PROGRESS = 1082, IDCANCEL = 2 };

    explicit CPrintProgressDlg(QWidget* parent = nullptr);
    ~CPrintProgressDlg() override;

    // Delivers the reports the worker posted; call once it has been joined.
    void Flush();
    void OnCancel();
    void reject() override;

signals:
    void RunEnded();

protected:
    bool event(QEvent* e) override;

private:
    QLabel* m_path;
    QProgressBar* m_bar;
};

// The progress window the worker reports to; null while none is open.
HWND PrintProgressWindow();

// Opens the print dialog for the records and, on OK, prints them. Only each record's full path
// is read, and only here, before the dialog opens.
void PrintImages(const std::vector<CFileItem*>& items, QWidget* parent);

// The worker of a run: prints what the ended dialog holds on its chosen printer.
void PrintJobThreadProc(CPrintImagesDlg* dlg);
