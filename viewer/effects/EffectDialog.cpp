/*
 * Builds the frame every effect dialog shares: a body layout on the left, and a column of OK,
 * Cancel, the default button and the preview box on the right. It also turns Qt's dialog life into
 * window-style handlers: the first showEvent runs OnInitDialog, accept and reject run OnOK and
 * OnCancel, and posted window messages reach OnTimer, OnHScroll and OnOperationMessage through
 * event(). A change flows from PreviewChange through OnParamChanged, then either at once into
 * UpdatePreview or, after the debounce, through OnTimer. Both paths end in PreviewValues, which
 * compares m_params with m_lastParams before anything reaches the view.
 */
#include "viewer/effects/EffectDialog.h"

#include "platform/framework/DataExchange.h"
#include "platform/framework/SliderCtrl.h"
#include "res/StringTable.h"
#include "viewer/core/EffectParams.h"
#include "viewer/ImageEditWnd.h"
#include "viewer/ViewerCommands.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include <cmath>
#include <cstring>

namespace {

enum : UINT {
    IDS_EFFECT_OK = 25000,
    IDS_EFFECT_CANCEL = 25001,
    IDS_EFFECT_DEFAULT = 25002,
    IDS_EFFECT_PREVIEW = 25003,
};

// Wide enough that one pixel moves the thumb by a few positions at most on the usual ranges.
constexpr int kSliderWidth = 240;

}   // namespace

CEffectDialog::CEffectDialog(int idd, QWidget* parent) : QDialog(parent)
{
    // The object names made from the ids let subclasses reach these controls by id, as the size
    // dialog does to hide the preview box.
    setObjectName(DialogName(idd));

    auto* ok = new QPushButton(LoadStringRes(IDS_EFFECT_OK), this);
    ok->setObjectName(DlgItemName(IDOK));
    ok->setDefault(true);
    auto* cancel = new QPushButton(LoadStringRes(IDS_EFFECT_CANCEL), this);
    cancel->setObjectName(DlgItemName(IDCANCEL));
    m_btnDefault = new QPushButton(LoadStringRes(IDS_EFFECT_DEFAULT), this);
    m_btnDefault->setObjectName(DlgItemName(IDC_DEFAULT));
    m_btnDefault->setAutoDefault(false);
    m_checkPreview = new QCheckBox(LoadStringRes(IDS_EFFECT_PREVIEW), this);
    m_checkPreview->setObjectName(DlgItemName(IDC_PREVIEW));
    // accept and reject are overridden to run OnOK and OnCancel, so the buttons, Escape and
    // closing all take the same path.
    connect(ok, &QPushButton::clicked, this, &CEffectDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &CEffectDialog::reject);
    connect(m_btnDefault, &QPushButton::clicked, this, &CEffectDialog::OnDefaultButton);
    connect(m_checkPreview, &QCheckBox::clicked, this, &CEffectDialog::OnPreviewCheck);

    auto* buttons = new QVBoxLayout;
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    buttons->addWidget(m_btnDefault);
    buttons->addStretch(1);
    buttons->addWidget(m_checkPreview);
    m_body = new QVBoxLayout;
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(m_body, 1);
    layout->addLayout(buttons);
}

CSliderCtrl* CEffectDialog::AddSliderRow(UINT id, const QString& label, QWidget* trailing)
{
    auto* slider = new CSliderCtrl(this, id);
    slider->setMinimumWidth(kSliderWidth);
    auto* text = new QLabel(label, this);
    text->setBuddy(slider);
    auto* row = new QHBoxLayout;
    row->addWidget(text);
    row->addWidget(slider, 1);
    if (trailing)
        row->addWidget(trailing);
    m_body->addLayout(row);
    return slider;
}

int CEffectDialog::DoModal()
{
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

bool CEffectDialog::UpdateData(bool saveAndValidate)
{
    CDataExchange dx(this, saveAndValidate);
    DoDataExchange(&dx);
    return !dx.Failed();
}

void CEffectDialog::ShowValues()
{
    // Edit handlers that run while the members are written see IsShowingValues() true and can
    // ignore the write.
    m_bShowingValues = true;
    UpdateData(false);
    m_bShowingValues = false;
}

void CEffectDialog::DoDataExchange(CDataExchange* pDX)
{
    DDX_Check(pDX, IDC_PREVIEW, m_bPreview);
}

CImageEditWnd* CEffectDialog::ImageView()
{
    return qobject_cast<CImageEditWnd*>(FromHandle(g_hwndImageView));
}

void CEffectDialog::RefreshView(CImageEditWnd* view)
{
    view->ApplyZoomMode(view->GetZoomPreset());
    view->viewport()->update();
}

bool CEffectDialog::OnInitDialog()
{
    // The controls are filled before m_params is cleared, so a subclass sets its values after
    // calling this. With both arrays zero they compare equal, and a preview of all-zero values
    // would be skipped until a slot differs.
    ShowValues();
    std::memset(m_params, 0, sizeof m_params);
    std::memset(m_lastParams, 0, sizeof m_lastParams);
    if (CImageEditWnd* view = ImageView())
        view->SaveBackup();
    g_hwndEffectDialog = GetSafeHwnd(this);
    return true;
}

bool CEffectDialog::OnParamChanged(int scrollCode)
{
    // Every change kills the pending timer first, so at most one is armed: drag moves at 0, 200
    // and 400 ms leave one timer, which fires at 900 ms.
    KillTimer(this, kDebounceTimer);
    if (scrollCode == SB_THUMBTRACK) {
        SetTimer(this, kDebounceTimer, kDebounceMs);
        return true;
    }
    return false;
}

void CEffectDialog::PreviewChange(int scrollCode)
{
    if (!OnParamChanged(scrollCode))
        UpdatePreview();
}

bool CEffectDialog::UpdatePreview()
{
    // A refused value short-circuits, so PreviewValues does not run on it.
    return !UpdateData(true) || PreviewValues();
}

bool CEffectDialog::PreviewValues()
{
    if (!m_bPreview)
        return false;
    CImageEditWnd* view = ImageView();
    if (!view)
        return true;
    // The comparison is bitwise: 0.0f and -0.0f count as different values and preview again.
    if (std::memcmp(m_params, m_lastParams, sizeof m_params) == 0)
        return true;
    std::memcpy(EffectParams.p, m_params, sizeof m_params);
    std::memcpy(m_lastParams, m_params, sizeof m_params);
    view->StartOperation(m_nEffectCommand, false, true);
    return true;
}

void CEffectDialog::StampChange(int slot)
{
    float stamp = static_cast<float>(GetTickCount());
    // A float keeps only 24 bits of the tick count: two stamps close together could be equal.
    if (std::memcmp(&stamp, &m_lastParams[slot], sizeof stamp) == 0)
        stamp = std::nextafter(stamp, INFINITY);
    // The stamp is compared with what was last sent, not with m_params. Ticks 16777216 and
    // 16777217 both give 16777216.0f, and nextafter lifts such a repeat to the next float up so
    // its bits differ.
    m_params[slot] = stamp;
}

void CEffectDialog::OnTimer(UINT id)
{
    if (id != kDebounceTimer)
        return;
    KillTimer(this, kDebounceTimer);
    PreviewValues();
}

void CEffectDialog::OnShowWindow()
{
    if (!m_bPreviewOnShow)
        return;
    // The flag is cleared, so only the first show arms the debounce; the first values then preview
    // 500 ms after the dialog appears.
    m_bPreviewOnShow = FALSE;
    OnParamChanged(SB_THUMBTRACK);
}

void CEffectDialog::OnPreviewCheck()
{
    UpdateData(true);
    if (m_bPreview) {
        // While the box was off the view showed the backup, so even the values last sent must
        // preview again.
        std::memset(m_lastParams, 0, sizeof m_lastParams);
        UpdatePreview();
        return;
    }
    if (CImageEditWnd* view = ImageView()) {
        view->WaitForOperation();
        view->RestoreFromBackup(true);
        RefreshView(view);
    }
}

void CEffectDialog::OnDefaultButton()
{
    if (CImageEditWnd* view = ImageView()) {
        view->WaitForOperation();
        view->RestoreFromBackup(true);
        RefreshView(view);
    }
    // The view shows the saved picture again, not the values last sent: any value, also the
    // one last previewed, has to preview once more.
    std::memset(m_lastParams, 0, sizeof m_lastParams);
    // The subclass runs after the zeroing, so a reset that previews at once, as the emboss
    // dialog's does, is not skipped.
    OnDefaults();
}

LRESULT CEffectDialog::OnOperationMessage(WPARAM wParam, LPARAM /*lParam*/)
{
    if (wParam == 100)
        OnOperationDone();
    return 0;
}

void CEffectDialog::OnHScroll(UINT /*code*/, UINT /*pos*/, QObject* /*control*/) {}

void CEffectDialog::OnOK()
{
    if (CImageEditWnd* view = ImageView()) {
        view->WaitForOperation();
        view->RestoreFromBackup(false);
    }
    if (!UpdateData(true))
        return;
    // This calls QDialog::accept, not accept(), because the override would run OnOK again. A
    // refused value returns before this and the dialog stays open.
    QDialog::accept();
}

void CEffectDialog::OnCancel()
{
    if (CImageEditWnd* view = ImageView()) {
        view->WaitForOperation();
        view->RestoreFromBackup(true);
        SendMessage(view, WM_OPERATION_PROGRESS, 100, 100);
    }
    // This calls QDialog::reject for the same reason: reject() would call OnCancel again.
    QDialog::reject();
}

void CEffectDialog::accept()
{
    OnOK();
}

void CEffectDialog::reject()
{
    OnCancel();
}

void CEffectDialog::done(int result)
{
    // The debounce belongs to the open dialog; nothing may preview after it ended.
    KillTimer(this, kDebounceTimer);
    QDialog::done(result);
}

void CEffectDialog::showEvent(QShowEvent* e)
{
    // OnInitDialog runs only once; a later show would otherwise take a new backup and clear the
    // values.
    if (!m_bInitialized) {
        m_bInitialized = true;
        OnInitDialog();
    }
    QDialog::showEvent(e);
    // Spontaneous show events come from the window system, such as a restore from minimised; only
    // shows the program causes run OnShowWindow.
    if (!e->spontaneous())
        OnShowWindow();
}

bool CEffectDialog::event(QEvent* e)
{
    if (e->type() == CWndMessageEvent::Type()) {
        auto* m = static_cast<CWndMessageEvent*>(e);
        switch (m->message) {
        case WM_TIMER:
            OnTimer(static_cast<UINT>(m->wParam));
            return true;
        case WM_HSCROLL:
            // The low word is the scroll code, the high word the position, and lParam the
            // control's handle, mapped back to its object.
            OnHScroll(LOWORD(m->wParam), HIWORD(m->wParam), FromHandle(reinterpret_cast<HWND>(m->lParam)));
            return true;
        case WM_OPERATION_DONE:
            m->result = OnOperationMessage(m->wParam, m->lParam);
            return true;
        default:
            break;
        }
    }
    return QDialog::event(e);
}
