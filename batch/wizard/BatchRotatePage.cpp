/*
 * Builds the rotation page's controls, then, on the page's first showing, swaps a placeholder for
 * a rotating preview and fills the controls from the shown picture's item through Refresh. Every
 * edit (quick buttons, angle box, the preview's dragged handle, colour button) lands in m_fAngle
 * or the colour and then in EditedValues(). That is the job's shared values while same-for-all is
 * on, and the shown picture's item otherwise. UpdateData moves page values to and from the
 * controls, raising m_bRefreshing while it writes so the angle box's change handler ignores the
 * page's own writes. Preview and colour notices arrive as wrapped window messages that event
 * routes.
 */
#include "batch/wizard/BatchRotatePage.h"

#include "appcore/ViewerApp.h"
#include "batch/RotateJob.h"
#include "batch/wizard/BatchWizardSheet.h"
#include "controls/ImagePreviewWnd.h"
#include "platform/framework/DataExchange.h"
#include "platform/framework/WindowStyles.h"
#include "res/StringTable.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

enum : UINT {
    IDS_BATCH_ROTATE_CAPTION = 18000,
    IDS_SAME_FOR_ALL = 18001,
    IDS_ANY_ANGLE = 18002,
    IDS_KEEP_SIZE = 18003,
    IDS_BATCH_ROTATE_BACK_COLOR = 18004,
    IDS_POSITION = 18005,
    IDS_90_CW = 18006,
    IDS_180_CW = 18007,
    IDS_90_CCW = 18008,
    IDS_180_CCW = 18009,
};

// The preview in rotation mode draws a 320-pixel box and a margin round it.
constexpr int kPreviewSide = 340;

// The angle box shows a degree value as briefly as it reads ("45.5", not "45.500").
class CAngleSpin : public QDoubleSpinBox {
public:
    using QDoubleSpinBox::QDoubleSpinBox;

protected:
    // Seven significant digits hold any value the box allows, since -359.999 needs six.
    QString textFromValue(double value) const override { return QString::number(value, 'g', 7); }
};

} // namespace

CBatchRotatePage::CBatchRotatePage(QWidget* parent)
    : CBatchWizardPage(IDD, IDS_BATCH_ROTATE_CAPTION, parent), m_pJob(new CRotateJob)
{
    // The fixed size matters because OnInitDialog creates the preview at the placeholder's
    // geometry.
    m_wndPreviewPlace = Named(new QWidget(this), IDC_PREVIEW_PLACE);
    m_wndPreviewPlace->setFixedSize(kPreviewSide, kPreviewSide);
    m_btnFirst = Named(new QPushButton(QStringLiteral("|<"), this), IDC_FIRST);
    m_btnPrevious = Named(new QPushButton(QStringLiteral("<"), this), IDC_PREVIOUS);
    m_btnNext = Named(new QPushButton(QStringLiteral(">"), this), IDC_NEXT);
    m_btnLast = Named(new QPushButton(QStringLiteral(">|"), this), IDC_LAST);
    m_editPosition = Named(new QLineEdit(this), IDC_POSITION);
    m_editPosition->setReadOnly(true);
    m_editPosition->setAlignment(Qt::AlignCenter);
    m_chkSameForAll = Named(new QCheckBox(LoadStringRes(IDS_SAME_FOR_ALL), this), IDC_SAME_FOR_ALL);
    auto* quick90 = Named(new QPushButton(LoadStringRes(IDS_90_CW), this), IDC_90_CW);
    auto* quick180 = Named(new QPushButton(LoadStringRes(IDS_180_CW), this), IDC_180_CW);
    auto* quickMinus90 = Named(new QPushButton(LoadStringRes(IDS_90_CCW), this), IDC_90_CCW);
    auto* quickMinus180 = Named(new QPushButton(LoadStringRes(IDS_180_CCW), this), IDC_180_CCW);
    // The angle's edit and its up-down are one spin box: the box carries the up-down's id, its
    // edit the edit's.
    m_spinAngle = Named(new CAngleSpin(this), IDC_ANGLE_SPIN);
    m_spinAngle->findChild<QLineEdit*>()->setObjectName(DlgItemName(IDC_ANGLE));
    // Three decimals match the thousandths of a degree in which the preview reports a dragged
    // angle.
    m_spinAngle->setRange(-360, 360);
    m_spinAngle->setDecimals(3);
    m_chkKeepSize = Named(new QCheckBox(LoadStringRes(IDS_KEEP_SIZE), this), IDC_KEEP_SIZE);
    m_wndColor = new CColorPickButton(this, IDC_COLOR);
    // Named returns the button, so the size is set on the same object that was just named.
    Named(m_wndColor, IDC_COLOR)->setFixedSize(48, 24);

    auto* navigation = new QHBoxLayout;
    navigation->addWidget(m_btnFirst);
    navigation->addWidget(m_btnPrevious);
    navigation->addWidget(m_editPosition, 1);
    navigation->addWidget(m_btnNext);
    navigation->addWidget(m_btnLast);
    auto* left = new QVBoxLayout;
    left->addWidget(m_wndPreviewPlace);
    left->addLayout(navigation);

    auto* quick = new QGridLayout;
    quick->addWidget(quick90, 0, 0);
    quick->addWidget(quick180, 0, 1);
    quick->addWidget(quickMinus90, 1, 0);
    quick->addWidget(quickMinus180, 1, 1);
    auto* anyAngle = new QGroupBox(LoadStringRes(IDS_ANY_ANGLE), this);
    auto* anyAngleRow = new QHBoxLayout(anyAngle);
    anyAngleRow->addWidget(m_spinAngle);
    auto* colorRow = new QHBoxLayout;
    colorRow->addWidget(new QLabel(LoadStringRes(IDS_BATCH_ROTATE_BACK_COLOR), this));
    colorRow->addWidget(m_wndColor);
    colorRow->addStretch();
    auto* right = new QVBoxLayout;
    right->addWidget(m_chkSameForAll);
    right->addLayout(quick);
    right->addWidget(anyAngle);
    right->addWidget(m_chkKeepSize);
    right->addLayout(colorRow);
    right->addStretch();

    auto* columns = new QHBoxLayout(this);
    columns->addLayout(left);
    // Only the right column stretches; the left keeps the fixed-size preview and its navigation
    // row.
    columns->addLayout(right, 1);

    connect(m_btnFirst, &QPushButton::clicked, this, &CBatchRotatePage::OnFirst);
    connect(m_btnPrevious, &QPushButton::clicked, this, &CBatchRotatePage::OnPrevious);
    connect(m_btnNext, &QPushButton::clicked, this, &CBatchRotatePage::OnNext);
    connect(m_btnLast, &QPushButton::clicked, this, &CBatchRotatePage::OnLast);
    // Each quick button passes a signed angle: clockwise is positive and counter-clockwise
    // negative.
    connect(quick90, &QPushButton::clicked, this, [this] { OnQuickAngle(90); });
    connect(quick180, &QPushButton::clicked, this, [this] { OnQuickAngle(180); });
    connect(quickMinus90, &QPushButton::clicked, this, [this] { OnQuickAngle(-90); });
    connect(quickMinus180, &QPushButton::clicked, this, [this] { OnQuickAngle(-180); });
    // valueChanged also fires when the page itself calls setValue, which is why OnAngleChange
    // checks m_bRefreshing.
    connect(m_spinAngle, &QDoubleSpinBox::valueChanged, this, &CBatchRotatePage::OnAngleChange);
    // clicked fires on user clicks only, not when UpdateData sets the box, so writing the controls
    // never reruns these handlers.
    connect(m_chkSameForAll, &QCheckBox::clicked, this, &CBatchRotatePage::OnSameForAll);
    connect(m_chkKeepSize, &QCheckBox::clicked, this, &CBatchRotatePage::OnKeepSize);
}

// The page owns the job; the launcher only borrows the pointer, and it is freed when the sheet
// destroys this page.
CBatchRotatePage::~CBatchRotatePage()
{
    delete m_pJob;
}

void CBatchRotatePage::OnInitDialog()
{
    const QRect place = m_wndPreviewPlace->geometry();
    // The preview window is created in the placeholder's rectangle.
    m_wndPreviewPlace->hide();
    auto* preview = new CImagePreviewWnd;
    // If creation fails, m_wndPreview stays null; every handler that touches the preview checks
    // for that.
    if (!preview->Create(WS_CHILD | WS_VISIBLE, CRect(place), this, IDC_PREVIEW)) {
        delete preview;
        return;
    }
    m_wndPreview = Named(preview, IDC_PREVIEW);
    m_wndPreview->setFixedSize(kPreviewSide, kPreviewSide);
    // The layout hands back the placeholder's item, which is ours to delete.
    if (auto* left = qobject_cast<QBoxLayout*>(layout()->itemAt(0)->layout()))
        delete left->replaceWidget(m_wndPreviewPlace, m_wndPreview);
    m_wndPreview->SetMode(CImagePreviewWnd::ModeRotate);
    // Passing a callable lets the preview read the application's setting each time it asks, rather
    // than a value fixed now.
    m_wndPreview->SetAnimateQuery([] { return theApp.m_env.m_bAnimateFrames != 0; });
    // With no pictures nothing is loaded, and Refresh below returns at once because ShownItem is
    // null.
    if (!m_pJob->m_items.empty())
        m_wndPreview->LoadFile(m_pJob->m_items.front().strPath);
    m_wndColor->SetColor(0xFFFFFF);
    Refresh();
}

void CBatchRotatePage::OnSetActive()
{
    // Only Next is offered: this page opens the rotation wizard, so there is no Back.
    SetWizardButtons(PSWIZB_NEXT);
}

RotateItem* CBatchRotatePage::ShownItem() const
{
    // On an empty list, OnLast leaves the index at -1, and this check turns that into null.
    if (m_nIndex < 0 || m_nIndex >= static_cast<int>(m_pJob->m_items.size()))
        return nullptr;
    return &m_pJob->m_items[static_cast<std::size_t>(m_nIndex)];
}

RotateItem* CBatchRotatePage::EditedValues() const
{
    return m_pJob->m_bSameForAll ? &m_pJob->m_shared : ShownItem();
}

bool CBatchRotatePage::UpdateData(bool save)
{
    const bool wasRefreshing = m_bRefreshing;
    // Writing the controls (save false) raises the flag; the old value is restored after, so a
    // nested call cannot clear a flag set by its caller.
    m_bRefreshing = !save;
    CDataExchange dx(this, save);
    DDX_Text(&dx, IDC_POSITION, m_strPosition);
    DDX_Check(&dx, IDC_SAME_FOR_ALL, m_bSameForAll);
    DDX_Check(&dx, IDC_KEEP_SIZE, m_bKeepSize);
    // The angle is not exchanged through DDX; it is read from or written to the spin box directly.
    if (save)
        m_fAngle = static_cast<float>(m_spinAngle->value());
    else
        m_spinAngle->setValue(m_fAngle);
    m_bRefreshing = wasRefreshing;
    return !dx.Failed();
}

void CBatchRotatePage::Refresh()
{
    RotateItem* item = ShownItem();
    if (!item)
        return;
    const int count = static_cast<int>(m_pJob->m_items.size());
    // With three pictures, index 0 disables First and Previous, and index 2 disables Next and
    // Last.
    m_btnFirst->setEnabled(m_nIndex > 0);
    m_btnPrevious->setEnabled(m_nIndex > 0);
    m_btnNext->setEnabled(m_nIndex < count - 1);
    m_btnLast->setEnabled(m_nIndex < count - 1);
    m_strPosition = LoadStringRes(IDS_POSITION).arg(m_nIndex + 1).arg(count);

    // The page's own same-for-all flag picks the source, and OnSameForAll keeps the job's flag
    // equal to it.
    const RotateItem& values = m_bSameForAll ? m_pJob->m_shared : *item;
    // Counted before SetColor so that OnColor treats the colour notice this causes as display only
    // and does not store it back.
    ++m_nRefreshColorNotices;
    m_wndColor->SetColor(values.clrBack);
    m_fAngle = values.fAngle;
    m_bKeepSize = values.bKeepSize;

    // The controls are written before the preview is touched, so the angle box shows the new
    // picture's value while the preview reloads.
    UpdateData(false);
    if (m_wndPreview) {
        m_wndPreview->SetAngle(m_fAngle);
        m_wndPreview->LoadFile(item->strPath);
    }
}

void CBatchRotatePage::OnFirst()
{
    m_nIndex = 0;
    Refresh();
}

void CBatchRotatePage::OnPrevious()
{
    if (m_nIndex > 0)
        --m_nIndex;
    Refresh();
}

void CBatchRotatePage::OnNext()
{
    // Clamped at both ends: Next on the last picture only refreshes.
    if (m_nIndex < static_cast<int>(m_pJob->m_items.size()) - 1)
        ++m_nIndex;
    Refresh();
}

void CBatchRotatePage::OnLast()
{
    // With no pictures this gives -1, and Refresh then does nothing.
    m_nIndex = static_cast<int>(m_pJob->m_items.size()) - 1;
    Refresh();
}

void CBatchRotatePage::OnQuickAngle(float degrees)
{
    m_fAngle = degrees;
    if (RotateItem* item = EditedValues())
        item->fAngle = degrees;
    if (m_wndPreview) {
        m_wndPreview->SetAngle(degrees);
        m_wndPreview->update();
    }
    // The spin box is written last, while the page is marked as refreshing, so its change signal
    // does not store the angle a second time.
    UpdateData(false);
}

void CBatchRotatePage::OnAngleChange()
{
    if (!m_wndPreview || m_bRefreshing)
        return;
    // Reading the controls also picks up the check boxes and the position text, not only the
    // angle.
    UpdateData(true);
    if (RotateItem* item = EditedValues())
        item->fAngle = m_fAngle;
    m_wndPreview->SetAngle(m_fAngle);
    m_wndPreview->update();
}

LRESULT CBatchRotatePage::OnPreviewAngle(WPARAM, LPARAM lParam)
{
    // The preview sends thousandths of a degree: an lParam of 45500 gives 45.5 degrees.
    m_fAngle = static_cast<float>(lParam * 0.001);
    if (RotateItem* item = EditedValues())
        item->fAngle = m_fAngle;
    if (m_wndPreview) {
        m_wndPreview->SetAngle(m_fAngle);
        m_wndPreview->update();
    }
    UpdateData(false);
    return 0;
}

void CBatchRotatePage::OnColor()
{
    // A colour the refresh has set only shows in the preview: it is already the value of the
    // picture shown or the shared one.
    const bool fromRefresh = m_nRefreshColorNotices > 0;
    // The notice is counted off before the preview check, so a notice that comes before the
    // preview exists still balances Refresh's increment.
    if (fromRefresh)
        --m_nRefreshColorNotices;
    if (!m_wndPreview)
        return;
    const COLORREF color = m_wndColor->GetColor();
    m_wndPreview->SetBkColor(color);
    // Only the user's own colour choices are written into the edited values.
    if (!fromRefresh)
        if (RotateItem* item = EditedValues())
            item->clrBack = color;
    m_wndPreview->update();
}

void CBatchRotatePage::OnSameForAll()
{
    if (!UpdateData(true))
        return;
    // Ticking takes a snapshot of what the page shows now; later edits go to the shared values
    // through EditedValues.
    if (m_bSameForAll) {
        m_pJob->m_bSameForAll = 1;
        m_pJob->m_shared.fAngle = m_fAngle;
        m_pJob->m_shared.clrBack = m_wndColor->GetColor();
        // The BOOL is stored as exactly 0 or 1.
        m_pJob->m_shared.bKeepSize = m_bKeepSize == 1 ? 1 : 0;
    } else {
        // Unticking keeps the shared values, and each picture's own values, untouched while the
        // box was ticked, come back into use.
        m_pJob->m_bSameForAll = 0;
    }
}

void CBatchRotatePage::OnKeepSize()
{
    // Each picture keeps the canvas size it was created with; only the shared values follow
    // the box.
    if (m_pJob->m_bSameForAll && UpdateData(true))
        m_pJob->m_shared.bKeepSize = m_bKeepSize == 1 ? 1 : 0;
}

bool CBatchRotatePage::event(QEvent* e)
{
    // Window-style messages arrive wrapped in a custom event type; any other message, and every
    // other event, goes to the base page.
    if (e->type() == CWndMessageEvent::Type()) {
        auto* m = static_cast<CWndMessageEvent*>(e);
        if (m->message == WM_PREVIEW_ANGLE) {
            m->result = OnPreviewAngle(m->wParam, m->lParam);
            return true;
        }
        // The colour button reports changes as a command carrying its id in the low word.
        if (m->message == WM_COMMAND && LOWORD(m->wParam) == IDC_COLOR) {
            OnColor();
            return true;
        }
    }
    return CBatchWizardPage::event(e);
}
