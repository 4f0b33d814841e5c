/*
 * Lists SANE devices on a background task and lets the user pick one. The worker loads SANE, fills
 * a shared vector, unloads and posts a message. The dialog, on hearing that message on the
 * interface thread, joins the worker and fills the list from the vector, selecting the default
 * device or else the first. SelectedDevice and FirstDevice return the device name kept in each
 * item's user data.
 */
#include "platform/scanner/SourceSelectDlg.h"

#include "platform/framework/core/WindowMessage.h"
#include "platform/scanner/ScannerStrings.h"
#include "platform/scanner/core/SaneLibrary.h"
#include "res/StringTable.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr UINT WM_SOURCES_LISTED = WM_APP + 0x560;
constexpr UINT WM_SOURCES_WAITING = WM_APP + 0x566;

}   // namespace

CSourceSelectDlg::CSourceSelectDlg(const QString& defaultDevice, QWidget* parent) : QDialog(parent), m_default(defaultDevice)
{
    setObjectName(QStringLiteral("select-source"));
    setWindowTitle(LoadStringRes(IDS_SELECT_SOURCE_TITLE));
    m_status = new QLabel(LoadStringRes(IDS_LISTING_SOURCES), this);
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("sources"));
    m_buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // OK stays disabled until the list holds at least one device.
    m_buttons->button(QDialogButtonBox::Ok)->setEnabled(false);
    connect(m_buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_list, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_status);
    layout->addWidget(m_list);
    layout->addWidget(m_buttons);

    setCursor(Qt::BusyCursor);
    const HWND self = GetSafeHwnd(this);
    // Shared with the worker, which may outlive the dialog; the dialog reads it only after Join.
    m_found = std::make_shared<std::vector<SaneDeviceInfo>>();
    // The search holds SANE, so a window that goes meanwhile cannot end it under the search; the
    // exit waits for the search's end within its bounds, as it may be the last to let go of SANE.
    const bool started = m_task.Start([found = m_found, self, exitHold = CSaneLibrary::Instance().HoldExit(
                                                                  CSaneLibrary::ExitWait::Sane)](CTaskRun& run) mutable {
        if (CSaneLibrary::Instance().Load()) {
            // A device that keeps SANE busy past the bound is told as busy, and the search goes
            // on until the device lets go or the dialog goes.
            while (CSaneDevice::List(*found) == SANE_STATUS_DEVICE_BUSY && !run.IsCancelled())
                run.Post(self, WM_SOURCES_WAITING);
            // Pairs with the Load above and runs only when that Load succeeded.
            CSaneLibrary::Instance().Unload();
        }
        // Posted whether or not loading succeeded, so the dialog always leaves its busy state; a
        // failed load shows as no sources.
        run.Post(self, WM_SOURCES_LISTED);
        exitHold.reset();
    });
    // Without a worker no message will ever come, so the busy cursor is cleared here and the
    // failure is shown in place of the list.
    if (!started) {
        unsetCursor();
        m_status->setText(ThreadStartFailureText());
    }
}

CSourceSelectDlg::~CSourceSelectDlg()
{
    m_task.Release();
}

bool CSourceSelectDlg::event(QEvent* event)
{
    if (event->type() == CWndMessageEvent::Type()) {
        auto* m = static_cast<CWndMessageEvent*>(event);
        if (m->message == WM_SOURCES_WAITING) {
            // Reports from a task that is no longer current are swallowed without changing the
            // status.
            if (m_task.IsCurrent(m->wParam))
                m_status->setText(LoadStringRes(IDS_SCANNER_BUSY));
            return true;
        }
        if (m->message == WM_SOURCES_LISTED) {
            OnListed(m->wParam);
            return true;
        }
    }
    return QDialog::event(event);
}

void CSourceSelectDlg::OnListed(WPARAM generation)
{
    // Only the current task's report is joined and shown; a stale generation is dropped.
    if (!m_task.IsCurrent(generation))
        return;
    m_task.Join();
    unsetCursor();
    m_status->setText(LoadStringRes(m_found->empty() ? IDS_NO_SOURCES : IDS_SCAN_DEVICE));
    for (const SaneDeviceInfo& device : *m_found) {
        const QString name = QString::fromStdString(device.name);
        auto* item = new QListWidgetItem(QStringLiteral("%1 %2 (%3)").arg(QString::fromStdString(device.vendor),
                                                                          QString::fromStdString(device.model), name),
                                         m_list);
        item->setData(Qt::UserRole, name);
        // The comparison is exact and case-sensitive against the device name, not the shown text.
        if (name == m_default)
            m_list->setCurrentItem(item);
    }
    // When the default is absent from, say, three listed devices, row 0 is selected.
    if (!m_list->currentItem() && m_list->count() > 0)
        m_list->setCurrentRow(0);
    m_buttons->button(QDialogButtonBox::Ok)->setEnabled(m_list->count() > 0);
}

QString CSourceSelectDlg::SelectedDevice() const
{
    const QListWidgetItem* item = m_list->currentItem();
    return item ? item->data(Qt::UserRole).toString() : QString();
}

QString CSourceSelectDlg::FirstDevice() const
{
    // Returns the first listed device whatever is selected, or an empty string before listing ends
    // or when none were found.
    return m_list->count() > 0 ? m_list->item(0)->data(Qt::UserRole).toString() : QString();
}
