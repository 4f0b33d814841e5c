#pragma once
// The levels dialog: the picture's histogram, input black and white points, output black and
// white points and a gamma on two marker sliders and five edit boxes, a channel choice and an
// automatic setting. Previews go through the effect-dialog protocol with the dialog's own
// table in the table slot of EffectParams and a change stamp in p3; the view's command
// handler commits after OK (RunLevelsCommand).
//
// Edit handlers answer what the user types; the dialog's own writes to the edits (after a
// slider move, automatic levels or defaults) do not run them again, so a drag previews once,
// 500 ms after it rests, and the automatic table is not replaced by one built from the
// averaged values it shows.

#include "imaging/LevelsTable.h"
#include "viewer/effects/EffectDialog.h"

#include <memory>

class _CMySlider;
class CImageEditWnd;
class QComboBox;
class QWidget;

class CLevelsDlg : public CEffectDialog {
    Q_OBJECT
public:
    enum {
        IDD = 162,
        IDC_AUTO = 1078,
        IDC_IN_BLACK = 1086,
        IDC_IN_WHITE = 1087,
        IDC_HISTOGRAM = 1088,
        IDC_OUT_BLACK = 1090,
        IDC_GAMMA = 1091,
        IDC_OUT_WHITE = 1092,
        IDC_CHANNEL = 1094,
        IDC_INPUT_SLIDER = 1102,
        IDC_OUTPUT_SLIDER = 1103,
    };
    enum Histogram { HistRed = 0, HistGreen = 1, HistBlue = 2, HistSum = 3 };

    explicit CLevelsDlg(QWidget* parent);
    ~CLevelsDlg() override;

    // Where the output slider's gamma marker stands for a gamma between the two output
    // points, and the gamma a marker position gives (0.1..10, three decimals).
    static int GammaMarkerPos(float gamma, int outBlack, int outWhite);
    static float GammaFromMarker(int pos, int outBlack, int outWhite);

    // The table previews use.
    const LevelsTable& GetLevels() const { return *m_pLevels; }
    // True while the previewed table is the per-channel automatic one (no change since).
    bool IsAutoTable() const { return m_bAutoTable; }
    // Histogram counts per level: red, green, blue, sum.
    const long (&GetShownHistogram() const)[4][256] { return m_histShown; }
    _CMySlider& GetInputSlider() const { return *m_wndInputSlider; }
    _CMySlider& GetOutputSlider() const { return *m_wndOutputSlider; }

    // Read by the view's handler after OK.
    UINT m_nInBlack = 0;
    UINT m_nInWhite = 255;
    float m_fGamma = 1.0f;
    UINT m_nOutWhite = 255;
    UINT m_nOutBlack = 0;
    COLORREF m_crChannel = 0xFFFFFF;
    int m_nChannel = 0;

    void OnChannelChange();
    void OnAutoLevels();
    void OnChangeInBlack();
    void OnChangeInWhite();
    void OnChangeGamma();
    void OnChangeOutWhite();
    void OnChangeOutBlack();

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    bool OnInitDialog() override;
    void OnOK() override;
    void OnHScroll(UINT code, UINT pos, QObject* control) override;
    void OnOperationDone() override;
    void OnDefaults() override;
    void paintEvent(QPaintEvent* e) override;

private:
    // Builds the table from the five values and previews it (at once for code -1 or a click,
    // 500 ms after a drag step).
    void UpdateLevels(int scrollCode);
    // Puts `table` where previews read it; a running preview reads the old one, so it is
    // stopped first.
    void SetLevels(const LevelsTable& table);
    // Previews m_pLevels now or after the debounce; an impossible table shows the picture
    // as it was at opening.
    void PreviewLevels(int scrollCode);
    // The view shows the picture saved at opening; any value previews again after it.
    void ShowPictureAtOpening();
    // False while the dialog itself writes the edits or before it is set up.
    bool TakesEdits() const { return m_bReady && !IsShowingValues(); }
    // Histogram of the view's shown picture into `counts`, with the sums.
    void ReadHistogram(long (&counts)[4][256]) const;
    void MoveGammaMarker();
    void DrawHistogram(class CDC& dc);
    QRect HistogramRect() const;

    std::unique_ptr<LevelsTable> m_pLevels;
    long m_histOpen[4][256] = {};
    long m_histShown[4][256] = {};
    _CMySlider* m_wndOutputSlider = nullptr;
    _CMySlider* m_wndInputSlider = nullptr;
    QComboBox* m_comboChannel = nullptr;
    QWidget* m_wndHistogram = nullptr;
    bool m_bReady = false;
    bool m_bAutoTable = false;
};

// The view's levels command (32871): runs the dialog and, after OK, commits a table built
// from its values (or the automatic table it previewed) as one undo step. An impossible
// setting commits nothing.
void RunLevelsCommand(CImageEditWnd& view);
