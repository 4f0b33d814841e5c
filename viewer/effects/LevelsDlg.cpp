/*
 * Maps input black and white, gamma, and output black and white to a LevelsTable the dialog owns
 * and lends to previews through EffectParams.table; p1 carries the channel row and p3 a change
 * stamp. Two marker sliders and five edits show the same five values. Every change from either
 * side runs UpdateLevels, which rebuilds the table, then PreviewLevels, which previews it or, for
 * an invalid table, shows the picture at opening. The histogram is read at opening and after each
 * finished operation, and is painted where the hidden histogram widget keeps its place.
 * RunLevelsCommand runs the dialog and, after OK, builds a fresh table for the committing
 * operation.
 */
#include "viewer/effects/LevelsDlg.h"

#include "controls/MySlider.h"
#include "platform/gdi/GdiColor.h"
#include "platform/gdi/PaintDC.h"
#include "res/StringTable.h"
#include "viewer/core/EffectParams.h"
#include "viewer/ImageEditWnd.h"
#include "viewer/ImageViewFrame.h"
#include "viewer/ViewerCommands.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPaintEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

enum : UINT {
    IDS_LEVELS_CAPTION = 25400,
    IDS_LEVELS_CHANNEL = 25401,
    IDS_LEVELS_INPUT = 25402,
    IDS_LEVELS_OUTPUT = 25403,
    IDS_LEVELS_AUTO = 25404,
    IDS_LEVELS_RGB = 25405,   // then Red, Green, Blue
};

// The histogram box: 256 levels and a one-pixel frame on each side.
constexpr int kHistogramWidth = 258;
constexpr int kHistogramHeight = 130;
// The sliders reach 6 pixels past the box on either side, so level i lies under column i.
constexpr int kSliderInset = 6;
constexpr int kSliderHeight = 20;
constexpr COLORREF kGammaMarker = 0xB4B4B4;
// COLORREF keeps red in its low byte, so the rows RGB, Red, Green and Blue show white, red, green
// and blue.
constexpr COLORREF kChannelColours[4] = {0xFFFFFF, 0x0000FF, 0x00FF00, 0xFF0000};

// Marker ids as the sliders know them; the output slider's gamma marker sits between its black and
// white markers.
enum InputMarker { InBlack = 0, InWhite = 1 };
enum OutputMarker { OutBlack = 0, OutGamma = 1, OutWhite = 2 };

COLORREF Grey(UINT v)
{
    // Values above 255 are held at 255: Grey(300) is RGB(255, 255, 255).
    const BYTE b = static_cast<BYTE>(std::min<UINT>(v, 255));
    return RGB(b, b, b);
}

float CutToThousandths(double v)
{
    // Truncates toward zero: 1.23456 gives 1.234, and -0.0019 gives 0.
    return static_cast<float>(static_cast<int>(v * 1000) * 0.001);
}

QLineEdit* MakeLevelEdit(QWidget* parent, int id)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(DlgItemName(id));
    edit->setMaximumWidth(56);
    return edit;
}

IImageViewFrame* FrameOf(QWidget* view)
{
    // Returns the nearest ancestor of the view that implements the frame interface, or null.
    for (QWidget* w = view ? view->parentWidget() : nullptr; w; w = w->parentWidget())
        if (auto* frame = dynamic_cast<IImageViewFrame*>(w))
            return frame;
    return nullptr;
}

} // namespace

CLevelsDlg::CLevelsDlg(QWidget* parent) : CEffectDialog(IDD, parent), m_pLevels(std::make_unique<LevelsTable>(NeutralLevelsTable()))
{
    m_nEffectCommand = ID_IMAGE_LEVELS;
    setWindowTitle(LoadStringRes(IDS_LEVELS_CAPTION));

    auto* channelBox = new QGroupBox(LoadStringRes(IDS_LEVELS_CHANNEL), this);
    m_comboChannel = new QComboBox(channelBox);
    m_comboChannel->setObjectName(DlgItemName(IDC_CHANNEL));
    (new QHBoxLayout(channelBox))->addWidget(m_comboChannel);

    auto* inputRow = new QHBoxLayout;
    inputRow->addWidget(new QLabel(LoadStringRes(IDS_LEVELS_INPUT), this));
    inputRow->addWidget(MakeLevelEdit(this, IDC_IN_BLACK));
    inputRow->addWidget(MakeLevelEdit(this, IDC_IN_WHITE));
    inputRow->addStretch(1);

    // The input slider reaches 6 pixels past the box on either side, so that level i lies
    // under the box's column i; the dialog paints the histogram into the hidden box's place.
    // Sliders are the dialog's own children: they report to their parent window.
    m_wndHistogram = new QWidget(this);
    m_wndHistogram->setObjectName(DlgItemName(IDC_HISTOGRAM));
    m_wndHistogram->setFixedSize(kHistogramWidth, kHistogramHeight);
    QSizePolicy keepPlace = m_wndHistogram->sizePolicy();
    keepPlace.setRetainSizeWhenHidden(true);
    m_wndHistogram->setSizePolicy(keepPlace);
    auto* histogramRow = new QHBoxLayout;
    histogramRow->setContentsMargins(kSliderInset, 0, 0, 0);
    histogramRow->addWidget(m_wndHistogram);
    histogramRow->addStretch(1);
    constexpr int kSliderWidth = kHistogramWidth + 2 * kSliderInset;
    m_wndInputSlider = new _CMySlider;
    m_wndInputSlider->Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP, CRect(0, 0, kSliderWidth, kSliderHeight), this,
                             IDC_INPUT_SLIDER);
    m_wndInputSlider->setObjectName(DlgItemName(IDC_INPUT_SLIDER));
    m_wndInputSlider->setFixedSize(kSliderWidth, kSliderHeight);

    auto* outputRow = new QHBoxLayout;
    outputRow->addWidget(new QLabel(LoadStringRes(IDS_LEVELS_OUTPUT), this));
    outputRow->addWidget(MakeLevelEdit(this, IDC_OUT_BLACK));
    outputRow->addWidget(MakeLevelEdit(this, IDC_GAMMA));
    outputRow->addWidget(MakeLevelEdit(this, IDC_OUT_WHITE));
    outputRow->addStretch(1);

    m_wndOutputSlider = new _CMySlider;
    m_wndOutputSlider->Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP, CRect(0, 0, kSliderWidth, kSliderHeight), this,
                              IDC_OUTPUT_SLIDER);
    m_wndOutputSlider->setObjectName(DlgItemName(IDC_OUTPUT_SLIDER));
    m_wndOutputSlider->setFixedSize(kSliderWidth, kSliderHeight);

    auto* autoButton = new QPushButton(LoadStringRes(IDS_LEVELS_AUTO), this);
    autoButton->setObjectName(DlgItemName(IDC_AUTO));
    autoButton->setAutoDefault(false);

    Body()->addWidget(channelBox);
    Body()->addLayout(inputRow);
    Body()->addLayout(histogramRow);
    Body()->addWidget(m_wndInputSlider, 0, Qt::AlignLeft);
    Body()->addLayout(outputRow);
    Body()->addWidget(m_wndOutputSlider, 0, Qt::AlignLeft);
    Body()->addWidget(autoButton, 0, Qt::AlignLeft);

    connect(autoButton, &QPushButton::clicked, this, &CLevelsDlg::OnAutoLevels);
    connect(m_comboChannel, &QComboBox::activated, this, &CLevelsDlg::OnChannelChange);
    const struct {
        int id;
        void (CLevelsDlg::*handler)();
    } edits[] = {{IDC_IN_BLACK, &CLevelsDlg::OnChangeInBlack},
                 {IDC_IN_WHITE, &CLevelsDlg::OnChangeInWhite},
                 {IDC_GAMMA, &CLevelsDlg::OnChangeGamma},
                 {IDC_OUT_WHITE, &CLevelsDlg::OnChangeOutWhite},
                 {IDC_OUT_BLACK, &CLevelsDlg::OnChangeOutBlack}};
    // Each of the five edits' textChanged signals runs the matching handler, and each handler
    // skips the dialog's own writes.
    for (const auto& e : edits)
        connect(FindDlgItem<QLineEdit>(this, e.id), &QLineEdit::textChanged, this, e.handler);
}

CLevelsDlg::~CLevelsDlg()
{
    // The table slot must not outlive the table it names.
    if (EffectParams.table == m_pLevels.get())
        EffectParams.table = nullptr;
}

int CLevelsDlg::GammaMarkerPos(float gamma, int outBlack, int outWhite)
{
    // Gamma g puts its marker 0.5 to the power g of the way from output black to output white. On
    // 0..255, gamma 1 gives 127 and gamma 2 gives 63.
    return static_cast<int>(std::pow(0.5, static_cast<double>(gamma)) * (outWhite - outBlack) + outBlack);
}

float CLevelsDlg::GammaFromMarker(int pos, int outBlack, int outWhite)
{
    // The inverse of GammaMarkerPos: a marker at 127 on 0..255 gives log2(255 / 127), about
    // 1.0057, cut to 1.005.
    const double g = std::log(double(pos - outBlack) / double(outWhite - outBlack)) / std::log(0.5);
    // A marker on output black gives infinity, held at 10. A marker below black, or black equal to
    // white with the marker on it, gives NaN, which clamp would pass through, so NaN is taken as
    // 0.1.
    return CutToThousandths(std::isnan(g) ? 0.1 : std::clamp(g, 0.1, 10.0));
}

void CLevelsDlg::DoDataExchange(CDataExchange* pDX)
{
    CEffectDialog::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_IN_BLACK, m_nInBlack);
    DDV_MinMaxUInt(pDX, m_nInBlack, 0, 255);
    DDX_Text(pDX, IDC_IN_WHITE, m_nInWhite);
    DDV_MinMaxUInt(pDX, m_nInWhite, 0, 255);
    // Gamma is exchanged without a range check; the four levels must lie in 0..255.
    DDX_Text(pDX, IDC_GAMMA, m_fGamma);
    DDX_Text(pDX, IDC_OUT_WHITE, m_nOutWhite);
    DDV_MinMaxUInt(pDX, m_nOutWhite, 0, 255);
    DDX_Text(pDX, IDC_OUT_BLACK, m_nOutBlack);
    DDV_MinMaxUInt(pDX, m_nOutBlack, 0, 255);
}

void CLevelsDlg::ReadHistogram(long (&counts)[4][256]) const
{
    CImageEditWnd* view = ImageView();
    // With no view or no picture the counts are left as they were. Otherwise the view's frame
    // shows its progress pane during the scan, and the sum row adds the three channel counts for
    // each level.
    if (!view || !view->HasImage())
        return;
    IImageViewFrame* frame = FrameOf(view);
    if (frame)
        frame->ShowProgressPane(true);
    view->GetImage()->Histogram(counts[HistRed], counts[HistGreen], counts[HistBlue], nullptr, 0);
    if (frame)
        frame->ShowProgressPane(false);
    for (int i = 0; i < 256; ++i)
        counts[HistSum][i] = counts[HistRed][i] + counts[HistGreen][i] + counts[HistBlue][i];
}

bool CLevelsDlg::OnInitDialog()
{
    CEffectDialog::OnInitDialog();
    // Read after the base took the backup, so m_histOpen holds the picture at opening, the one the
    // automatic levels work from.
    ReadHistogram(m_histOpen);
    m_wndInputSlider->setEnabled(true);
    std::memcpy(m_histShown, m_histOpen, sizeof m_histShown);
    // Hidden, but its size is kept, so its geometry stays the box DrawHistogram paints.
    m_wndHistogram->hide();

    m_comboChannel->clear();
    for (UINT i = 0; i < 4; ++i)
        m_comboChannel->addItem(LoadStringRes(IDS_LEVELS_RGB + i));
    m_comboChannel->setCurrentIndex(0);
    m_crChannel = kChannelColours[0];

    _CMySlider& in = *m_wndInputSlider;
    in.SetRange(0, 255);
    in.SetMode(_CMySlider::ModeMarkers);
    in.SetColors(RGB(0, 0, 0), RGB(255, 255, 255));
    // The markers start at the member values; the gamma marker is placed by GammaMarkerPos between
    // the two output markers.
    in.AddMarker(InBlack, static_cast<int>(m_nInBlack), RGB(0, 0, 0));
    in.AddMarker(InWhite, static_cast<int>(m_nInWhite), RGB(255, 255, 255));

    _CMySlider& out = *m_wndOutputSlider;
    out.SetRange(0, 255);
    out.SetMode(_CMySlider::ModeMarkers);
    out.AddMarker(OutBlack, static_cast<int>(m_nOutBlack), RGB(0, 0, 0));
    out.AddMarker(OutGamma, GammaMarkerPos(m_fGamma, m_nOutBlack, m_nOutWhite), kGammaMarker);
    out.AddMarker(OutWhite, static_cast<int>(m_nOutWhite), RGB(255, 255, 255));
    out.SetColors(RGB(0, 0, 0), RGB(255, 255, 255));
    m_bReady = true;
    return true;
}

void CLevelsDlg::SetLevels(const LevelsTable& table)
{
    // EffectParams.table points at m_pLevels while previews run, so the worker finishes before the
    // table is overwritten.
    if (CImageEditWnd* view = ImageView())
        view->WaitForOperation();
    *m_pLevels = table;
}

void CLevelsDlg::PreviewLevels(int scrollCode)
{
    EffectParams.table = m_pLevels.get();
    m_params[0] = 0;   // the table goes in its own slot
    m_params[1] = static_cast<float>(std::max(0, m_comboChannel->currentIndex()));
    m_params[2] = 0;   // the dialog keeps its table
    // The table is not part of m_params, so a new table would look like the values last sent; the
    // stamp in slot 3 makes it preview.
    StampChange(3);
    if (!m_pLevels->valid) {
        // An impossible setting has no mapping: the picture shows as it was, and the next
        // possible one previews again.
        KillTimer(this, kDebounceTimer);
        if (m_bPreview)
            ShowPictureAtOpening();
        return;
    }
    PreviewChange(scrollCode);
}

void CLevelsDlg::ShowPictureAtOpening()
{
    if (CImageEditWnd* view = ImageView()) {
        view->WaitForOperation();
        view->RestoreFromBackup(true);
        RefreshView(view);
    }
    // Zeroed so that the next valid table previews, even if its values match the ones last sent.
    std::memset(m_lastParams, 0, sizeof m_lastParams);
}

void CLevelsDlg::UpdateLevels(int scrollCode)
{
    LevelsTable table = *m_pLevels;
    // One gamma and one grey level each serve all three channels alike.
    const float gammas[3] = {m_fGamma, m_fGamma, m_fGamma};
    table.Build(Grey(m_nInBlack), Grey(m_nInWhite), gammas, Grey(m_nOutBlack), Grey(m_nOutWhite));
    SetLevels(table);
    // A hand-built table replaces any automatic one, so OK then rebuilds from the five values.
    m_bAutoTable = false;
    PreviewLevels(scrollCode);
}

void CLevelsDlg::MoveGammaMarker()
{
    m_wndOutputSlider->SetMarkerValue(OutGamma, GammaMarkerPos(m_fGamma, m_nOutBlack, m_nOutWhite));
}

void CLevelsDlg::OnHScroll(UINT code, UINT /*pos*/, QObject* control)
{
    if (control == m_wndInputSlider) {
        m_nInBlack = m_wndInputSlider->GetMarkerValue(InBlack);
        m_nInWhite = m_wndInputSlider->GetMarkerValue(InWhite);
        ShowValues();
        UpdateLevels(static_cast<int>(code));
        return;
    }
    if (control != m_wndOutputSlider)
        return;
    // The edits are read first, so m_fGamma is current before the markers are judged.
    UpdateData(true);
    const int a = m_wndOutputSlider->GetMarkerValue(OutBlack);
    const int b = m_wndOutputSlider->GetMarkerValue(OutWhite);
    // Unless the gamma marker itself is dragged, it goes back to where the current gamma falls
    // between the new black and white, held inside 1..254. With gamma 1, black 0 and white 200, it
    // goes to 100.
    int d = std::clamp(GammaMarkerPos(m_fGamma, a, b), 1, 254);
    switch (m_wndOutputSlider->GetSelectedMarker()) {
    case OutBlack:
        m_nOutBlack = static_cast<UINT>(a);
        break;
    case OutGamma:
        d = m_wndOutputSlider->GetMarkerValue(OutGamma);
        m_fGamma = GammaFromMarker(d, a, b);
        break;
    case OutWhite:
        m_nOutWhite = static_cast<UINT>(b);
        break;
    default:
        break;
    }
    m_wndOutputSlider->SetMarkerValue(OutGamma, d);
    m_wndOutputSlider->update();
    ShowValues();
    UpdateLevels(static_cast<int>(code));
}

void CLevelsDlg::OnChangeInBlack()
{
    if (!TakesEdits() || !UpdateData(true))
        return;
    m_wndInputSlider->SetMarkerValue(InBlack, static_cast<int>(m_nInBlack));
    m_wndInputSlider->update();
    // -1 is not SB_THUMBTRACK, so a typed value previews at once.
    UpdateLevels(-1);
}

void CLevelsDlg::OnChangeInWhite()
{
    if (!TakesEdits() || !UpdateData(true))
        return;
    m_wndInputSlider->SetMarkerValue(InWhite, static_cast<int>(m_nInWhite));
    m_wndInputSlider->update();
    UpdateLevels(-1);
}

void CLevelsDlg::OnChangeGamma()
{
    if (!TakesEdits() || !UpdateData(true))
        return;
    MoveGammaMarker();
    m_wndOutputSlider->update();
    UpdateLevels(-1);
}

void CLevelsDlg::OnChangeOutWhite()
{
    if (!TakesEdits() || !UpdateData(true))
        return;
    // The gamma marker is placed using the new output white before the white marker itself moves.
    MoveGammaMarker();
    m_wndOutputSlider->SetMarkerValue(OutWhite, static_cast<int>(m_nOutWhite));
    m_wndOutputSlider->update();
    UpdateLevels(-1);
}

void CLevelsDlg::OnChangeOutBlack()
{
    if (!TakesEdits() || !UpdateData(true))
        return;
    MoveGammaMarker();
    m_wndOutputSlider->SetMarkerValue(OutBlack, static_cast<int>(m_nOutBlack));
    m_wndOutputSlider->update();
    UpdateLevels(-1);
}

void CLevelsDlg::OnAutoLevels()
{
    COLORREF black, mean, white;
    // The points come from the histogram at opening, not from the one last shown.
    AutoLevelsPoints(m_histOpen, black, mean, white);
    LevelsTable table = *m_pLevels;
    BuildAutoLevelsTable(&table, black, mean, white);
    SetLevels(table);

    // Each edit and marker shows the mean of the non-zero channels of its table field; gamma shows
    // the table's average for the chosen channel's colour.
    m_nInBlack = static_cast<UINT>(MeanOfNonZeroChannels(table.inputBlack));
    m_nInWhite = static_cast<UINT>(MeanOfNonZeroChannels(table.inputWhite));
    m_nOutBlack = static_cast<UINT>(MeanOfNonZeroChannels(table.outputBlack));
    m_nOutWhite = static_cast<UINT>(MeanOfNonZeroChannels(table.outputWhite));
    m_fGamma = CutToThousandths(AverageGamma(table, m_crChannel));

    m_wndOutputSlider->SetMarkerValue(OutBlack, static_cast<int>(m_nOutBlack));
    MoveGammaMarker();
    m_wndOutputSlider->SetMarkerValue(OutWhite, static_cast<int>(m_nOutWhite));
    m_wndInputSlider->SetMarkerValue(InBlack, static_cast<int>(m_nInBlack));
    m_wndInputSlider->SetMarkerValue(InWhite, static_cast<int>(m_nInWhite));
    m_wndOutputSlider->update();
    m_wndInputSlider->update();
    ShowValues();

    // Only a valid automatic table is kept for OK; otherwise OK rebuilds from the five values.
    m_bAutoTable = table.valid != 0;
    PreviewLevels(-1);
    // Repaints the dialog, histogram included.
    update();
}

// The values go back to neutral, and so does the picture, so that what the view shows, the
// histogram the automatic levels read and the controls agree.
void CLevelsDlg::OnChannelChange()
{
    ShowPictureAtOpening();
    OnDefaults();
    const int row = std::clamp(m_comboChannel->currentIndex(), 0, 3);
    // The clamp maps no selected row (-1) to row 0.
    m_crChannel = kChannelColours[row];
    m_wndInputSlider->SetColors(RGB(0, 0, 0), m_crChannel);
    m_wndOutputSlider->SetColors(RGB(0, 0, 0), m_crChannel);
    update();
}

void CLevelsDlg::OnDefaults()
{
    if (CImageEditWnd* view = ImageView()) {
        view->WaitForOperation();
        // The source goes back to the backup before the histogram is read, so the histogram counts
        // the picture at opening.
        view->RestoreFromBackup(false);
    }
    ReadHistogram(m_histOpen);
    std::memcpy(m_histShown, m_histOpen, sizeof m_histShown);

    m_nInBlack = 0;
    m_nInWhite = 255;
    m_fGamma = 1.0f;
    m_nOutWhite = 255;
    m_nOutBlack = 0;
    m_wndInputSlider->SetMarkerValue(InBlack, 0);
    m_wndInputSlider->SetMarkerValue(InWhite, 255);
    m_wndOutputSlider->SetMarkerValue(OutBlack, 0);
    m_wndOutputSlider->SetMarkerValue(OutGamma, GammaMarkerPos(1.0f, 0, 255));
    m_wndOutputSlider->SetMarkerValue(OutWhite, 255);
    m_wndInputSlider->update();
    m_wndOutputSlider->update();
    ShowValues();
    update();
    // Cleared together with the neutral table. Both callers zeroed m_lastParams before reaching
    // here, so the next change previews.
    std::memset(m_params, 0, sizeof m_params);
    SetLevels(NeutralLevelsTable());
    m_bAutoTable = false;
}

void CLevelsDlg::OnOperationDone()
{
    // The shown histogram follows the previewed picture, while m_histOpen keeps the one at
    // opening.
    ReadHistogram(m_histShown);
    update();
}

void CLevelsDlg::OnOK()
{
    UpdateData(true);
    // Stored for RunLevelsCommand, which sends it as p1; no selected row becomes 0.
    m_nChannel = std::max(0, m_comboChannel->currentIndex());
    CEffectDialog::OnOK();
}

// ---- Histogram ----------------------------------------------------------------------------

QRect CLevelsDlg::HistogramRect() const
{
    // The widget is the dialog's child, so its geometry is in the dialog's coordinates, where
    // paintEvent draws.
    return m_wndHistogram->geometry();
}

void CLevelsDlg::paintEvent(QPaintEvent* e)
{
    CEffectDialog::paintEvent(e);
    CPaintDC dc(this, e->region());
    // Drawn after the base so it lies over the dialog's background.
    DrawHistogram(dc);
}

void CLevelsDlg::DrawHistogram(CDC& dc)
{
    const CRect box(HistogramRect());
    dc.Draw3dRect(&box, RGB(0x96, 0x96, 0x96), RGB(0xC8, 0xC8, 0xC8));
    CRect inside = box;
    inside.DeflateRect(1, 1);
    dc.FillSolidRect(&inside, GetSysColor(COLOR_BTNFACE));
    // The combo rows RGB, Red, Green and Blue map to the sum row and the three channel rows.
    static constexpr int kArrayOfRow[4] = {HistSum, HistRed, HistGreen, HistBlue};
    const int row = m_comboChannel->currentIndex();
    if (row < 0 || row > 3)
        return;
    const long* counts = m_histShown[kArrayOfRow[row]];
    const long max = *std::max_element(counts, counts + 256);
    // An empty histogram draws only the frame and the fill.
    if (max <= 0)
        return;
    const int h = inside.Height() - 2;
    for (int i = 0; i < 256; ++i) {
        // Level i lies in column inside.left + i, so the 256 levels fill the 256-pixel-wide
        // inside.
        const int x = inside.left + i;
        // Counts scale to h, the inside height minus 2, and any non-zero count gets one extra
        // pixel. The 130-pixel box has an inside 128 high, so h is 126, and half the maximum count
        // draws 1 + 63 pixels. The product is taken in 64 bits so large counts cannot overflow.
        const int top = inside.bottom - (counts[i] ? 1 : 0) - static_cast<int>(std::int64_t(counts[i]) * h / max);
        dc.MoveTo(x, inside.bottom);
        dc.LineTo(x, top);
    }
}

// ---- The view's command -------------------------------------------------------------------

void RunLevelsCommand(CImageEditWnd& view)
{
    if (!view.HasImage())
        return;
    CLevelsDlg dlg(&view);
    if (dlg.DoModal() != CEffectDialog::IDOK)
        return;
    // Repainted at once, after the dialog restored the source on OK and before the operation
    // starts.
    view.viewport()->repaint();
    auto table = std::make_unique<LevelsTable>(NeutralLevelsTable());
    // An automatic table is taken whole; otherwise one is built from the five values, as the
    // previews did.
    if (dlg.IsAutoTable()) {
        *table = dlg.GetLevels();
    } else {
        const float gammas[3] = {dlg.m_fGamma, dlg.m_fGamma, dlg.m_fGamma};
        table->Build(Grey(dlg.m_nInBlack), Grey(dlg.m_nInWhite), gammas, Grey(dlg.m_nOutBlack), Grey(dlg.m_nOutWhite));
    }
    // An invalid table starts nothing, and the unique_ptr frees it.
    if (!table->valid)
        return;
    // The new table goes to EffectParams.table; the dialog's destructor then finds the slot naming
    // another table and leaves it alone.
    EffectParams.table = table.release();
    EffectParams.p[1] = static_cast<float>(dlg.m_nChannel);
    // p2 is 1 here, where previews send 0.
    EffectParams.p[2] = 1;
    view.StartOperation(ID_IMAGE_LEVELS, true, true);
}
